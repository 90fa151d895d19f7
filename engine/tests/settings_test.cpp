// The password settings file and the date format of text conversions.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/settings/settings.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;

class SettingsTest : public testing::EngineTest {
 protected:
  // The stream is a temporary, closed at the end of its statement, so the text is on disk before
  // the permissions change. They replace the old ones outright, whatever the umask gave. Owner
  // write must stay in perms if a test calls this again, as the file is then rewritten.
  std::filesystem::path write(const std::string& text, std::filesystem::perms perms) {
    auto file = dir.path() / "brvn" / "passwords.ini";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
    std::filesystem::permissions(file, perms);
    return file;
  }
};

// A missing file is no error; the built-in passwords apply.
TEST_F(SettingsTest, DefaultsWithoutAFile) {
  Passwords p = loadPasswords(dir.path() / "missing.ini");
  EXPECT_EQ("9062", p.admin);
  EXPECT_EQ("tamrok", p.publicUser);
}

// Section and key names match in any case, blanks around = are dropped, and a password the file
// leaves out keeps its default.
TEST_F(SettingsTest, PrivateFileOverridesWhatItSets) {
  using std::filesystem::perms;
  auto file = write("; dictionary passwords\n[Passwords]\nADMIN = tajne-heslo\n",
                    perms::owner_read | perms::owner_write);
  Passwords p = loadPasswords(file);
  EXPECT_EQ("tajne-heslo", p.admin);
  EXPECT_EQ("tamrok", p.publicUser);
}

TEST_F(SettingsTest, FileOthersMayReadIsRefusedWithoutShowingItsContent) {
  using std::filesystem::perms;
  // One extra bit is enough for refusal: the modes tried are 0640, 0604 and 0602.
  for (perms extra : {perms::group_read, perms::others_read, perms::others_write}) {
    auto file = write("[passwords]\nadmin=tajne-heslo\n", perms::owner_read | perms::owner_write | extra);
    std::string message;
    EXPECT_EQ(code::InsecureSettingsFile, errorCode([&] { loadPasswords(file); }, &message));
    EXPECT_NE(std::string::npos, message.find("passwords.ini")) << message;
    EXPECT_EQ(std::string::npos, message.find("tajne-heslo")) << message;
  }
}

TEST_F(SettingsTest, DatesAsTextInTheConfiguredFormat) {
  struct Case {
    // ccyy and yyyy are both four-digit years. With yy the century is chosen: 19 becomes 2019, but
    // 98 becomes 1998.
    const char* format;
    const char* text;
    const char* iso;
  } cases[] = {{"dd.MM.ccyy", "15.07.2019", "2019-07-15"},
               {"yyyy-MM-dd", "2019-07-15", "2019-07-15"},
               {"MM/dd/yy", "07/15/19", "2019-07-15"},
               {"dd.MM.yy", "01.02.98", "1998-02-01"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.iso, parseDate(c.text, c.format)) << c.format;
    EXPECT_EQ(c.text, formatDate(c.iso, c.format)) << c.format;
  }
  // Blank text is an empty date, not an error.
  EXPECT_EQ("", parseDate("   ", "dd.MM.ccyy"));
  // In turn: a day the month lacks, wrong separators, a trailing character, and letters for
  // digits.
  for (const char* bad : {"31.02.2019", "15-07-2019", "15.07.2019x", "aa.07.2019"})
    EXPECT_EQ(code::WrongValueType, errorCode([&] { parseDate(bad, "dd.MM.ccyy"); })) << bad;
}

}  // namespace
}  // namespace engine
