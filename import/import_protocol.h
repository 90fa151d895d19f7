// The protocol of an import run: this run's records (shared/run) shown as lines above the
// lines of earlier runs, and their history in the log file "brvimp10.log".
//
// The records are the one store of what the run did; the window's list, the terminal printer
// of the unattended mode, the report and the run's outcomes observe them. A line's text and
// its style come from its record; lines of earlier runs, read back from the log, carry only
// their text. The log file holds one line per text line, ended by CR LF.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shared/run/protocol_format.h"
#include "shared/run/run_protocol.h"

namespace brvimp {

// Base name of the protocol files.
inline constexpr const char* kLogName = "brvimp10";

using runmodel::LineStyle;
using runmodel::recordCountColumn;

// A line as shown: its text and how it is drawn.
struct ProtocolLine {
  std::string text;
  LineStyle style = LineStyle::Regular;
  bool operator==(const ProtocolLine&) const = default;
};

// Sees every change of the shown lines, in order.
class ProtocolObserver {
 public:
  virtual ~ProtocolObserver() = default;
  // `line` was appended and is the new last line (select and show it).
  virtual void lineAppended(const ProtocolLine& line) = 0;
  // The last line is now `line` (a record completed).
  virtual void lastLineChanged(const ProtocolLine& line) = 0;
  // The whole list changed at once (the log loaded, the list emptied, the history merged).
  virtual void linesReset(const std::vector<ProtocolLine>& lines) = 0;
};

class ImportProtocol : private runmodel::RecordObserver {
 public:
  // `workingDir`: where "brvimp10.log" and "brvimp10.$$$" lie (the process's working
  // directory in the programs).
  explicit ImportProtocol(std::filesystem::path workingDir);
  ~ImportProtocol() override;
  ImportProtocol(const ImportProtocol&) = delete;
  ImportProtocol& operator=(const ImportProtocol&) = delete;

  // At most one line observer; nullptr removes it. The protocol does not own it.
  void setObserver(ProtocolObserver* observer);
  // This run's records, for the observers of records (report, outcomes).
  runmodel::RunProtocol& records() { return records_; }
  const runmodel::RunProtocol& records() const { return records_; }

  // Adds a record of this run; returns its number.
  std::size_t add(runmodel::RunRecord record) { return records_.add(std::move(record)); }
  // Completes record number `index` with `status`.
  void complete(std::size_t index, runmodel::Status status) {
    records_.complete(index, std::move(status));
  }
  void update(std::size_t index, runmodel::RunRecord record) {
    records_.update(index, std::move(record));
  }

  // The lines shown: this run's, then those of earlier runs.
  const std::vector<ProtocolLine>& shownLines() const { return lines_; }
  std::vector<std::string> lines() const;

  // The lines of "brvimp10.log", when it exists, become the list.
  void loadLog();
  // The delete command: the list becomes empty.
  void clear();

  // A run starts: the lines shown so far are kept aside as the history (also in
  // "brvimp10.$$$", so a run that never ends leaves them on disk), the list empties.
  void pLogRunStart();
  // A run ends: the separator line, then this run's lines above the history saved to
  // "brvimp10.log" (replacing it whole). False when the log could not be written; `error`
  // then says why and the old log is left as it was.
  bool pLogRunEnd(std::string& error);

  // Whether the last pLogRunEnd could not write the log.
  bool logWriteFailed() const { return logWriteFailed_; }

  std::filesystem::path logFile() const;      // workingDir/brvimp10.log
  std::filesystem::path historyFile() const;  // workingDir/brvimp10.$$$

 private:
  void recordAdded(std::size_t index, const runmodel::RunRecord& record) override;
  void recordUpdated(std::size_t index, const runmodel::RunRecord& record) override;
  void notifyReset();

  std::filesystem::path workingDir_;
  runmodel::RunProtocol records_;
  std::vector<ProtocolLine> history_;
  std::vector<ProtocolLine> lines_;
  ProtocolObserver* observer_ = nullptr;
  bool logWriteFailed_ = false;
};

// A record's line as the import shows it.
ProtocolLine importLine(const runmodel::RunRecord& record);

// How the run's headings begin: the run writes them, and a log's line read back is a heading
// when it begins so.
inline constexpr std::string_view kCommonHeading = "SPOLOČNÉ SÚBORY :";
inline constexpr std::string_view kOrganizationHeading = "ORGANIZÁCIA ";
inline constexpr std::string_view kYearHeading = "  ROK ";

// A line read back from the log, which keeps no records, as the record it was written from as
// far as its columns tell: a heading when it reaches the status column and begins as a
// heading does, its status from column 90 (runmodel::loggedStatus). No name within a line
// can change either.
runmodel::RunRecord loggedRecord(const std::string& line);
// The style of such a line: its record's (runmodel::lineStyle).
LineStyle loggedLineStyle(const std::string& line);

// The first `len` characters of `text`, padded on the right to exactly `len`; and right
// aligned without its trailing spaces (the protocol's column helpers).
std::string fStrLengthLeft(const std::string& text, int len);
std::string fStrLengthRight(const std::string& text, int len);
// s1 when b, otherwise s2.
inline std::string fIFTHENs(bool b, const std::string& s1, const std::string& s2) {
  return b ? s1 : s2;
}
// The first line of a run: `what` with the local date and time ("IMPORT ÚDAJOV zo dňa
// 18.12.2026 čas 08:40:00").
std::string runTitle(std::string_view what);

// The separator that ends every run: 100 "=".
inline std::string separatorLine() { return runmodel::importSeparator(); }

}  // namespace brvimp
