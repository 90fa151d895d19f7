#include "platform/ini.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"
#include "platform/tests/unprivileged.h"

namespace platform {
namespace {

std::string contentOf(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

class IniTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  std::filesystem::path ini_ = dir_.path() / "brvn.ini";
};

TEST_F(IniTest, MissingFileSectionOrKeyReadsEmpty) {
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "PathDat"), "");
  writeFile(ini_, "[OPTIONS]\nOther=1\n[X]\nPathDat=no\n");
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "PathDat"), "");
  EXPECT_EQ(readIniValue(ini_, "NOSECTION", "Other"), "");
}

TEST_F(IniTest, WrittenByTheProgramReadsBack) {
  ASSERT_TRUE(writeIniValue(ini_, "OPTIONS", "PathDat", "/mnt/c/TRIVAX/BRVN2018/DATA/"));
  EXPECT_EQ(contentOf(ini_), "[OPTIONS]\nPathDat=/mnt/c/TRIVAX/BRVN2018/DATA/\n");
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "PathDat"), "/mnt/c/TRIVAX/BRVN2018/DATA/");
  // A second key, another section, then a changed value: each reads back, the others stay.
  ASSERT_TRUE(writeIniValue(ini_, "OPTIONS", "IndXP", "0"));
  ASSERT_TRUE(writeIniValue(ini_, "LICENCIE", "Naz", "Školská jedáleň"));
  ASSERT_TRUE(writeIniValue(ini_, "options", "pathdat", "/data/"));
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "PathDat"), "/data/");
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "IndXP"), "0");
  EXPECT_EQ(readIniValue(ini_, "LICENCIE", "Naz"), "Školská jedáleň");
  EXPECT_EQ(contentOf(ini_),
            "[OPTIONS]\nPathDat=/data/\nIndXP=0\n[LICENCIE]\nNaz=Školská jedáleň\n");
}

TEST_F(IniTest, NamesMatchWithoutCaseAndValuesLoseBlanksAndQuotes) {
  writeFile(ini_,
            "\xEF\xBB\xBF[Options]\r\n"
            "  pathdat =  C:\\DATA\\  \r\n"
            "Quoted=\" two words \"\r\n"
            "Single='x'\r\n"
            "Lone=\"x\r\n");
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "PathDat"), "C:\\DATA\\");
  EXPECT_EQ(readIniValue(ini_, " options ", "PATHDAT"), "C:\\DATA\\");
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "Quoted"), " two words ");
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "Single"), "x");
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "Lone"), "\"x");
}

TEST_F(IniTest, FirstOccurrenceWinsAndCommentsAreNoKeys) {
  writeFile(ini_, "[A]\n;K=comment\n#K=comment\nK=first\nK=second\n[a]\nK=third\n");
  EXPECT_EQ(readIniValue(ini_, "A", "K"), "first");
  EXPECT_EQ(readIniValue(ini_, "A", ";K"), "");
}

TEST_F(IniTest, HandWrittenFileKeepsEveryOtherLine) {
  const std::string original =
      "; brvn.ini - settings of the module\r\n"
      "\r\n"
      "[GENERAL]\r\n"
      "  Language = SK   ; the user's choice\r\n"
      "\r\n"
      "[OPTIONS]\r\n"
      "; where the data lies\r\n"
      "PathDat = D:\\OLD\\\r\n"
      "Printer=LPT1\r\n"
      "\r\n"
      "\r\n"
      "[LAST]\r\n"
      "x=1";  // no line end after the last line
  writeFile(ini_, original);

  ASSERT_TRUE(writeIniValue(ini_, "options", "PATHDAT", "D:\\DATA\\"));
  std::string expected = original;
  expected.replace(expected.find("PathDat = D:\\OLD\\"), 17, "PathDat =D:\\DATA\\");
  EXPECT_EQ(contentOf(ini_), expected);

  // A new key goes after the section's last entry, before its blank lines.
  ASSERT_TRUE(writeIniValue(ini_, "OPTIONS", "IndXP", "1"));
  expected.replace(expected.find("Printer=LPT1\r\n") + 14, 0, "IndXP=1\r\n");
  EXPECT_EQ(contentOf(ini_), expected);

  // A new section is appended with the file's own line ends.
  ASSERT_TRUE(writeIniValue(ini_, "NEW", "k", "v"));
  expected += "\r\n[NEW]\r\nk=v\r\n";
  EXPECT_EQ(contentOf(ini_), expected);
  EXPECT_EQ(readIniValue(ini_, "GENERAL", "Language"), "SK   ; the user's choice");
}

