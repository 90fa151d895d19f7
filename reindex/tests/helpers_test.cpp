// The installation and file helpers and the protocol writer.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ini.h"
#include "platform/sysinfo.h"
#include "platform/tests/temp_dir.h"
#include "platform/ui/dialogs.h"
#include "reindex/helpers.h"
#include "reindex/protocol.h"
#include "shared/run/log_file.h"
#include "shared/run/text_columns.h"

namespace reindex {
namespace {

namespace fs = std::filesystem;
using platform::testing::TempDir;

// An organization directory has eight characters; a letter passes in the last place but not in the
// first. Year names are matched without regard to case, and the years run from 2009 to 2050, so
// 2008 and 2051 fall just outside.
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
  // Mixed in are names the scan must pass over: a year before 2009, a year directory outside any
  // organization, COMMON, and a name of seven digits.
  for (const char* d : {"12345678/ROK-2018", "12345678/rok-2019", "12345678/ROK-2008",
                        "87654321/ROK-2017", "ROK-2018", "COMMON", "1234567"})
    fs::create_directories(data / d);
  // Only this organization gets a display name. The other has no bvico.ini, so its entry ends
  // after the blank: "87654321 ".
  platform::writeIniValue(data / "12345678" / "bvico.ini", "LICENCIE", "Naz", "Jedáleň");
  std::ofstream(data / "87654321" / "ROK-2016");  // a file, not a directory
  // The stale entry shows that the scan empties the list it is given before filling it.
  std::vector<std::string> ico{"stale"}, rok;
  EXPECT_TRUE(fDirIcoRok(data.string(), ico, rok));
  // Directory iteration has no set order, so both lists are sorted before they are compared.
  std::sort(ico.begin(), ico.end());
  std::sort(rok.begin(), rok.end());
  EXPECT_EQ((std::vector<std::string>{"12345678 Jedáleň", "87654321 "}), ico);
  EXPECT_EQ((std::vector<std::string>{"12345678 ROK-2018", "12345678 rok-2019",
                                      "87654321 ROK-2017"}),
            rok);
  // A data directory that does not exist is no failure: the scan returns true and leaves both
  // lists empty.
  EXPECT_TRUE(fDirIcoRok((data / "missing").string(), ico, rok));
  EXPECT_TRUE(ico.empty() && rok.empty());
}

TEST(HelpersTest, InstallationAndDataDirectory) {
  TempDir dir;
  const fs::path onD = dir.path() / "d" / "TRIVAX" / "BRVN2018";
  fs::create_directories(onD);
  EXPECT_EQ(onD.string(), fInstallDir(onD));
  // A directory that does not exist gives an empty string, not the path asked for.
  EXPECT_EQ("", fInstallDir(dir.path() / "e" / "TRIVAX" / "BRVN2018"));

  EXPECT_EQ("", fPathDat(onD));  // no brvn.ini
  // One trailing slash is dropped, "/data/BRVN/" becoming "/data/BRVN"; a path without one and an
  // empty value come back unchanged.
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
  // Result 0 fills both strings and results 1 and 2 empty them. Result 3, for a missing file,
  // leaves them untouched, so a caller must look at the result before using them.
  for (const Case& c : std::vector<Case>{{"brvn-1.0.exe", 0, "23.07.2018", "1.0.0.2"},
                                         {"brvn32-1.0.exe", 0, "23.07.2018", "1.0.0.2"},
                                         {"brvn-1.1.exe", 0, "02.03.2020", "1.1.0.5"},
                                         {"brvn-en.exe", 1, "", ""},
                                         {"brvn-nores.exe", 2, "", ""},
                                         {"missing.exe", 3, "kept", "kept"}}) {
    // Set anew for each case, so that "kept" can only mean this call did not write the string.
    std::string description = "kept", version = "kept";
    EXPECT_EQ(c.result, fVerInfo(pe / c.file, description, version)) << c.file;
    EXPECT_EQ(c.description, description) << c.file;
    EXPECT_EQ(c.version, version) << c.file;
  }
}

TEST(HelpersTest, DictionaryExistence) {
  TempDir dir;
  std::string error = "old";
  // The trailing blanks are trimmed before the lookup, and the message names the trimmed path. The
  // old error text is replaced.
  EXPECT_FALSE(fDbExist((dir.path() / "bvico.add").string() + "  ", error));
  EXPECT_EQ("Databáza " + (dir.path() / "bvico.add").string() + " neexistuje !", error);
  // An empty file is enough, since the check is for existence and not for a usable dictionary.
  // Success also clears the error left by the call before.
  std::ofstream(dir.path() / "bvico.add");
  EXPECT_TRUE(fDbExist((dir.path() / "bvico.add").string(), error));
  EXPECT_EQ("", error);
}

TEST(HelpersTest, MarkerFileKeepsOtherKeys) {
  TempDir dir;
  // Written first, so that an IndXP written by replacing the whole file would lose it.
  platform::writeIniValue(dir.path() / "brvn-ver.inf", "OPTIONS", "Other", "7");
  std::string error;
  EXPECT_TRUE(fIndXP(dir.path().string(), error)) << error;
  const int major = platform::kernelMajorVersion();
  // The expected value follows the kernel the test runs on: major version 5 gives "1", 6 gives
  // "0", and a version of 0 or less reads back as empty.
  EXPECT_EQ(major <= 0 ? "" : major <= 5 ? "1" : "0",
            platform::readIniValue(dir.path() / "brvn-ver.inf", "OPTIONS", "IndXP"));
  EXPECT_EQ("7", platform::readIniValue(dir.path() / "brvn-ver.inf", "OPTIONS", "Other"));
}

runmodel::RunRecord tableRecord(std::string table, runmodel::Status status,
                                std::string detail = "") {
  runmodel::RunRecord r;
  r.kind = runmodel::RecordKind::TableReindex;
  // The text is built from `table` before the name is moved into the record below; the other way
  // round it could come out as a bare extension.
  r.text = "  " + table + ".adt ";
  r.dictionary = "/data/BRVN-D10/12345678/bvico.add";
  r.table = std::move(table);
  r.action = "check";
  r.detail = std::move(detail);
  r.status = std::move(status);
  return r;
}

TEST(ProtocolTest, RecordsBecomeLinesLogAndReport) {
  using runmodel::Status;
  TempDir dir;
  const fs::path log = dir.path() / "brvidx10.log";
  // Declared before the protocol, which gets a pointer to it, so the report is destroyed after the
  // protocol.
  runmodel::ReportFile report(dir.path() / "report.jsonl");
  ASSERT_TRUE(report.open());
  ReindexProtocol protocol(log);
  protocol.setReport(&report);

  // The number that add returns serves both as the index into lines() and as the handle for
  // update.
  const std::size_t table = protocol.add(tableRecord("kar_evi", Status::pending()));
  EXPECT_EQ("  kar_evi.adt ", protocol.lines()[table]);  // the name alone while it is worked on
  protocol.update(table, tableRecord("kar_evi", Status::ok(), "Bez zmeny"));
  EXPECT_EQ(runmodel::alignLeft("  kar_evi.adt ", 26) + runmodel::alignLeft("Bez zmeny", 35) +
                "   Ok",
            protocol.lines()[table]);
  // A name too long for its column is cut, not allowed to push the others: two blanks and 24 of
  // the 30 letters fill the 26 columns. A failed record ends in "Chyba" and its message where a
  // good one has "   Ok".
  protocol.add(tableRecord(std::string(30, 'x'), Status::failed("Tabuľka chýba", 5004),
                           "NEPREVEDENÁ"));
  EXPECT_EQ("  " + std::string(24, 'x') + runmodel::alignLeft("NEPREVEDENÁ", 35) +
                "Chyba Tabuľka chýba",
            protocol.lines()[1]);
  protocol.add(runmodel::textRecord(runmodel::RecordKind::Heading, "Databáza 1"));
  EXPECT_EQ("Databáza 1", protocol.lines()[2]);

  // The log holds the lines as they stand, CR LF after each; the report one line per table,
  // written once the table has its outcome.
  std::ifstream in(log, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), {});
  std::string expected;
  for (const auto& l : protocol.lines()) expected += l + "\r\n";
  EXPECT_EQ(expected, content);
  protocol.closeReport();
  const auto reportLines = runmodel::readLogLines(dir.path() / "report.jsonl");
  // Three records were added, but the heading is no table and the pending kar_evi record was
  // completed in place, so two lines remain.
  ASSERT_EQ(2u, reportLines.size());
  EXPECT_NE(std::string::npos, reportLines[0].find("\"table\":\"kar_evi\""));
  EXPECT_NE(std::string::npos, reportLines[0].find("\"status\":\"ok\""));
  EXPECT_NE(std::string::npos, reportLines[1].find("\"status\":\"failed\""));
  EXPECT_NE(std::string::npos, reportLines[1].find("\"code\":5004"));

