// The installation and file helpers and the protocol writer.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ini.h"
#include "platform/sysinfo.h"
#include "platform/tests/temp_dir.h"
#include "platform/ui/dialogs.h"
#include "reindex/helpers.h"
#include "reindex/protocol.h"

namespace reindex {
namespace {

namespace fs = std::filesystem;
using platform::testing::TempDir;

TEST(HelpersTest, OrganizationAndYearDirectoryNames) {
  for (const char* yes : {"00000001", "12345678", "0000000A"})
    EXPECT_TRUE(isOrganizationDirectory(yes)) << yes;
  for (const char* no : {"0000001", "000000001", "A0000001", ".0000001", "COMMON"})
    EXPECT_FALSE(isOrganizationDirectory(no)) << no;
  for (const char* yes : {"ROK-2009", "rok-2050", "Rok-2018"}) EXPECT_TRUE(isYearDirectory(yes));
  for (const char* no : {"ROK-2008", "ROK-2051", "ROK-18", "ROK_2018", ".OK-2018"})
    EXPECT_FALSE(isYearDirectory(no)) << no;
}

TEST(HelpersTest, DirectoryScanListsOrganizationsAndTheirYears) {
  TempDir dir;
  const fs::path data = dir.path();
  for (const char* d : {"12345678/ROK-2018", "12345678/rok-2019", "12345678/ROK-2008",
                        "87654321/ROK-2017", "ROK-2018", "COMMON", "1234567"})
    fs::create_directories(data / d);
  platform::writeIniValue(data / "12345678" / "bvico.ini", "LICENCIE", "Naz", "Jedáleň");
  std::ofstream(data / "87654321" / "ROK-2016");  // a file, not a directory
  std::vector<std::string> ico{"stale"}, rok;
  EXPECT_TRUE(fDirIcoRok(data.string(), ico, rok));
  std::sort(ico.begin(), ico.end());
  std::sort(rok.begin(), rok.end());
  EXPECT_EQ((std::vector<std::string>{"12345678 Jedáleň", "87654321 "}), ico);
  EXPECT_EQ((std::vector<std::string>{"12345678 ROK-2018", "12345678 rok-2019",
                                      "87654321 ROK-2017"}),
            rok);
  EXPECT_TRUE(fDirIcoRok((data / "missing").string(), ico, rok));
  EXPECT_TRUE(ico.empty() && rok.empty());
}

TEST(HelpersTest, InstallationAndDataDirectory) {
  TempDir dir;
  const fs::path onD = dir.path() / "d" / "TRIVAX" / "BRVN2018";
  fs::create_directories(onD);
  EXPECT_EQ(onD.string(), fInstallDir(onD));
  EXPECT_EQ("", fInstallDir(dir.path() / "e" / "TRIVAX" / "BRVN2018"));

  EXPECT_EQ("", fPathDat(onD));  // no brvn.ini
  for (const auto& [stored, read] : std::vector<std::pair<std::string, std::string>>{
           {"/data/BRVN/", "/data/BRVN"}, {"/data/BRVN", "/data/BRVN"}, {"", ""}}) {
    platform::writeIniValue(onD / "brvn.ini", "OPTIONS", "PathDat", stored);
    EXPECT_EQ(read, fPathDat(onD)) << stored;
  }
  // The settings file is read whether the installation directory exists or not.
  EXPECT_EQ("", fPathDat(dir.path() / "e" / "TRIVAX" / "BRVN2018"));
}

TEST(HelpersTest, VersionOfAnExecutable) {
  const fs::path pe = fs::path(BRV_FIXTURES_DIR) / "pe";
  struct Case {
    const char* file;
    int result;
    const char* description;
    const char* version;
  };
  for (const Case& c : std::vector<Case>{{"brvn-1.0.exe", 0, "23.07.2018", "1.0.0.2"},
                                         {"brvn32-1.0.exe", 0, "23.07.2018", "1.0.0.2"},
                                         {"brvn-1.1.exe", 0, "02.03.2020", "1.1.0.5"},
                                         {"brvn-en.exe", 1, "", ""},
                                         {"brvn-nores.exe", 2, "", ""},
                                         {"missing.exe", 3, "kept", "kept"}}) {
    std::string description = "kept", version = "kept";
    EXPECT_EQ(c.result, fVerInfo(pe / c.file, description, version)) << c.file;
    EXPECT_EQ(c.description, description) << c.file;
    EXPECT_EQ(c.version, version) << c.file;
  }
}

TEST(HelpersTest, DictionaryExistence) {
  TempDir dir;
  std::string error = "old";
  EXPECT_FALSE(fDbExist((dir.path() / "bvico.add").string() + "  ", error));
  EXPECT_EQ("Databáza " + (dir.path() / "bvico.add").string() + " neexistuje !", error);
  std::ofstream(dir.path() / "bvico.add");
  EXPECT_TRUE(fDbExist((dir.path() / "bvico.add").string(), error));
  EXPECT_EQ("", error);
}

TEST(HelpersTest, MarkerFileKeepsOtherKeys) {
  TempDir dir;
  platform::writeIniValue(dir.path() / "brvn-ver.inf", "OPTIONS", "Other", "7");
  EXPECT_TRUE(fIndXP(dir.path().string()));
  const int major = platform::kernelMajorVersion();
  EXPECT_EQ(major <= 0 ? "" : major <= 5 ? "1" : "0",
            platform::readIniValue(dir.path() / "brvn-ver.inf", "OPTIONS", "IndXP"));
  EXPECT_EQ("7", platform::readIniValue(dir.path() / "brvn-ver.inf", "OPTIONS", "Other"));
}

TEST(ProtocolTest, ColumnsAndReplacement) {
  EXPECT_EQ("ab   ", fPadText("ab", 5));
  EXPECT_EQ("Tabuľ", fPadText("Tabuľka", 5));  // characters, not bytes
  EXPECT_EQ("", fPadText("abc", 0));

  TempDir dir;
  const fs::path log = dir.path() / "brvidx10.log";
  MemoryProtocol list;
  pProtokol(list, "T", "  kar_evi.adt ", "", "", false, log);  // empty list: appended
  ASSERT_EQ(1, list.count());
  EXPECT_EQ("  kar_evi.adt ", list.lines()[0]);
  pProtokol(list, "T", "  kar_evi.adt ", "Bez zmeny", "   Ok", false, log);
  ASSERT_EQ(1, list.count());
  EXPECT_EQ(fPadText("  kar_evi.adt ", 26) + fPadText("Bez zmeny", 35) + "   Ok",
            list.lines()[0]);
  pProtokol(list, "T", std::string(30, 'x'), "s", "", true, log);
  EXPECT_EQ(std::string(26, 'x') + fPadText("s", 35), list.lines()[1]);
  pProtokol(list, "D", "Databáza 1", "", "", true, log);
  EXPECT_EQ("Databáza 1", list.lines()[2]);
  pProtokol(list, "D", "Databáza 1", "", "", false, log);  // widths apply when replacing
  EXPECT_EQ(fPadText("Databáza 1", 61), list.lines()[2]);
  pProtokol(list, "D", "a", "b", "c", true, log);
  EXPECT_EQ(fPadText("a", 48) + fPadText("b", 13) + "c", list.lines()[3]);

  std::ifstream in(log, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), {});
  std::string expected;
  for (const auto& l : list.lines()) expected += l + "\r\n";
  EXPECT_EQ(expected, content);
  EXPECT_EQ(list.lines(), loadProtocolLog(log));

  // A log that cannot be written is the caller's error.
  EXPECT_THROW(pProtokol(list, "D", "x", "", "", true, dir.path()), std::runtime_error);
}

TEST(ProtocolTest, LineStyles) {
  using platform::ui::LineStyle;
  EXPECT_EQ(LineStyle::BoldRed, protocolLineStyle("  cis_obd.adt  NEPREVEDENÁ  Chyba Tabuľka"));
  EXPECT_EQ(LineStyle::BoldRed, protocolLineStyle("KOMPLETNÁ ... Počet chýb: 2"));
  EXPECT_EQ(LineStyle::BoldRed, protocolLineStyle("Databáza 1 x    Chyba Databáza neexistuje"));
  EXPECT_EQ(LineStyle::Bold, protocolLineStyle("Databáza 12345678 Jedáleň"));
  EXPECT_EQ(LineStyle::Bold, protocolLineStyle("  Databáza ROK-2018"));
  EXPECT_EQ(LineStyle::Regular, protocolLineStyle("  kar_evi.adt  Bez zmeny   Ok"));
  EXPECT_EQ(LineStyle::Regular, protocolLineStyle("Chyba"));  // no blank around it
}

}  // namespace
}  // namespace reindex