TEST_F(IniTest, UnwritableFileReportsFalseAndKeepsContent) {
  EXPECT_FALSE(writeIniValue(dir_.path() / "missing-dir" / "brvn.ini", "OPTIONS", "PathDat", "x"));
  EXPECT_FALSE(writeIniValue(dir_.path(), "OPTIONS", "PathDat", "x"));  // a directory
  writeFile(dir_.path() / "file", "");
  EXPECT_FALSE(writeIniValue(dir_.path() / "file" / "brvn.ini", "OPTIONS", "PathDat", "x"));
}

// A directory the writer may enter but where it may create nothing: the file is rewritten
// in place, keeping its permissions.
TEST_F(IniTest, ReadOnlyDirectoryStillAllowsAWritableFile) {
  writeFile(ini_, "[OPTIONS]\nA=1\n");
  ASSERT_EQ(::chmod(ini_.c_str(), 0646), 0);  // writable for the unprivileged writer
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  EXPECT_TRUE(testing::runAsUnprivilegedUser([&] { return writeIniValue(ini_, "OPTIONS", "PathDat", "/data/"); }));
  ::chmod(dir_.path().c_str(), 0700);
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "PathDat"), "/data/");
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "A"), "1");
  struct stat st {};
  ASSERT_EQ(::stat(ini_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0646u);
}

// A read-only file is not replaced, though the directory would allow a rename over it.
TEST_F(IniTest, ReadOnlyFileIsNotWritten) {
  writeFile(ini_, "[OPTIONS]\nPathDat=/old/\n");
  ASSERT_EQ(::chmod(ini_.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  EXPECT_FALSE(testing::runAsUnprivilegedUser([&] { return writeIniValue(ini_, "OPTIONS", "PathDat", "/new/"); }));
  ::chmod(dir_.path().c_str(), 0700);
  EXPECT_EQ(readIniValue(ini_, "OPTIONS", "PathDat"), "/old/");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1)
      << "no temporary file is left behind";
}

// A value or name that would become more than one line, or another key, is refused and
// nothing is written: it could otherwise plant keys or sections of its own.
TEST_F(IniTest, UnstorableNamesAndValuesAreRefused) {
  writeFile(ini_, "[OPTIONS]\nPathDat=/data/\n");
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"OPTIONS", "PathDat", "/x/\n[EVIL]\nk=v"},
      {"OPTIONS", "PathDat", "/x/\r"},
      {"OPTIONS", "Path=Dat", "v"},
      {"OPTIONS", "", "v"},
      {"OPTIONS", ";PathDat", "v"},
      {"OPT]IONS", "k", "v"},
      {"", "k", "v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_FALSE(writeIniValue(ini_, c.section, c.key, c.value));
  }
  EXPECT_EQ(contentOf(ini_), "[OPTIONS]\nPathDat=/data/\n");
}

TEST_F(IniTest, WritingThroughASymbolicLinkKeepsTheLink) {
  const auto real = dir_.path() / "real.ini";
  writeFile(real, "[OPTIONS]\n");
  std::filesystem::create_symlink(real, ini_);
  ASSERT_TRUE(writeIniValue(ini_, "OPTIONS", "PathDat", "/d/"));
  EXPECT_TRUE(std::filesystem::is_symlink(ini_));
  EXPECT_EQ(contentOf(real), "[OPTIONS]\nPathDat=/d/\n");
}

}  // namespace
}  // namespace platform