  // One failed table is enough to make the whole run count as failed, even though the other one
  // went well.
  EXPECT_EQ(runmodel::kExitFailed, protocol.outcomes().exitStatus());
  EXPECT_EQ(1u, protocol.outcomes().failures().size());
}

// The log is rewritten whole, so a table's line begun is not written on its own: it comes with
// its outcome, once per table.
TEST(ProtocolTest, ATableLineBegunIsLoggedWithItsOutcome) {
  TempDir dir;
  const fs::path log = dir.path() / "brvidx10.log";
  ReindexProtocol protocol(log);
  protocol.add(runmodel::textRecord(runmodel::RecordKind::Heading, "Databáza 1"));
  const std::size_t table = protocol.add(tableRecord("kar_evi", runmodel::Status::pending()));
  // The pending line already stands in lines() but not yet in the log, which still holds the
  // heading alone.
  EXPECT_EQ(runmodel::readLogLines(log), std::vector<std::string>{"Databáza 1"});
  protocol.update(table, tableRecord("kar_evi", runmodel::Status::ok(), "Bez zmeny"));
  EXPECT_EQ(runmodel::readLogLines(log), protocol.lines());
}

TEST(ProtocolTest, ALogThatCannotBeWrittenIsAFailureOfTheRunNotAnEnd) {
  TempDir dir;
  // The constructor accepts the path; the failure shows when records are added, and those calls
  // must not throw.
  ReindexProtocol protocol(dir.path());  // a directory where the log should be
  protocol.add(runmodel::textRecord(runmodel::RecordKind::RunHeader, "REINDEXÁCIA SÚBOROV"));
  protocol.add(runmodel::textRecord(runmodel::RecordKind::RunHeader, "Adresár"));
  EXPECT_EQ(2u, protocol.lines().size());
  EXPECT_NE("", protocol.logFailure());
  // Both records met the same unwritable log, yet one failure is kept. The lines themselves are
  // still held in memory.
  EXPECT_EQ(1u, protocol.outcomes().failures().size());  // told once
  EXPECT_EQ(runmodel::kExitFailed, protocol.outcomes().exitStatus());
}

