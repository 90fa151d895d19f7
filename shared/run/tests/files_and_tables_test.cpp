/*
 * Checks log files, the report file and the dictionary tables. The file tests make a TempDir,
 * write through the code under test and read the raw bytes back with fileText, so line endings and
 * emptied files are seen as they are on disk. The table tests touch no files: they compare derived
 * names and step counts with literal values, then check that the rows agree with one another.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "shared/run/dictionary_tables.h"
#include "shared/run/log_file.h"
#include "shared/run/report_file.h"
#include "shared/run/run_record.h"

namespace runmodel {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the X's in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/brv-run-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken write permission from the directory, and remove_all could then delete
    // nothing in it. The error_code overloads keep the destructor from throwing.
    fs::permissions(path, fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
};

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LogFile, WritesCrLfLinesReadsThemBackAndKeepsTheOldLogOnFailure) {
  TempDir dir;
  const fs::path log = dir.path / "brvimp10.log";
  std::string error;
  ASSERT_TRUE(writeLogLines(log, {"IMPORT ÚDAJOV", "", "Ok"}, error)) << error;
  EXPECT_EQ(fileText(log), "IMPORT ÚDAJOV\r\n\r\nOk\r\n");
  EXPECT_EQ(readLogLines(log), (std::vector<std::string>{"IMPORT ÚDAJOV", "", "Ok"}));
  EXPECT_TRUE(readLogLines(dir.path / "missing.log").empty());

  if (geteuid() != 0) {  // root writes anywhere
    // The directory loses write permission as well, so the log can be neither rewritten nor
    // replaced by a new file. Execute permission stays, so that the old text can still be read
    // below.
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(log, fs::perms::owner_read);
    EXPECT_FALSE(writeLogLines(log, {"new"}, error));
    EXPECT_NE(error.find(log.string()), std::string::npos);
    EXPECT_EQ(fileText(log), "IMPORT ÚDAJOV\r\n\r\nOk\r\n");
  }
  EXPECT_FALSE(writeLogLines(dir.path / "no" / "such" / "dir.log", {"x"}, error));
  fs::create_directory(dir.path / "a-directory.log");
  EXPECT_FALSE(writeLogLines(dir.path / "a-directory.log", {"x"}, error));
}

TEST(ReportFile, EmptiedOnlyWhenOpenedAndWriteFailuresReported) {
  TempDir dir;
  const fs::path file = dir.path / "report.jsonl";
  std::ofstream(file) << "previous run\n";
  RunRecord r;
  r.kind = RecordKind::TableTransfer;
  r.status = Status::ok();
  {
    ReportFile report(file);
    EXPECT_EQ(fileText(file), "previous run\n");  // not touched before the run starts
    ASSERT_TRUE(report.open()) << report.error();
    EXPECT_TRUE(report.add(r));
    // add() succeeds for a heading too, but a heading has no report line: two records added, one
    // newline counted below.
    EXPECT_TRUE(report.add(textRecord(RecordKind::Heading, "not reported")));
    EXPECT_TRUE(report.close());
  }
  const std::string written = fileText(file);
  EXPECT_EQ(written.find("previous"), std::string::npos);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);

  // /dev/full opens normally and refuses the data as if the disk were full. Buffering decides
  // whether that shows in add() or only in close(), so the test asks just that they do not both
  // succeed.
  ReportFile full("/dev/full");
  ASSERT_TRUE(full.open());
  const bool added = full.add(r);
  const bool closed = full.close();
  EXPECT_FALSE(added && closed);
  EXPECT_NE(full.error().find("/dev/full"), std::string::npos);

  ReportFile nowhere(dir.path / "no" / "report.jsonl");
  EXPECT_FALSE(nowhere.open());
  EXPECT_FALSE(nowhere.error().empty());
}

TEST(DictionaryTables, DriveTheImportAndReindexShapes) {
  using enum DictionaryKind;
  EXPECT_EQ(importStepsPerCatalogueRow(), 19);
  // Two catalogue rows take 2 * 19 steps plus 1, which is 39; the flag adds 2. The reindex counts
  // are the tables listed below plus 2: 3 + 2 and 20 + 2.
  EXPECT_EQ(importGaugeMaximum(2, false), 39);
  EXPECT_EQ(importGaugeMaximum(2, true), 41);
  EXPECT_EQ(reindexSteps(Organization), 5);
  EXPECT_EQ(reindexSteps(Year), 22);
  EXPECT_EQ(reindexedTables(Organization),
            (std::vector<std::string>{"com_use", "cis_obd", "cis_vyz"}));
  EXPECT_EQ(reindexedTables(Year),
            (std::vector<std::string>{"cis_poh", "cis_dod", "cis_odo", "cis_nor", "cis_kat",
                                      "cis_kav", "cis_rec", "cis_ree", "cis_ret", "cis_ale",
                                      "kar_evi", "kar_evs", "kar_poh", "pri_evi", "pri_poh",
                                      "jed_evi", "nor_evi", "nor_poh", "vyd_evi", "vyd_poh"}));
  const auto year = importedTables(Year);
  ASSERT_EQ(year.size(), 16u);
  // "k", "1", the year "18" and the four-letter code make the eight characters of a DOS file name.
  // An organization table has "__" in place of the year.
  EXPECT_EQ(dosTableName(year.front(), "1", "18"), "k118cale");
  EXPECT_EQ(dosTableName(importedTables(Organization).front(), "1", "18"), "k1__cobd");
}

TEST(DictionaryTables, RowsAreConsistent) {
  // A gate is an imported table of the same dictionary copied earlier; names, codes and
  // reindex places are unique.
  std::map<std::string, int> seenTables, seenCodes, seenPositions;
  for (DictionaryKind kind : {DictionaryKind::Organization, DictionaryKind::Year}) {
    std::vector<std::string> before;
    for (const DictionaryTable& row : importedTables(kind)) {
      if (!row.dependsOn.empty()) {
        EXPECT_NE(std::find(before.begin(), before.end(), row.dependsOn), before.end())
            << row.table << " depends on " << row.dependsOn;
      }
      // Added only after the check, so a row that depends on itself fails.
      before.emplace_back(row.table);
    }
  }
  for (const DictionaryTable& row : dictionaryTables()) {
    // Table names and reindex places are unique within one dictionary, hence the prefix; DOS codes
    // are counted across both.
    const std::string kind = row.dictionary == DictionaryKind::Year ? "y" : "o";
    EXPECT_EQ(++seenTables[kind + std::string(row.table)], 1) << row.table;
    if (!row.dosCode.empty()) {
      EXPECT_EQ(row.dosCode.size(), 4u) << row.table;
      EXPECT_EQ(++seenCodes[std::string(row.dosCode)], 1) << row.dosCode;
    }
    if (row.reindexPosition > 0) {
      EXPECT_EQ(++seenPositions[kind + std::to_string(row.reindexPosition)], 1) << row.table;
    }
  }
}

}  // namespace
}  // namespace runmodel
