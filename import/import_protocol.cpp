/*
 * Turns run records into protocol lines, keeps them in lines_ and writes them to the log. A record
 * added or updated in records_ comes back through recordAdded or recordUpdated, which format it
 * and tell the observer. pLogRunStart moves the earlier lines into history_ and pLogRunEnd puts
 * them back below the new ones before saving, so the two calls belong around a run. loadLog goes
 * the other way and derives each line's style from its text.
 */
#include "import/import_protocol.h"

#include <ctime>

#include "shared/run/log_file.h"
#include "shared/run/text_columns.h"

namespace brvimp {

ImportProtocol::ImportProtocol(std::filesystem::path workingDir)
    : workingDir_(std::move(workingDir)) {
  // records_ calls back into this object, so it is registered once the members exist and removed
  // before they are destroyed.
  records_.addObserver(this);
}

ImportProtocol::~ImportProtocol() { records_.removeObserver(this); }

void ImportProtocol::setObserver(ProtocolObserver* observer) { observer_ = observer; }

std::filesystem::path ImportProtocol::logFile() const {
  return workingDir_ / (std::string(kLogName) + ".log");
}

std::filesystem::path ImportProtocol::historyFile() const {
  return workingDir_ / (std::string(kLogName) + ".$$$");
}

std::vector<std::string> ImportProtocol::lines() const {
  std::vector<std::string> texts;
  texts.reserve(lines_.size());
  for (const ProtocolLine& line : lines_) texts.push_back(line.text);
  return texts;
}

void ImportProtocol::recordAdded(std::size_t index, const runmodel::RunRecord& record) {
  // This run's lines stand above the history, which the list holds only outside a run.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), importLine(record));
  if (!observer_) return;
  // Only a line at the very end can be reported as appended: index 3 of now 4 lines is, but with
  // history below it the observer gets the whole list again.
  if (index + 1 == lines_.size()) observer_->lineAppended(lines_[index]);
  else notifyReset();
}

void ImportProtocol::recordUpdated(std::size_t index, const runmodel::RunRecord& record) {
  lines_.at(index) = importLine(record);
  if (!observer_) return;
  if (index + 1 == lines_.size()) observer_->lastLineChanged(lines_[index]);
  else notifyReset();
}

void ImportProtocol::loadLog() {
  std::error_code ec;
  if (!std::filesystem::exists(logFile(), ec)) return;
  lines_.clear();
  for (std::string& text : runmodel::readLogLines(logFile())) {
    // The style is taken before the text is moved into the line.
    const LineStyle style = loggedLineStyle(text);
    lines_.push_back({std::move(text), style});
  }
  notifyReset();
}

void ImportProtocol::clear() {
  lines_.clear();
  history_.clear();
  records_.clear();
  notifyReset();
}

void ImportProtocol::pLogRunStart() {
  records_.clear();
  history_ = std::move(lines_);
  lines_.clear();
  if (history_.empty()) return;
  std::vector<std::string> texts;
  for (const ProtocolLine& line : history_) texts.push_back(line.text);
  // Only a copy for a run that never ends: the history itself stays in memory.
  std::string ignored;
  runmodel::writeLogLines(historyFile(), texts, ignored);
  notifyReset();
}

bool ImportProtocol::pLogRunEnd(std::string& error) {
  // The footer is added while lines_ holds this run alone, so that it closes the run's lines and
  // the history follows it.
  add(runmodel::textRecord(runmodel::RecordKind::Footer, ""));
  const bool merged = !history_.empty();
  lines_.insert(lines_.end(), history_.begin(), history_.end());
  history_.clear();
  const bool saved = runmodel::writeLogLines(logFile(), lines(), error);
  logWriteFailed_ = !saved;
  // The history copy is removed only once the log holds everything; after a failed write it stays
  // on disk with the earlier lines.
  if (saved) {
    std::error_code ec;
    std::filesystem::remove(historyFile(), ec);
  }
  if (merged) notifyReset();
  return saved;
}

void ImportProtocol::notifyReset() {
  if (observer_) observer_->linesReset(lines_);
}

ProtocolLine importLine(const runmodel::RunRecord& record) {
  return {runmodel::protocolLine(record, runmodel::ProtocolLayout::Import),
          runmodel::lineStyle(record)};
}

runmodel::RunRecord loggedRecord(const std::string& line) {
  // The length is counted in characters, not bytes, and a line too short to fill the heading
  // column stays a message even when it begins like a heading.
  const std::string head = runmodel::leftCharacters(line, runmodel::import_columns::kHeading);
  const bool heading =
      runmodel::characterCount(head) == runmodel::import_columns::kHeading &&
      (head.starts_with(kCommonHeading) || head.starts_with(kOrganizationHeading) ||
       head.starts_with(kYearHeading));
  return runmodel::textRecord(heading ? runmodel::RecordKind::Heading
                                      : runmodel::RecordKind::Message,
                              line, runmodel::loggedStatus(line, runmodel::ProtocolLayout::Import));
}

LineStyle loggedLineStyle(const std::string& line) {
  return runmodel::lineStyle(loggedRecord(line));
}

std::string fStrLengthLeft(const std::string& text, int len) {
  return runmodel::alignLeft(text, len);
}

std::string fStrLengthRight(const std::string& text, int len) {
  return runmodel::alignRight(text, len);
}

std::string runTitle(std::string_view what) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // With a four-digit year the text takes 33 bytes in UTF-8 and its terminator. A longer format
  // must still fit, as strftime leaves the array's content undefined when it does not.
  char text[64];
  std::strftime(text, sizeof text, " zo dňa %d.%m.%Y čas %H:%M:%S", &tm);
  return std::string(what) + text;
}

}  // namespace brvimp