TEST(ProtocolTest, NamesFromOutsideChangeNeitherColourNorOutcome) {
  using runmodel::LineStyle;
  TempDir dir;
  ReindexProtocol protocol(dir.path() / "brvidx10.log");
  // An organization's display name comes from its bvico.ini.
  const std::string name = "Jedáleň Chyba \x1b[31m Počet chýb\r\nROK-";
  protocol.add(runmodel::textRecord(runmodel::RecordKind::Heading, "Databáza 12345678 " + name));
  protocol.add(runmodel::textRecord(runmodel::RecordKind::Message, "Chyba Počet chýb"));
  // The style comes from the kind and status of the record, so the error words in either text
  // change nothing.
  EXPECT_EQ(LineStyle::Bold, runmodel::lineStyle(protocol.records()[0]));
  EXPECT_EQ(LineStyle::Regular, runmodel::lineStyle(protocol.records()[1]));
  EXPECT_EQ(std::string::npos, protocol.lines()[0].find('\x1b'));
  EXPECT_EQ(std::string::npos, protocol.lines()[0].find('\r'));
  // Neither record has a failed status, so the run counts as successful although both texts
  // contain "Chyba".
  EXPECT_EQ(runmodel::kExitOk, protocol.outcomes().exitStatus());
  // The line break inside the name must not reach the log, or one record would read back as two
  // lines.
  EXPECT_EQ(protocol.lines(), runmodel::readLogLines(dir.path() / "brvidx10.log"));
}

