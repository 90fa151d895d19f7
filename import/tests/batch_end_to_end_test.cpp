// brvimp10 --batch on a copy of the fixtures' DOS export, run as the real program.
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "import/import_protocol.h"
#include "import/tests/import_layout.h"
#include "platform/named_mutex.h"

namespace brvimp {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace test_support;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

Result runBatch(const ImportLayout& layout, const std::string& extra = "") {
  const std::filesystem::path out = layout.root() / "stdout.txt";
  const std::filesystem::path err = layout.root() / "stderr.txt";
  const bool deleting = extra.find("--delete-data") != std::string::npos;
  const std::string command = "cd '" + layout.workDir().string() + "' && XDG_RUNTIME_DIR='" +
                              layout.runtimeDir().string() + "' XDG_DATA_HOME='" +
                              (layout.root() / "share").string() + "' '" BRVIMP10_PATH "' --batch" +
                              " --install-dir '" + layout.installDir().string() + "'" +
                              (deleting ? std::string()
                                        : " --dos-dir '" + layout.exportDir().string() + "'") +
                              extra + " > '" + out.string() + "' 2> '" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
}

// The characters [from, from + count) of a UTF-8 line, columns counted from 1.
std::string columns(const std::string& line, int from, int count) {
  std::size_t bytes = 0;
  for (int n = 0; n < from - 1 && bytes < line.size(); ++n) {
    ++bytes;
    while (bytes < line.size() && (static_cast<unsigned char>(line[bytes]) & 0xC0) == 0x80) ++bytes;
  }
  return fStrLengthLeft(line.substr(bytes), count);
}

std::vector<std::string> runLines(const std::vector<std::string>& log) {
  // The newest run: from the top to its separator.
  const auto end = std::find(log.begin(), log.end(), separatorLine());
  return {log.begin(), end == log.end() ? end : end + 1};
}

const std::string* lineOf(const std::vector<std::string>& lines, const std::string& table) {
  for (const std::string& l : lines)
    if (l.rfind("  " + table + " ", 0) == 0) return &l;
  return nullptr;
}

// Every transfer line of a run over the fixtures' export, and what the run must have said.
void expectFixtureProtocol(const std::vector<std::string>& run, const std::string& dataDir) {
  ASSERT_GE(run.size(), 4u);
  EXPECT_THAT(run[0], ::testing::MatchesRegex("IMPORT ÚDAJOV zo dňa [0-9]{2}\\.[0-9]{2}\\.[0-9]{4} "
                                            "čas [0-9]{2}:[0-9]{2}:[0-9]{2}"));
  EXPECT_THAT(run[1], StartsWith("Vstupný adresár DOS      : /"));
  EXPECT_EQ(run[2], "Výstupný adresár WINDOWS : " + dataDir);
  EXPECT_EQ(run[3], fStrLengthLeft("SPOLOČNÉ SÚBORY :", 89) + "Ok");
  EXPECT_EQ(run.back(), separatorLine());

  int ok = 0;
  for (const std::string& line : run) {
    if (line.rfind("  k", 0) != 0) continue;
    const std::string status = columns(line, 90, 60);
    if (status.rfind("Ok", 0) != 0) continue;
    ++ok;
    // Columns: name 1-14, "  (" , source count 18-22, " záz.)  ", destination 31-73,
    // "  (", destination count 77-81, " záz.)", "  ", status from 90.
    EXPECT_EQ(columns(line, 15, 3), "  (") << line;
    EXPECT_EQ(columns(line, 23, 8), " záz.)  ") << line;
    EXPECT_EQ(columns(line, 31, 4), ".../") << line;
    EXPECT_EQ(columns(line, 74, 3), "  (") << line;
    EXPECT_EQ(columns(line, 82, 8), " záz.)  ") << line;
    EXPECT_EQ(columns(line, 18, 5), columns(line, 77, 5)) << line;
  }
  EXPECT_EQ(ok, 45);

  const std::string* missing = lineOf(run, "k119kaev.dbf");
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, "  k119kaev.dbf" + std::string(73, ' ') + "  ?       Pôvodný súbor neexistuje !");
  // The cards' movements and balances are not copied without their cards, each with its line.
  for (const char* dependant : {"k119kapo.dbf", "k119kaes.dbf"}) {
    const std::string* line = lineOf(run, dependant);
    ASSERT_TRUE(line) << dependant;
    EXPECT_EQ(columns(*line, 90, 55), "?       Neprenesené, tabuľka kar_evi nebola prenesená !");
  }
  const std::string* empty = lineOf(run, "k119noev.dbf");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "  k119noev.dbf  (    0 záz.)  " + std::string(57, ' ') +
                        "  ?       Pôvodný súbor je prázdny !");
  // What depends on an empty table is not copied, and says so on a line of its own.
  const std::string* skipped = lineOf(run, "k119nopo.dbf");
  ASSERT_TRUE(skipped);
  EXPECT_EQ(columns(*skipped, 90, 60), "?       Neprenesené, tabuľka nor_evi nebola prenesená !     ");

  const std::string* duplicate = lineOf(run, "k218nopo.dbf");
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(columns(*duplicate, 1, 89),
            "  k218nopo.dbf  (   62 záz.)  " +
                fStrLengthLeft(".../BRVN-D10/87654321/ROK-2018/nor_poh", 43) + "  (    0 záz.)  ");
  EXPECT_THAT(columns(*duplicate, 90, 8), "Chyba ! ");
  EXPECT_THAT(*duplicate, HasSubstr("20181017;1;3;02.015;I;1;1"));

  for (const char* heading : {"  ROK 2018 :", "  ROK 2019 :"})
    EXPECT_NE(std::find(run.begin(), run.end(), fStrLengthLeft(heading, 89) + "Ok"), run.end())
        << heading;
}

