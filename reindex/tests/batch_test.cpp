// The window-less mode as a separate process: its output, log, marker file and exit status.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <QProcess>

#include <algorithm>
#include <functional>
#include <QProcessEnvironment>

#include "platform/tests/support/file_lock_holder.h"
#include "reindex/batch.h"
#include "reindex/protocol.h"
#include "reindex/tests/reindex_tree.h"
#include "shared/run/text_columns.h"
#include "shared/run/log_file.h"

namespace reindex {
namespace {

namespace fs = std::filesystem;
using testing::ReindexTree;

// The status stays -1 when the process did not finish in time, and a crash is given the same
// value, so neither can pass for a normal exit with status 0, 1 or 2.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// `settings` may change the password settings directory before the run.
Outcome runBrvidx10(const ReindexTree& tree, QStringList arguments,
                    const std::function<void(const fs::path&)>& settings = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const fs::path configHome = testing::childConfigHome(tree.root());
  // Runs after the settings directory is prepared and before the process starts, so the child sees
  // the changed files.
  if (settings) settings(configHome);
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome.string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(tree.root().string()));
  p.setProcessEnvironment(env);
  // The run leaves brvidx10.log in its working directory, which is why the tests look for the log
  // under tree.work().
  p.setWorkingDirectory(QString::fromStdString(tree.work().string()));
  arguments.prepend("--batch");
  arguments << "--install-dir" << QString::fromStdString(tree.installDir().string());
  p.start(BRVIDX10_PATH, arguments);
  // The limit is 300000 ms, five minutes. On a timeout the default Outcome is returned, and the
  // QProcess destructor kills a child that is still running.
  if (!p.waitForFinished(300000)) return {};
  // exitCode() means something only after a normal exit, so a crash is turned into -1 first.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

// Ends each line with a newline, the last one too, so the result can be compared with the whole
// standard output. No lines give an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(BatchTest, SuccessfulCompleteRunPrintsTheProtocolAndWritesTheMarker) {
  ReindexTree tree;
  // One table gets indexes of another collator version, which sends it through the repair branch
  // of fReindexTab. A repair raises both counters, so the summary below reads 66 reindexed with 1
  // repair among them, not 65 and 1.
  ReindexTree::stampOtherCollatorVersion(tree.year(testing::kIco2, "2018"), "cis_odo");
  const Outcome o = runBrvidx10(tree, {"--complete"});
  EXPECT_EQ(kBatchOk, o.status) << o.err;
  EXPECT_EQ(joined(tree.log()), o.out);  // every line, as the log holds it
  // The name column is 26 wide and the result column 35, so the closing "   Ok" begins after 61
  // columns.
  EXPECT_NE(std::string::npos, o.out.find(runmodel::alignLeft("  cis_odo.adt ", 26) +
                                          runmodel::alignLeft("Reindexovaný - oprava indexov", 35) + "   Ok"));
  EXPECT_NE(std::string::npos, o.out.find("KOMPLETNÁ REINDEXÁCIA DOKONČENÁ - ÚSPEŠNE"));
  EXPECT_NE(std::string::npos,
            o.err.find("Kompletná reindexácia dokončená - ÚSPEŠNE !\n\nReindexované súbory: 66 "
                       "(z toho opravy: 1)"))
      << o.err;
  EXPECT_TRUE(fs::exists(tree.dat() / "brvn-ver.inf"));
}

// A missing brvn.exe is reported but does not stop the run. With no version to compare, the
// mismatch text must not appear either.
TEST(BatchTest, AnInstallationWithoutTheMainProgramRunsWithoutAnyVersion) {
  ReindexTree tree;
  fs::remove(tree.installDir() / "brvn.exe");
  const Outcome o = runBrvidx10(tree, {});
  EXPECT_EQ(kBatchOk, o.status) << o.err;
  EXPECT_NE(std::string::npos, o.err.find("brvidx10: Hlavný program Borvana brvn.exe")) << o.err;
  EXPECT_EQ(std::string::npos, o.err.find("nezhoduje")) << o.err;
}

TEST(BatchTest, ErrorsGiveStatusOneAndNoMarker) {
  ReindexTree tree;
  // Without its .adi file the table fails the existence check in fReindexTab before it is opened.
  // The run still reaches its end, but the version marker is withheld.
  fs::remove(tree.organization(testing::kIco1) / "cis_obd.adi");
  const Outcome o = runBrvidx10(tree, {});
  EXPECT_EQ(kBatchErrors, o.status) << o.err;
  EXPECT_EQ(joined(tree.log()), o.out);
  EXPECT_NE(std::string::npos, o.out.find("NEPREVEDENÁ"));
  // The dialog text separates its lines with a carriage return; on standard error that has become
  // a newline.
  EXPECT_NE(std::string::npos, o.err.find("Chyba: POZOR !\nTabuľka "));
  EXPECT_FALSE(fs::exists(tree.dat() / "brvn-ver.inf"));
}

TEST(BatchTest, StoppedRunsGiveStatusTwo) {
  {
    SCOPED_TRACE("version question answered No");
    ReindexTree tree;
    // Replaces the installed program with one of version 1.1, which does not match what the run
    // expects.
    fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "pe" / "brvn-1.1.exe",
                  tree.installDir() / "brvn.exe", fs::copy_options::overwrite_existing);
    const Outcome o = runBrvidx10(tree, {});
    EXPECT_EQ(kBatchStopped, o.status);
    EXPECT_NE(std::string::npos, o.err.find("Základná verzia programu Borvana v1.1 sa nezhoduje"));
    // Nobody can answer in the window-less mode, so the question is answered No, and the log is
    // not even begun. The same tree then runs to the end once --any-version is given.
    EXPECT_NE(std::string::npos, o.err.find("-> Nie"));
    EXPECT_EQ("", o.out);
    EXPECT_FALSE(fs::exists(tree.work() / "brvidx10.log"));
    const Outcome anyVersion = runBrvidx10(tree, {"--any-version"});
    EXPECT_EQ(kBatchOk, anyVersion.status) << anyVersion.err;
  }
  {
    SCOPED_TRACE("versioned data directory missing");
    ReindexTree tree;
    fs::remove_all(tree.datVer());
    const Outcome o = runBrvidx10(tree, {});
    EXPECT_EQ(kBatchStopped, o.status);
    EXPECT_NE(std::string::npos, o.err.find("Adresár aktuálnej databázy Borvana"));
  }
  {
    SCOPED_TRACE("common dictionary in use: no waiting for a retry");
    ReindexTree tree;
    // A shared lock held by another process is enough for the run to find the dictionary in use.
    platform::testing::ForkedHolder holder =
        platform::testing::holdFileLock(tree.datVer() / "COMMON" / "bvcom.add", LOCK_SH | LOCK_NB);
    ASSERT_TRUE(holder.holding());
    const Outcome o = runBrvidx10(tree, {});
    EXPECT_EQ(kBatchStopped, o.status);
    EXPECT_NE(std::string::npos, o.err.find("Databázu Borvana práve niekto používa!"));
    EXPECT_NE(std::string::npos, o.err.find("-> Prerušiť"));
    EXPECT_FALSE(fs::exists(tree.work() / "brvidx10.log"));
  }
  {
    SCOPED_TRACE("unknown argument");
    ReindexTree tree;
    EXPECT_EQ(kBatchStopped, runBrvidx10(tree, {"--fast"}).status);
  }
}