// The next start shows this run from the log, which keeps no records: each line read back
// must be drawn as its record was, whatever names the lines hold.
TEST(ProtocolTest, ALoggedLineReadsBackInItsRecordsStyle) {
  using runmodel::RecordKind;
  using runmodel::Status;
  TempDir dir;
  ReindexProtocol protocol(dir.path() / "brvidx10.log");
  // The double blanks set "Chyba" and the count label apart as if they were columns, the case
  // where reading the style from the text is hardest.
  const std::string name = "Jedáleň  Chyba  Počet chýb: 3";
  auto table = [](std::string detail, Status status) {
    runmodel::RunRecord r = runmodel::textRecord(RecordKind::TableReindex, "  cis_poh.adt");
    r.detail = std::move(detail);
    r.status = std::move(status);
    return r;
  };
  protocol.add(runmodel::textRecord(RecordKind::RunHeader, "Adresár na reindexáciu : /x Chyba "));
  protocol.add(runmodel::textRecord(RecordKind::Heading, "Databáza 12345678 " + name));
  protocol.add(runmodel::textRecord(RecordKind::Heading, "  Databáza ROK-2018"));
  protocol.add(table("Reindexovaný", Status::ok()));
  protocol.add(table("NEPREVEDENÁ", Status::failed("Chyba č.7008 pri otváraní tabuľky", 7008)));
  protocol.add(table("", Status::skipped("Organizácie neexistujú !")));
  protocol.add(runmodel::textRecord(RecordKind::Message, "Značka verzie " + name,
                                    Status::failed("disk full")));
  runmodel::RunRecord failedRun =
      runmodel::textRecord(RecordKind::Summary, "REINDEXÁCIA DOKONČENÁ - NEÚSPEŠNE");
  // The count label and number stand in both the detail and the status, so the logged line has to
  // be recognized as a failed summary with that text in it.
  failedRun.detail = std::string(kErrorCountLabel) + "12";
  failedRun.status = Status::failed(failedRun.detail);
  protocol.add(failedRun);
  protocol.add(runmodel::textRecord(RecordKind::Summary, "REINDEXÁCIA DOKONČENÁ - ÚSPEŠNE"));
  protocol.add(runmodel::textRecord(RecordKind::Footer, std::string(66, '=')));

  const std::vector<std::string> logged = runmodel::readLogLines(dir.path() / "brvidx10.log");
  // The loop below pairs line i with record i, so a differing count has to end the test here.
  ASSERT_EQ(logged.size(), protocol.records().size());
  // loggedRecord builds a record from the bare line. Only the styles are compared, since the other
  // fields cannot all be recovered from text.
  for (std::size_t i = 0; i < logged.size(); ++i)
    EXPECT_EQ(runmodel::lineStyle(protocol.records()[i]),
              runmodel::lineStyle(loggedRecord(logged[i])))
        << logged[i];
}

}  // namespace
}  // namespace reindex