TEST(BatchImport, FixtureExportThenRefusalThenRunAgainWithHistory) {
  ImportLayout layout;
  const std::filesystem::path report = layout.root() / "report.jsonl";
  const Result first = runBatch(layout, " --report '" + report.string() + "'");
  EXPECT_EQ(first.status, 1) << first.err;  // the duplicate key of k218nopo
  EXPECT_THAT(first.err, HasSubstr("Import údajov ukončený !"));
  EXPECT_THAT(first.out, HasSubstr("Protokol: " + (layout.workDir() / "brvimp10.log").string()));

  const std::vector<std::string> log = splitLines(readFile(layout.workDir() / "brvimp10.log"));
  const std::vector<std::string> run = runLines(log);
  EXPECT_EQ(run.size(), log.size());  // no history before the first run
  expectFixtureProtocol(run, layout.pathDat());
  // Standard output carries every line as written, the completed lines among them.
  for (const std::string& line : run) EXPECT_THAT(first.out, HasSubstr(line + "\n"));
  EXPECT_TRUE(std::filesystem::exists(layout.workDir() / "1.txt"));

  // One JSON object per transfer, exact counts, the content compared on every copy that ran.
  const std::vector<std::string> records = splitLines(readFile(report));
  EXPECT_EQ(records.size(), 51u);
  int equal = 0;
  for (const std::string& r : records) {
    if (r.find("\"status\":\"ok\"") == std::string::npos) continue;
    ++equal;
    EXPECT_THAT(r, HasSubstr("\"content_check\":\"equal\""));
  }
  EXPECT_EQ(equal, 45);

  // A second run while the common dictionary exists is refused, names the directory and how
  // to clear it, and changes nothing: not the log, not the report.
  const std::string logBefore = readFile(layout.workDir() / "brvimp10.log");
  const std::string reportBefore = readFile(report);
  const Result refused = runBatch(layout, " --report '" + report.string() + "'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("Výstupný adresár WIN nie je prázdny !"));
  EXPECT_THAT(refused.err, HasSubstr(layout.pathWin().string()));
  EXPECT_THAT(refused.err, HasSubstr("brvimp10 --batch --delete-data"));
  EXPECT_EQ(readFile(layout.workDir() / "brvimp10.log"), logBefore);
  EXPECT_EQ(readFile(report), reportBefore);

  // The data goes to the trash, the log is deleted; the run goes through again.
  const Result deleted = runBatch(layout, " --delete-data");
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_THAT(deleted.err, HasSubstr("Vymazanie aktuálneho adresára databáz bolo úspešné !"));
  EXPECT_FALSE(std::filesystem::exists(layout.pathWin()));
  EXPECT_TRUE(std::filesystem::exists(layout.root() / "share" / "Trash" / "files"));
  EXPECT_FALSE(std::filesystem::exists(layout.workDir() / "brvimp10.log"));
  std::ofstream(layout.workDir() / "brvimp10.log", std::ios::binary) << logBefore;
  const Result second = runBatch(layout);
  EXPECT_EQ(second.status, 1) << second.err;
  const std::string text = readFile(layout.workDir() / "brvimp10.log");
  EXPECT_THAT(text, HasSubstr(separatorLine() + "\r\n"));
  const std::vector<std::string> both = splitLines(text);
  const std::vector<std::string> newest = runLines(both);
  expectFixtureProtocol(newest, layout.pathDat());
  EXPECT_EQ(std::vector<std::string>(both.begin() + static_cast<long>(newest.size()), both.end()),
            log);
  EXPECT_FALSE(std::filesystem::exists(layout.workDir() / "brvimp10.$$$"));
}

TEST(BatchImport, UpperCaseFileNamesGiveTheSameProtocol) {
  ImportLayout layout(/*upperCaseExport=*/true);
  const Result result = runBatch(layout);
  EXPECT_EQ(result.status, 1) << result.err;
  expectFixtureProtocol(runLines(splitLines(readFile(layout.workDir() / "brvimp10.log"))),
                        layout.pathDat());
}

TEST(BatchImport, AnotherRunOfThisOrAnotherLoginRefusesTheRun) {
  struct Case {
    const char* what;
    const char* mutex;
    bool besideTheData;  // the lock beside the data, else the one in the runtime directory
    const char* message;
  };
  const Case cases[] = {
      {"another instance", "Trivax-Borvana-Rein", false, "another instance"},
      // Another login has its own runtime directory; the lock beside the data is the same.
      {"an import of another login", "brvimp10-import", true,
       "another import of the data directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportLayout layout;
    std::error_code ec;
    auto held = platform::NamedMutex::tryAcquire(
        c.mutex, ec,
        c.besideTheData ? std::filesystem::path(layout.pathDat()) : layout.runtimeDir());
    ASSERT_TRUE(held) << ec.message();
    const Result result = runBatch(layout);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_FALSE(std::filesystem::exists(layout.pathWin()));
  }
}

TEST(BatchImport, FilesThatCannotBeWrittenFailTheRun) {
  ImportLayout layout;
  // The report on a full disk.
  const Result full = runBatch(layout, " --report /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_THAT(full.err, HasSubstr("/dev/full"));
  EXPECT_THAT(full.out, Not(HasSubstr("Report:")));

  // The log at a place that cannot hold it: not named as written.
  ImportLayout second;
  std::filesystem::create_directory(second.workDir() / "brvimp10.log");
  const Result noLog = runBatch(second);
  EXPECT_EQ(noLog.status, 1);
  EXPECT_THAT(noLog.err, HasSubstr("brvimp10.log"));
  EXPECT_THAT(noLog.out, Not(HasSubstr("Protokol:")));
}

TEST(BatchImport, ARefusedPasswordFileIsAMessageNotACrash) {
  ImportLayout layout;
  const std::filesystem::path config = layout.root() / "config";
  std::filesystem::create_directories(config / "brvn");
  std::ofstream(config / "brvn" / "passwords.ini") << "[passwords]\nadmin=x\n";
  std::filesystem::permissions(config / "brvn" / "passwords.ini",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                   std::filesystem::perms::others_read);
  const Result refused = [&] {
    const std::string command = "cd '" + layout.workDir().string() + "' && XDG_CONFIG_HOME='" +
                                config.string() + "' XDG_RUNTIME_DIR='" +
                                layout.runtimeDir().string() + "' '" BRVIMP10_PATH "' --batch" +
                                " --install-dir '" + layout.installDir().string() + "'";
    const int raw = std::system(
        (command + " > '" + (layout.root() / "p.txt").string() + "' 2>&1").c_str());
    return Result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(layout.root() / "p.txt"), ""};
  }();
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.out, HasSubstr("passwords.ini"));
  EXPECT_FALSE(std::filesystem::exists(layout.pathWin()));
}

TEST(BatchImport, WrongCommandLineIsRefused) {
  ImportLayout layout;
  const Result result = runBatch(layout, " --nonsense");
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr("usage: brvimp10 --batch"));
}

}  // namespace
}  // namespace brvimp
