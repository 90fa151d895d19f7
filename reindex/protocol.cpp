#include "reindex/protocol.h"

#include <algorithm>

#include "shared/run/log_file.h"
#include "shared/run/text_columns.h"

namespace reindex {

using runmodel::ProtocolLayout;
using runmodel::RunRecord;
using runmodel::StatusKind;

runmodel::RunRecord loggedRecord(const std::string& line) {
  using runmodel::RecordKind;
  using namespace runmodel::reindex_columns;
  const std::string text = runmodel::leftCharacters(line, kLineText);
  const std::string_view detail = std::string_view(line).substr(text.size());
  if (runmodel::characterCount(text) == kLineText && detail.starts_with(kErrorCountLabel))
    return runmodel::textRecord(RecordKind::Summary, line,
                                runmodel::Status::failed(std::string(detail)));
  // A year's heading is indented under its organization's.
  const std::size_t indent = std::min(text.find_first_not_of(' '), text.size());
  const bool heading = std::string_view(text).substr(indent).starts_with(kDictionaryHeading);
  return runmodel::textRecord(heading ? RecordKind::Heading : RecordKind::Message, line,
                              runmodel::loggedStatus(line, ProtocolLayout::Reindex));
}

ReindexProtocol::ReindexProtocol(std::filesystem::path logFile) : logFile_(std::move(logFile)) {
  protocol_.addObserver(this);
}

ReindexProtocol::~ReindexProtocol() { protocol_.removeObserver(this); }

std::size_t ReindexProtocol::add(RunRecord record) { return protocol_.add(std::move(record)); }

void ReindexProtocol::update(std::size_t index, RunRecord record) {
  protocol_.update(index, std::move(record));
}

void ReindexProtocol::recordAdded(std::size_t index, const RunRecord& record) {
  lines_.push_back(runmodel::protocolLine(record, ProtocolLayout::Reindex));
  settled_.push_back(false);
  if (display_) display_->lineAdded(lines_.back(), runmodel::lineStyle(record));
  settle(index, record);
  // A table's line begun is saved with its outcome, a moment later: one rewrite of the log per
  // table rather than two (each rewrite writes the whole log and waits for the disk twice).
  if (record.status.kind != StatusKind::Pending) saveLog();
}

void ReindexProtocol::recordUpdated(std::size_t index, const RunRecord& record) {
  lines_.at(index) = runmodel::protocolLine(record, ProtocolLayout::Reindex);
  if (display_) display_->lineChanged(index, lines_[index], runmodel::lineStyle(record));
  settle(index, record);
  saveLog();
}

// A record counts once it has its outcome: a failure is noted, a table goes to the report.
void ReindexProtocol::settle(std::size_t index, const RunRecord& record) {
  if (settled_.at(index) || record.status.kind == StatusKind::Pending) return;
  if (record.kind == runmodel::RecordKind::TableReindex && record.status.kind == StatusKind::None)
    return;
  settled_[index] = true;
  outcomes_.note(record);
  if (report_ && !report_->add(record) && reportFailure_.empty()) {
    reportFailure_ = report_->error();
    outcomes_.failure(reportFailure_);
  }
}

void ReindexProtocol::closeReport() {
  if (report_ && !report_->close() && reportFailure_.empty()) {
    reportFailure_ = report_->error();
    outcomes_.failure(reportFailure_);
  }
  report_ = nullptr;
}

void ReindexProtocol::saveLog() {
  std::string error;
  if (runmodel::writeLogLines(logFile_, lines_, error) || !logFailure_.empty()) return;
  logFailure_ = error;
  outcomes_.failure(error);
}

}  // namespace reindex
