// An installation with a data tree as the import leaves it, for the reindex tests: the
// installation directory (brvn.ini naming the data directory, the main program brvn.exe with
// version 1.0), and below BRVN-D10 the common dictionary, the organizations 12345678
// ("Školská jedáleň", years 2018 and 2019) and 87654321 ("Materská škola", year 2018), made
// by the dictionary scripts, with the DOS fixtures' stock cards, stock-room and movement
// kinds copied in through the table copy. The tree is made once per test program and copied
// for each test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/temp_dir.h"

namespace reindex::testing {

inline constexpr const char* kIco1 = "12345678";
inline constexpr const char* kIco2 = "87654321";

class ReindexTree {
 public:
  ReindexTree();  // a fresh copy of the tree; the working directory is the copy's "work"

  ~ReindexTree();

  std::filesystem::path root() const { return dir_.path(); }
  std::filesystem::path installDir() const { return root() / "TRIVAX" / "BRVN2018"; }
  std::filesystem::path dat() const { return root() / "DATA"; }
  std::filesystem::path datVer() const { return dat() / "BRVN-D10"; }
  std::filesystem::path work() const { return root() / "work"; }
  std::filesystem::path organization(const std::string& ico) const { return datVer() / ico; }
  std::filesystem::path year(const std::string& ico, const std::string& yyyy) const {
    return datVer() / ico / ("ROK-" + yyyy);
  }

  // Rewrites the collation stamp of `table`'s .adi in `directory`, as indexes built under
  // another collator version would leave it.
  static void stampOtherCollatorVersion(const std::filesystem::path& directory,
                                        const std::string& table);
  // The brvidx10.log of the working directory, line by line.
  std::vector<std::string> log() const;

 private:
  platform::testing::TempDir dir_;
  std::filesystem::path previousWorkingDirectory_;
};

// The test program's own executable (it carries the program's version block, 1.0.0.2).
std::filesystem::path testProgramPath();

// Writes a password file that gives a child process the test passwords and returns the
// directory to use as its XDG_CONFIG_HOME.
std::filesystem::path childConfigHome(const std::filesystem::path& under);

}  // namespace reindex::testing
