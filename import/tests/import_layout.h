// An installation for the import's tests in a temporary directory:
//
//   <tmp>/BRVN2018/brvn.ini   PathDat = <tmp>/DATA/
//   <tmp>/DATA/               the data directory (PathWin is DATA/BRVN-D10/)
//   <tmp>/EXPORT/             a copy of the fixtures' DOS export (optionally upper-case names)
//   <tmp>/work/               the working directory: brvimp10.log, 1.txt
//   <tmp>/run/                a private runtime directory for the single-instance mutex
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/temp_dir.h"

namespace brvimp::test_support {

inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a text, without their line ends ("\n" or "\r\n").
// The DOS module records no code page in its tables: header byte 29 stays 0, whatever page
// a table made in a test was written in.
inline void clearLanguageDriver(const std::filesystem::path& dbf) {
  std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(29);
  f.put('\0');
}

inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class ImportLayout {
 public:
  explicit ImportLayout(bool upperCaseExport = false) {
    namespace fs = std::filesystem;
    fs::create_directories(installDir());
    fs::create_directories(dataDir());
    fs::create_directories(workDir());
    fs::create_directories(runtimeDir());
    fs::permissions(runtimeDir(), fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(installDir() / "brvn.ini") << "[OPTIONS]\r\nPathDat=" << dataDir().string()
                                             << "/\r\n";
    fs::create_directories(exportDir());
    for (const auto& entry : fs::directory_iterator(fs::path(BRV_FIXTURES_DIR) / "EXPORT")) {
      std::string name = entry.path().filename().string();
      if (upperCaseExport)
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      fs::copy_file(entry.path(), exportDir() / name);
      fs::permissions(exportDir() / name, fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::add);
    }
  }

  std::filesystem::path root() const { return temp_.path(); }
  std::filesystem::path installDir() const { return root() / "BRVN2018"; }
  std::filesystem::path dataDir() const { return root() / "DATA"; }
  std::filesystem::path pathWin() const { return dataDir() / "BRVN-D10"; }
  std::filesystem::path exportDir() const { return root() / "EXPORT"; }
  std::filesystem::path workDir() const { return root() / "work"; }
  std::filesystem::path runtimeDir() const { return root() / "run"; }

  std::string pathRoot() const { return installDir().string() + "/"; }
  std::string pathDat() const { return dataDir().string() + "/"; }

 private:
  platform::testing::TempDir temp_;
};

}  // namespace brvimp::test_support
