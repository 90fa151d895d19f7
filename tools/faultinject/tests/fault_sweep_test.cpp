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
#include <functional>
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

// The problems of a faulted or killed import run beyond its exit status, "" when none.
std::string importProblems(const Installation& inst, const ProgramRun& run,
                           const std::map<std::string, std::string>& exportBefore,
                           const Content& reference) {
  std::string problems;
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

// A fresh installation for one trial, with an older run's log in its working directory.
using Prepare = std::function<void(Installation&)>;
// The trial's run of the program on `inst`, with `fault` and a kill after `killAfterMs` (-1:
// none).
using Program = std::function<ProgramRun(const Installation&, const Fault&, int killAfterMs)>;
using Files = std::map<std::string, std::string>;
// What is wrong after the trial's run (and the recovery it includes), "" when nothing; the
// DOS export's files as they were before the run.
using Verdict =
    std::function<std::string(const Installation&, const ProgramRun&, const Files& exportBefore)>;

// One faulted run per point spread over the program's counted operations, ENOSPC and EIO in
// turn: each must report failure, and the fault must have fired (a count that is off would
// otherwise let a run that never met its fault pass).
void sweepFaults(const std::string& name, int defaultPoints, const Prepare& prepare,
                 const Program& program, const Verdict& verdict) {
  platform::testing::TempDir scratch;
  const long total = countOperations(
      [&](const Fault& f) {
        Installation inst;
        prepare(inst);
        return program(inst, f, -1);
      },
      scratch.path());
  ASSERT_GT(total, 10);
  OutcomeTable table("fault_sweep_" + name);
  int point = 0;
  for (const long n : faultPoints(total, defaultPoints)) {
    Installation inst;
    prepare(inst);
    const Files exportBefore = fileBytes(inst.exportDir());
    Fault fault;
    fault.at = n;
    fault.errnoName = point++ % 2 ? "EIO" : "ENOSPC";
    fault.logFile = scratch.path() / (name + "-" + std::to_string(n) + ".fault");
    const ProgramRun run = program(inst, fault, -1);
    const std::string operation = faultedOperation(*fault.logFile);
    std::string problems;
    if (operation.empty()) problems += "the fault did not fire; ";
    if (run.status == 0) problems += "exit status 0; ";
    if (!failureShown(run)) problems += "no failure shown; ";
    problems += verdict(inst, run, exportBefore);
    table.add(n, operation + " " + fault.errnoName, run.status, shownFailure(run),
              problems.empty() ? "ok" : problems);
    EXPECT_EQ("", problems) << "fault at " << n << " (" << operation << ")\n" << run.out
                            << run.err;
  }
}

// Kills the program with kill -9 at random moments within the time a clean run took. A run
// that ended before its kill tried nothing: it is tried again on a fresh installation with
// half the delay, so that every trial is a kill.
void killAtRandomMoments(const std::string& name, unsigned seed, double cleanSeconds,
                         const Prepare& prepare, const Program& program,
                         const Verdict& verdict) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(0, static_cast<int>(cleanSeconds * 1000));
  OutcomeTable table("kill_" + name);
  for (int trial = 0, trials = killTrials(30); trial < trials; ++trial) {
    int ms = moment(random);
    for (int attempt = 0;; ++attempt, ms /= 2) {
      Installation inst;
      prepare(inst);
      const Files exportBefore = fileBytes(inst.exportDir());
      const ProgramRun run = program(inst, {}, ms);
      if (!run.killed && attempt < 4 && ms > 0) continue;
      std::string problems = run.killed ? "" : "the run ended before every kill; ";
      problems += verdict(inst, run, exportBefore);
      table.add(ms, run.killed ? "kill -9" : "ended before the kill", run.status, "",
                problems.empty() ? "ok" : problems);
      EXPECT_EQ("", problems) << "killed after " << ms << " ms\n" << run.out << run.err;
      break;
    }
  }
}

Prepare olderLog(const char* logName, const Installation* dataFrom = nullptr) {
  return [=](Installation& inst) {
    if (dataFrom) inst.copyDataFrom(*dataFrom);
    std::ofstream(inst.work() / logName, std::ios::binary) << kOlderLog << "\r\n";
  };
}

ProgramRun runImport(const Installation& inst, const Fault& fault, int killAfterMs) {
  return inst.import({}, fault, killAfterMs);
}

ProgramRun runReindex(const Installation& inst, const Fault& fault, int killAfterMs) {
  return inst.reindex(fault, killAfterMs);
}

// After an import with a fault or a kill: no "Ok" without all its rows, the export and the
// older log kept, and a recovery that gives the content of a run without faults.
Verdict importVerdict(const Content& reference, bool logMustHoldLines) {
  return [&reference, logMustHoldLines](const Installation& inst, const ProgramRun& run,
                                        const Files& exportBefore) {
    const std::string log = fileBytes(inst.work())["brvimp10.log"];
    std::string problems = importProblems(inst, run, exportBefore, reference);
    if (logMustHoldLines && lines(log).empty())
      problems += "brvimp10.log empty; ";
    else if (log.find(kOlderLog) == std::string::npos)
      problems += "the older run's log is lost; ";
    const std::string recovery = recoverImport(inst, reference);
    if (!recovery.empty()) problems += "recovery: " + recovery;
    return problems;
  };
}

// After a reindex with a fault or a kill: a log, the content as it was, and a clean rerun
// that succeeds and keeps it.
Verdict reindexVerdict(const Content& reference) {
  return [&reference](const Installation& inst, const ProgramRun&, const Files&) {
    std::string problems;
    if (fileBytes(inst.work())["brvidx10.log"].empty()) problems += "brvidx10.log empty; ";
    if (dataContent(inst.datVer()) != reference) problems += "the content changed; ";
    const ProgramRun again = inst.reindex();
    if (again.status != 0)
      problems += "clean rerun exit " + std::to_string(again.status) + ": " + again.err + "; ";
    if (dataContent(inst.datVer()) != reference) problems += "content after rerun differs";
    return problems;
  };
}

// Each point of the import's sweep is three imports (the faulted one, the recovery's delete
// and full run).
TEST_F(FaultSweepTest, ImportWithAFailingFileOperation) {
  sweepFaults("import", 12, olderLog("brvimp10.log"), runImport,
              importVerdict(*importContent_, true));
}

TEST_F(FaultSweepTest, ReindexWithAFailingFileOperation) {
  sweepFaults("reindex", 24, olderLog("brvidx10.log", reference_), runReindex,
              reindexVerdict(*importContent_));
}

TEST_F(FaultSweepTest, ImportKilledAtRandomMoments) {
  killAtRandomMoments("import", 20181, importSeconds_, olderLog("brvimp10.log"), runImport,
                      importVerdict(*importContent_, false));
}

TEST_F(FaultSweepTest, ReindexKilledAtRandomMoments) {
  killAtRandomMoments("reindex", 20182, reindexSeconds_, olderLog("brvidx10.log", reference_),
                      runReindex, reindexVerdict(*importContent_));
}

}  // namespace
}  // namespace faulttest
