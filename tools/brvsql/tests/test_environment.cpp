// Every brvsql test program runs with passwords other than the shipped defaults, in a settings
// file of its own that the brvsql processes it starts read too, so that a test sees where the
// configured passwords reach.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "scripts/tests/support/dictionary_tree.h"

namespace {

namespace fs = std::filesystem;

class ConfiguredPasswords : public ::testing::Environment {
 public:
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("brvsql-config-" + std::to_string(random()));
    fs::create_directories(dir_ / "brvn");
    const fs::path file = dir_ / "brvn" / "passwords.ini";
    std::ofstream(file) << "[passwords]\nadmin=" << scripts::testing::kAdminPassword
                        << "\npublic=" << scripts::testing::kPublicPassword << "\n";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    scripts::testing::useTestSettings();
  }
  void TearDown() override { fs::remove_all(dir_); }

 private:
  fs::path dir_;
};

[[maybe_unused]] ::testing::Environment* const kPasswords =
    ::testing::AddGlobalTestEnvironment(new ConfiguredPasswords);

}  // namespace