// Files the run cannot write are failures of the run, with their message, never its end:
// the run goes through every table, and the exit status says what happened.
TEST(BatchTest, FilesThatCannotBeWrittenAreFailuresOfTheRun) {
  // A null `spoil` selects the report case: the tree is left alone and the run gets a --report
  // path instead.
  struct Case {
    const char* name;
    std::function<void(const ReindexTree&)> spoil;
    int status;
    const char* message;
  };
  // A directory standing where a file should be cannot be opened for writing, whatever rights the
  // user has, so these cases also fail for root.
  const Case cases[] = {
      {"the log is a directory",
       [](const ReindexTree& t) { fs::create_directories(t.work() / "brvidx10.log"); },
       kBatchErrors, "Protokol sa nepodarilo uložiť"},
      {"the marker file is a directory",
       [](const ReindexTree& t) { fs::create_directories(t.dat() / "brvn-ver.inf"); },
       kBatchErrors, "brvn-ver.inf sa nepodarilo zapísať"},
      {"the report's directory is missing", nullptr, kBatchStopped,
       "Správu behu nie je možné vytvoriť"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReindexTree tree;
    if (c.spoil) c.spoil(tree);
    QStringList arguments;
    // The parent directory "no" does not exist, so the report cannot be created. That stops the
    // run before any table, unlike the log and marker cases, which end with errors after the work
    // is done.
    if (!c.spoil) arguments << "--report" << QString::fromStdString((tree.root() / "no" / "r").string());
    const Outcome o = runBrvidx10(tree, arguments);
    EXPECT_EQ(c.status, o.status) << o.out << o.err;
    EXPECT_NE(std::string::npos, o.err.find(c.message)) << o.err;
    if (c.status == kBatchErrors) {
      // Every table was still done, and the end says the run failed.
      std::size_t tables = 0, ok = 0;
      // Counts the protocol's table lines by the blank that follows ".adt". Searching on from at +
      // 1 keeps the loop from finding the same place again.
      for (std::size_t at = o.out.find(".adt "); at != std::string::npos;
           at = o.out.find(".adt ", at + 1)) {
        ++tables;
        const std::size_t end = o.out.find('\n', at);
        // Compares the last five characters before the line's newline, which is where a successful
        // table has its "   Ok".
        if (o.out.compare(end - 5, 5, "   Ok") == 0) ++ok;
      }
      // Three tables in each of 2 organization dictionaries and twenty in each of 3 year
      // dictionaries: 6 + 60 = 66.
      EXPECT_EQ(static_cast<std::size_t>(3 * 2 + 20 * 3), tables);
      EXPECT_EQ(tables, ok);
      EXPECT_NE(std::string::npos, o.err.find("NEÚSPEŠNE")) << o.err;
    }
  }
}

TEST(BatchTest, RefusedPasswordFileEndsTheStartWithItsMessage) {
  ReindexTree tree;
  // Adding read permission for the group is enough to have the password file refused. The refusal
  // comes before the protocol begins, hence the empty output and the absent log.
  const Outcome o = runBrvidx10(tree, {}, [](const fs::path& config) {
    fs::permissions(config / "brvn" / "passwords.ini", fs::perms::group_read,
                    fs::perm_options::add);
  });
  EXPECT_EQ(kBatchStopped, o.status) << o.err;
  EXPECT_NE(std::string::npos, o.err.find("Nastavenie hesiel nie je možné použiť")) << o.err;
  EXPECT_EQ("", o.out);
  EXPECT_FALSE(fs::exists(tree.work() / "brvidx10.log"));
}

TEST(BatchTest, ReportHasOneLinePerTableWithTheRecordsStatus) {
  ReindexTree tree;
  fs::remove(tree.organization(testing::kIco1) / "cis_obd.adi");
  const fs::path report = tree.root() / "report.jsonl";
  const Outcome o = runBrvidx10(tree, {"--complete", "--report", QString::fromStdString(report.string())});
  EXPECT_EQ(kBatchErrors, o.status) << o.err;
  const auto lines = runmodel::readLogLines(report);
  // The failed table has its line as well, so the count remains 66.
  ASSERT_EQ(static_cast<std::size_t>(3 * 2 + 20 * 3), lines.size());
  int failed = 0;
  for (const std::string& line : lines) {
    for (const char* field : {"\"dictionary\":", "\"table\":", "\"action\":", "\"status\":",
                              "\"code\":", "\"seconds\":"})
      EXPECT_NE(std::string::npos, line.find(field)) << line;
    // A line that is not failed must be ok with a null code, and its action is "rebuild" because
    // the run was started with --complete.
    if (line.find("\"status\":\"failed\"") == std::string::npos) {
      EXPECT_NE(std::string::npos, line.find("\"status\":\"ok\",\"code\":null")) << line;
      EXPECT_NE(std::string::npos, line.find("\"action\":\"rebuild\"")) << line;
      continue;
    }
    ++failed;
    EXPECT_NE(std::string::npos, line.find("\"table\":\"cis_obd\"")) << line;
    EXPECT_NE(std::string::npos, line.find(".adi neexistuje")) << line;
  }
  // The index file was removed in one organization only; the cis_obd of the other organization
  // must be reported as ok.
  EXPECT_EQ(1, failed);
  EXPECT_NE(std::string::npos, o.err.find("Správa: " + report.string())) << o.err;

  // A run that does not start leaves the report of the last one.
  fs::remove_all(tree.datVer());
  EXPECT_EQ(kBatchStopped, runBrvidx10(tree, {"--report", QString::fromStdString(report.string())}).status);
  EXPECT_EQ(lines, runmodel::readLogLines(report));
}

}  // namespace
}  // namespace reindex
