// The protocol of a reindex run: its records (shared/run), the lines the shared formatter
// renders from them, the log file "brvidx10.log" in the working directory, rewritten whole
// after every line but a table's begun one (that one with its outcome, so once per table), the
// report file of --report, and the
// run's outcomes, which the exit status and the last message come from.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shared/run/protocol_format.h"
#include "shared/run/report_file.h"
#include "shared/run/run_outcomes.h"
#include "shared/run/run_protocol.h"
#include "shared/run/run_record.h"

namespace reindex {

inline constexpr std::string_view kLogFile = "brvidx10.log";

// How a dictionary's heading begins (an organization's at the margin, a year's indented), and
// the label of the error count that a failed run's summary holds in its detail column.
inline constexpr std::string_view kDictionaryHeading = "Databáza ";
inline constexpr std::string_view kErrorCountLabel = "Počet chýb: ";

// A line of an earlier run read back from the log, which keeps no records, as the record it
// was written from as far as its columns tell: a heading when its text column begins as a
// dictionary's heading does, a failed summary when its detail column holds the error count,
// otherwise the status of its status column (runmodel::loggedStatus). No name within a line
// can change any of it.
runmodel::RunRecord loggedRecord(const std::string& line);

// Where the lines are shown as they change: the main window's list, the terminal.
class ProtocolDisplay {
 public:
  virtual ~ProtocolDisplay() = default;
  virtual void lineAdded(const std::string& line, runmodel::LineStyle style) = 0;
  virtual void lineChanged(std::size_t index, const std::string& line,
                           runmodel::LineStyle style) = 0;
};

class ReindexProtocol : private runmodel::RecordObserver {
 public:
  explicit ReindexProtocol(std::filesystem::path logFile = std::string(kLogFile));
  ~ReindexProtocol() override;
  ReindexProtocol(const ReindexProtocol&) = delete;
  ReindexProtocol& operator=(const ReindexProtocol&) = delete;

  void setDisplay(ProtocolDisplay* display) { display_ = display; }
  // The report of --report, opened by the caller; each table record goes there once it is
  // completed.
  void setReport(runmodel::ReportFile* report) { report_ = report; }

  // Adds a record at the end; returns its number.
  std::size_t add(runmodel::RunRecord record);
  // Replaces record number `index` (a table's line completed by its outcome).
  void update(std::size_t index, runmodel::RunRecord record);

  const std::vector<runmodel::RunRecord>& records() const { return protocol_.records(); }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::filesystem::path& logFile() const { return logFile_; }

  // Every failure of the run: failed records, and the log or report that could not be
  // written, or anything else the run adds.
  runmodel::RunOutcomes& outcomes() { return outcomes_; }
  const runmodel::RunOutcomes& outcomes() const { return outcomes_; }
  // The first failure to save the log, and to write the report ("" when none).
  const std::string& logFailure() const { return logFailure_; }
  const std::string& reportFailure() const { return reportFailure_; }
  // Closes the report (flushed to disk); a failure is one of the run's.
  void closeReport();

 private:
  void recordAdded(std::size_t index, const runmodel::RunRecord& record) override;
  void recordUpdated(std::size_t index, const runmodel::RunRecord& record) override;
  void settle(std::size_t index, const runmodel::RunRecord& record);
  void saveLog();

  runmodel::RunProtocol protocol_;
  std::filesystem::path logFile_;
  std::vector<std::string> lines_;
  std::vector<bool> settled_;  // per record: its outcome noted and reported
  ProtocolDisplay* display_ = nullptr;
  runmodel::ReportFile* report_ = nullptr;
  runmodel::RunOutcomes outcomes_;
  std::string logFailure_;
  std::string reportFailure_;
};

}  // namespace reindex
