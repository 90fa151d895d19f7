// Both programs with faults from outside: a file write, fsync, rename or open for writing
// that fails with ENOSPC or EIO (libbrvfaultinject.so) at points spread over a run, and kill -9
// at random moments. At every point the run must say that it failed; no "Ok" may stand for a
// table whose rows are not all there; what was stored before stays; and after recovery a full
// run gives the content of a run without faults.
//
// BRV_FAULT_POINTS=all (or a count) and BRV_KILL_TRIALS=N widen the sweep
// (tools/fault-sweep.sh); each sweep writes its table of N and outcome to
// <build>/artifacts/*.tsv.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "shared/run/dictionary_tables.h"
#include "tools/faultinject/tests/fault_runs.h"

namespace faulttest {
namespace {

namespace fs = std::filesystem;

bool failureShown(const ProgramRun& run) { return !shownFailure(run).empty(); }

// The DOS table a transfer line names ("  k118cale.dbf  (   12 záz.) ...   Ok").
std::string transferSource(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos || line.compare(start, 1, "k") != 0) return "";
  const std::size_t end = line.find(".dbf", start);
  return end == std::string::npos ? "" : line.substr(start, end - start);
}

bool endsWithOk(const std::string& line) {
  return line.size() >= 2 && line.compare(line.size() - 2, 2, "Ok") == 0;
}

// The destination key ("<ico>/<table>" or "<ico>/ROK-yyyy/<table>") of a DOS table of the
// one-organization, one-year demo export.
std::string destinationOf(const std::string& dosName, const Content& reference) {
  const std::string code = dosName.substr(dosName.size() - 4);
  for (const auto& row : runmodel::dictionaryTables()) {
    if (row.dosCode != code) continue;
    for (const auto& [key, rows] : reference) {
      const bool yearKey = key.find("/ROK-") != std::string::npos;
      const bool yearRow = row.dictionary == runmodel::DictionaryKind::Year;
      if (yearKey == yearRow && key.size() > row.table.size() &&
          key.compare(key.size() - row.table.size(), row.table.size(), row.table) == 0 &&
          key[key.size() - row.table.size() - 1] == '/')
        return key;
    }
  }
  return "";
}

// The problems of a faulted or killed import run, "" when none.
std::string importProblems(const Installation& inst, const ProgramRun& run, bool faulted,
                           const std::map<std::string, std::string>& exportBefore,
                           const Content& reference) {
  std::string problems;
  if (faulted && run.status == 0) problems += "exit status 0; ";
  if (faulted && !failureShown(run)) problems += "no failure shown; ";
  // Every "Ok" transfer line: the destination holds all the source's rows.
  const Content now = dataContent(inst.datVer());
  for (const std::string& line : lines(run.out)) {
    const std::string source = transferSource(line);
    if (source.empty() || !endsWithOk(line)) continue;
    const std::string key = destinationOf(source, reference);
    const auto found = now.find(key);
    const auto expected = reference.find(key);
    if (found == now.end() || expected == reference.end() || found->second != expected->second)
      problems += "\"Ok\" for " + source + " without all its rows; ";
  }
  if (fileBytes(inst.exportDir()) != exportBefore) problems += "the DOS export changed; ";
  return problems;
}

std::string recoverImport(const Installation& inst, const Content& reference) {
  const ProgramRun cleared = inst.deleteData();
  if (cleared.status != 0) return "--delete-data exit " + std::to_string(cleared.status) + ": " +
                                  cleared.err;
  const ProgramRun full = inst.import();
  if (full.status != 0) return "full run after recovery exit " + std::to_string(full.status);
  if (dataContent(inst.datVer()) != reference) return "content after recovery differs";
  return "";
}

class FaultSweepTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reference_ = new Installation;
    const ProgramRun clean = reference_->import();
    ASSERT_EQ(0, clean.status) << clean.out << clean.err;
    importSeconds_ = clean.seconds;
    importContent_ = new Content(dataContent(reference_->datVer()));
    ASSERT_FALSE(importContent_->empty());
    const ProgramRun reindexed = reference_->reindex();
    ASSERT_EQ(0, reindexed.status) << reindexed.out << reindexed.err;
    reindexSeconds_ = reindexed.seconds;
    ASSERT_EQ(*importContent_, dataContent(reference_->datVer()));
  }
  static void TearDownTestSuite() {
    delete importContent_;
    delete reference_;
  }

  static Installation* reference_;
  static Content* importContent_;
  static double importSeconds_, reindexSeconds_;
};

Installation* FaultSweepTest::reference_ = nullptr;
Content* FaultSweepTest::importContent_ = nullptr;
double FaultSweepTest::importSeconds_ = 0;
double FaultSweepTest::reindexSeconds_ = 0;

constexpr const char* kOlderLog = "older run";

