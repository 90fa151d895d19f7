// The installation's paths and the search for DOS export directories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_paths.h"
#include "import/tests/import_layout.h"
#include "platform/tests/temp_dir.h"

namespace brvimp {
namespace {

using test_support::readFile;

// The default is written back to the settings, as the read through fIniRead shows. That read uses
// lower case names and the later write uses OPTIONS and PathDat, yet both reach the entry
// establishPaths works with, so section and key match regardless of case.
TEST(ImportPaths, DataDirectoryFromTheSettingsOrItsDefault) {
  platform::testing::TempDir dir;
  const std::string root = dir.path().string() + "/";
  PathsResult r = establishPaths(root);
  ASSERT_TRUE(r.paths) << r.errorMessage;
  EXPECT_EQ(r.paths->PathDat, root + "DATA/");
  EXPECT_EQ(r.paths->PathWin, root + "DATA/BRVN-D10/");
  EXPECT_EQ(fIniRead(root, "options", "pathdat"), root + "DATA/");

  // Used as the file holds it: no separator is inserted.
  ASSERT_TRUE(fIniWrite(root, "OPTIONS", "PathDat", "/d/DATA"));
  r = establishPaths(root);
  ASSERT_TRUE(r.paths);
  // PathWin comes from joining text: /d/DATA plus BRVN-D10/ gives /d/DATABRVN-D10/. A value in the
  // settings must therefore bring its own closing slash.
  EXPECT_EQ(r.paths->PathWin, "/d/DATABRVN-D10/");
}

TEST(ImportPaths, NoDataDirectoryInTheSettingsEndsTheProgram) {
  platform::testing::TempDir dir;
  // A settings file that takes the value but gives nothing back, as a broken share may.
  SettingsAccess forgetful;
  forgetful.read = [](const std::string&, const std::string&, const std::string&) {
    return std::string();
  };
  forgetful.write = [](const std::string&, const std::string&, const std::string&,
                       const std::string&) { return true; };
  struct Case {
    const char* name;
    std::string pathRoot;
    SettingsAccess settings;
    std::string message;
  };
  // The texts differ only in their exclamation marks, one for a failed write and three for a value
  // that reads back empty, so they tell the two steps apart. The empty braces select the default
  // access, whose write fails because the root directory does not exist.
  const std::vector<Case> cases = {
      {"cannot be written", (dir.path() / "missing").string() + "/", {},
       "Doporučenú cestu výstupného adresára WIN sa nepodarilo zapísať !\rKoniec programu !"},
      {"written but read back empty", dir.path().string() + "/", forgetful,
       "Doporučenú cestu výstupného adresára WIN sa nepodarilo zapísať !!!\rKoniec programu !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PathsResult r = establishPaths(c.pathRoot, c.settings);
    EXPECT_FALSE(r.paths);
    EXPECT_EQ(r.errorMessage, c.message);
  }
}

TEST(ImportPaths, ExportDirectoriesOnFixedDrivesInDriveOrder) {
  platform::testing::TempDir dir;
  const auto mnt = dir.path() / "mnt";
  // e is made before d so that the expected order can only come from the drive letters. The lower
  // case tree under d must be found too, and returned in its spelling on disk.
  std::filesystem::create_directories(mnt / "e" / "VSQ" / "UX13E" / "UX13W1" / "EXPORT");
  std::filesystem::create_directories(mnt / "d" / "vsq" / "ux13e" / "ux13w1" / "export");
  std::filesystem::create_directories(mnt / "f" / "VSQ" / "UX13E" / "UX13W1" / "EXPORT");
  std::filesystem::create_directories(mnt / "g" / "VSQ");
  platform::DriveMap::Settings settings;
  settings.root = mnt;
  settings.fallbackForC = dir.path() / "no-c";
  // f holds the full tree and drops out only because it is not fixed, while g is fixed but has
  // only the first directory of the path.
  settings.isFixed = [&](const std::filesystem::path& p) { return p.filename() != "f"; };
  const std::vector<std::string> found = findExportDirectories(platform::DriveMap(settings));
  EXPECT_EQ(found, (std::vector<std::string>{(mnt / "d/vsq/ux13e/ux13w1/export/").string(),
                                             (mnt / "e/VSQ/UX13E/UX13W1/EXPORT/").string()}));
}

}  // namespace
}  // namespace brvimp
