// Shared helpers of the free-table tests: where the fixtures are, copies of them in temporary
// directories (the fixtures are read-only), and reading whole text files.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/temp_dir.h"

namespace dbf_test {

inline std::filesystem::path fixtures() { return BRV_FIXTURES_DIR; }

inline std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> readLines(const std::filesystem::path& p) {
  std::vector<std::string> lines;
  std::istringstream in(readText(p));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Copies the given files of a fixture folder into `dir`, writable.
inline void copyFixtures(const std::filesystem::path& from, const std::filesystem::path& dir,
                         const std::vector<std::string>& names) {
  for (const auto& n : names) {
    std::filesystem::copy_file(from / n, dir / n);
    std::filesystem::permissions(dir / n, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

// Copies every file of a fixture folder into `dir`, writable.
inline void copyFixtureDir(const std::filesystem::path& from, const std::filesystem::path& dir) {
  for (const auto& e : std::filesystem::directory_iterator(from)) {
    std::filesystem::copy_file(e.path(), dir / e.path().filename());
    std::filesystem::permissions(dir / e.path().filename(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

}  // namespace dbf_test