TEST_F(FaultSweepTest, ImportWithAFailingFileOperation) {
  platform::testing::TempDir scratch;
  const long total = countOperations(
      [](const Fault& f) { return Installation().import({}, f); }, scratch.path());
  ASSERT_GT(total, 10);
  OutcomeTable table("fault_sweep_import");
  int point = 0;
  // Each point is three imports (the faulted one, the recovery's delete and full run).
  for (const long n : faultPoints(total, 12)) {
    Installation inst;
    std::ofstream(inst.work() / "brvimp10.log", std::ios::binary) << kOlderLog << "\r\n";
    const auto exportBefore = fileBytes(inst.exportDir());
    Fault fault;
    fault.at = n;
    fault.errnoName = point++ % 2 ? "EIO" : "ENOSPC";
    fault.logFile = scratch.path() / ("import-" + std::to_string(n) + ".fault");
    const ProgramRun run = inst.import({}, fault);
    std::string problems = importProblems(inst, run, true, exportBefore, *importContent_);
    if (lines(fileBytes(inst.work())["brvimp10.log"]).empty())
      problems += "brvimp10.log empty; ";
    else if (fileBytes(inst.work())["brvimp10.log"].find(kOlderLog) == std::string::npos)
      problems += "the older run's log is lost; ";
    const std::string recovery = recoverImport(inst, *importContent_);
    if (!recovery.empty()) problems += "recovery: " + recovery;
    const std::string operation = faultedOperation(*fault.logFile);
    table.add(n, operation + " " + fault.errnoName, run.status, shownFailure(run),
              problems.empty() ? "ok" : problems);
    EXPECT_EQ("", problems) << "fault at " << n << " (" << operation << ")\n" << run.out
                            << run.err;
  }
}

TEST_F(FaultSweepTest, ReindexWithAFailingFileOperation) {
  platform::testing::TempDir scratch;
  const long total = countOperations(
      [&](const Fault& f) {
        Installation inst;
        inst.copyDataFrom(*reference_);
        return inst.reindex(f);
      },
      scratch.path());
  ASSERT_GT(total, 10);
  OutcomeTable table("fault_sweep_reindex");
  int point = 0;
  for (const long n : faultPoints(total, 24)) {
    Installation inst;
    inst.copyDataFrom(*reference_);
    std::ofstream(inst.work() / "brvidx10.log", std::ios::binary) << kOlderLog << "\r\n";
    Fault fault;
    fault.at = n;
    fault.errnoName = point++ % 2 ? "EIO" : "ENOSPC";
    fault.logFile = scratch.path() / ("reindex-" + std::to_string(n) + ".fault");
    const ProgramRun run = inst.reindex(fault);
    std::string problems;
    if (run.status == 0) problems += "exit status 0; ";
    if (!failureShown(run)) problems += "no failure shown; ";
    if (fileBytes(inst.work())["brvidx10.log"].empty()) problems += "brvidx10.log empty; ";
    if (dataContent(inst.datVer()) != *importContent_) problems += "the content changed; ";
    const ProgramRun again = inst.reindex();
    if (again.status != 0) problems += "clean rerun exit " + std::to_string(again.status) + "; ";
    if (dataContent(inst.datVer()) != *importContent_) problems += "content after rerun differs";
    const std::string operation = faultedOperation(*fault.logFile);
    table.add(n, operation + " " + fault.errnoName, run.status, shownFailure(run),
              problems.empty() ? "ok" : problems);
    EXPECT_EQ("", problems) << "fault at " << n << " (" << operation << ")\n" << run.out
                            << run.err;
  }
}

TEST_F(FaultSweepTest, ImportKilledAtRandomMoments) {
  std::mt19937 random(20181);
  std::uniform_int_distribution<int> moment(0, static_cast<int>(importSeconds_ * 1000));
  OutcomeTable table("kill_import");
  for (int trial = 0, trials = killTrials(30); trial < trials; ++trial) {
    Installation inst;
    std::ofstream(inst.work() / "brvimp10.log", std::ios::binary) << kOlderLog << "\r\n";
    const auto exportBefore = fileBytes(inst.exportDir());
    const int ms = moment(random);
    const ProgramRun run = inst.import({}, {}, ms);
    std::string problems = importProblems(inst, run, false, exportBefore, *importContent_);
    if (fileBytes(inst.work())["brvimp10.log"].find(kOlderLog) == std::string::npos)
      problems += "the older run's log is lost; ";
    const std::string recovery = recoverImport(inst, *importContent_);
    if (!recovery.empty()) problems += "recovery: " + recovery;
    table.add(ms, run.killed ? "kill -9" : "ended before the kill", run.status, "",
              problems.empty() ? "ok" : problems);
    EXPECT_EQ("", problems) << "killed after " << ms << " ms\n" << run.out << run.err;
  }
}

TEST_F(FaultSweepTest, ReindexKilledAtRandomMoments) {
  std::mt19937 random(20182);
  std::uniform_int_distribution<int> moment(0, static_cast<int>(reindexSeconds_ * 1000));
  OutcomeTable table("kill_reindex");
  for (int trial = 0, trials = killTrials(30); trial < trials; ++trial) {
    Installation inst;
    inst.copyDataFrom(*reference_);
    std::ofstream(inst.work() / "brvidx10.log", std::ios::binary) << kOlderLog << "\r\n";
    const int ms = moment(random);
    const ProgramRun run = inst.reindex({}, ms);
    std::string problems;
    if (fileBytes(inst.work())["brvidx10.log"].empty()) problems += "brvidx10.log empty; ";
    if (dataContent(inst.datVer()) != *importContent_) problems += "the content changed; ";
    const ProgramRun again = inst.reindex();
    if (again.status != 0)
      problems += "clean rerun exit " + std::to_string(again.status) + ": " + again.err + "; ";
    if (dataContent(inst.datVer()) != *importContent_) problems += "content after rerun differs";
    table.add(ms, run.killed ? "kill -9" : "ended before the kill", run.status, "",
              problems.empty() ? "ok" : problems);
    EXPECT_EQ("", problems) << "killed after " << ms << " ms\n" << run.out << run.err;
  }
}

}  // namespace
}  // namespace faulttest
