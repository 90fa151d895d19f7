// Shared helpers of the engine tests: a temporary directory per test and cheap password
// hashing, so that the many logins of a test run stay fast.
#pragma once

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/base/error.h"
#include "engine/settings/settings.h"
#include "engine/store/collation.h"

namespace engine::testing {

class TempDir {
 public:
  explicit TempDir(const std::filesystem::path& under = std::filesystem::temp_directory_path()) {
    std::random_device rd;
    path_ = under / ("brv-engine-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setPasswordHashCost({crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
    setCollationVersionOverride("");
  }
  void TearDown() override { setCollationVersionOverride(""); }
  TempDir dir;
};

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `f` and returns the engine error code it threw, or 0.
template <class F>
int errorCode(F&& f, std::string* message = nullptr) {
  try {
    f();
  } catch (const engine::Error& e) {
    if (message) *message = e.what();
    return e.code();
  }
  return 0;
}

}  // namespace engine::testing
