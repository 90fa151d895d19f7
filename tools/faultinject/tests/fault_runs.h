// What the fault tests share: an installation with a data directory and a DOS export, the
// programs run as separate processes (with faults preloaded, or killed), and the content of
// every dictionary table, to compare runs with.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/tests/temp_dir.h"

namespace faulttest {

struct ProgramRun {
  int status = -1;      // exit status; -1 when killed or not finished
  bool killed = false;  // ended by the test's kill -9
  std::string out, err;
  double seconds = 0;
};

// Where a fault is injected: the Nth counted file operation of the process fails with
// `errnoName` ("ENOSPC", "EIO"); `countFile` receives the number of operations at exit.
struct Fault {
  long at = 0;  // 0: no fault
  std::string errnoName = "ENOSPC";
  std::optional<std::filesystem::path> countFile;
  std::optional<std::filesystem::path> logFile;  // the failed operation: "N kind path errno"
};

// <root>/TRIVAX/BRVN2018 (brvn.ini naming <root>/DATA/, the main program of version 1.0),
// <root>/EXPORT (the demo export), <root>/work (the working directory, where the logs go),
// <root>/config (no password file: the shipped passwords), <root>/share (the trash).
class Installation {
 public:
  Installation();

  std::filesystem::path root() const { return dir_.path(); }
  std::filesystem::path installDir() const { return root() / "TRIVAX" / "BRVN2018"; }
  std::filesystem::path dat() const { return root() / "DATA"; }
  std::filesystem::path datVer() const { return dat() / "BRVN-D10"; }
  std::filesystem::path exportDir() const { return root() / "EXPORT"; }
  std::filesystem::path work() const { return root() / "work"; }

  // Copies the data directory of `other` over this one's (it must have none yet).
  void copyDataFrom(const Installation& other);

  // brvimp10 --batch on the export; `extra` after the common arguments.
  ProgramRun import(const std::vector<std::string>& extra = {}, const Fault& fault = {},
                    int killAfterMs = -1) const;
  // brvimp10 --batch --delete-data.
  ProgramRun deleteData() const;
  // brvidx10 --batch --complete.
  ProgramRun reindex(const Fault& fault = {}, int killAfterMs = -1) const;

 private:
  ProgramRun run(const std::string& program, std::vector<std::string> arguments,
                 const Fault& fault, int killAfterMs) const;

  platform::testing::TempDir dir_;
};

// Every row of every table of every organization and year dictionary below `datVer`, keyed
// "<dictionary directory>/<table>", rows as text and sorted; a dictionary or table that
// cannot be read is keyed with what went wrong.
using Content = std::map<std::string, std::vector<std::string>>;
Content dataContent(const std::filesystem::path& datVer);

// Every file below `dir` with its bytes, keyed by relative path.
std::map<std::string, std::string> fileBytes(const std::filesystem::path& dir);

// Lines of `text`.
std::vector<std::string> lines(const std::string& text);

// The number of counted file operations of a run without faults.
long countOperations(const std::function<ProgramRun(const Fault&)>& run,
                     const std::filesystem::path& scratch);

// The points to inject at, spread over 1..total: BRV_FAULT_POINTS ("all", or a count),
// else `defaultCount`, with the last three operations always among them.
std::vector<long> faultPoints(long total, int defaultCount);

// BRV_KILL_TRIALS, else `defaultCount`.
int killTrials(int defaultCount);

// A table of N and outcome, written to <build>/artifacts/<name>.tsv for the sweep's report.
class OutcomeTable {
 public:
  explicit OutcomeTable(std::string name);
  ~OutcomeTable();
  void add(long n, const std::string& operation, int status, const std::string& shown,
           const std::string& verdict);

 private:
  std::string name_;
  std::string text_;
};

// The failed operation that a fault log recorded ("fsync /.../bvicorok.add"), or "".
std::string faultedOperation(const std::filesystem::path& logFile);

// The first line of `run` that reports a failure (a protocol line with "Chyba", or a
// message), or "".
std::string shownFailure(const ProgramRun& run);

}  // namespace faulttest
