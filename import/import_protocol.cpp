#include "import/import_protocol.h"

#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"

namespace brvimp {

namespace {

// The byte length of the first `count` UTF-8 characters of `text` (all of it when shorter).
// A continuation byte never starts a character, so a cut never splits one.
std::size_t bytesOfCharacters(const std::string& text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < text.size() && n < count; ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::size_t characterCount(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::vector<std::string> readLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

ImportProtocol::ImportProtocol(std::filesystem::path workingDir)
    : workingDir_(std::move(workingDir)) {}

void ImportProtocol::setObserver(ProtocolObserver* observer) { observer_ = observer; }

std::filesystem::path ImportProtocol::logFile() const {
  return workingDir_ / (std::string(kLogName) + ".log");
}

std::filesystem::path ImportProtocol::historyFile() const {
  return workingDir_ / (std::string(kLogName) + ".$$$");
}

void ImportProtocol::ListBoxItemsAdd(const std::string& s) {
  lines_.push_back(s);
  if (observer_) observer_->lineAppended(s);
}

void ImportProtocol::ListBoxLastAdd(const std::string& s) {
  if (lines_.empty()) lines_.emplace_back();
  lines_.back() += s;
  if (observer_) observer_->lastLineExtended(lines_.back());
}

void ImportProtocol::loadLog() {
  std::error_code ec;
  if (!std::filesystem::exists(logFile(), ec)) return;
  lines_ = readLines(logFile());
  notifyReset();
}

void ImportProtocol::clear() {
  lines_.clear();
  notifyReset();
}

void ImportProtocol::pLogRunStart() {
  if (lines_.empty()) return;
  save(historyFile());
  lines_.clear();
  notifyReset();
}

void ImportProtocol::pLogRunEnd() {
  ListBoxItemsAdd(separatorLine());
  save(logFile());
  std::error_code ec;
  if (!std::filesystem::exists(historyFile(), ec)) return;
  for (std::string& line : readLines(historyFile())) lines_.push_back(std::move(line));
  std::filesystem::remove(historyFile(), ec);
  save(logFile());
  notifyReset();
}

void ImportProtocol::notifyReset() {
  if (observer_) observer_->linesReset(lines_);
}

bool ImportProtocol::save(const std::filesystem::path& file) const {
  std::string content;
  for (const std::string& line : lines_) content += line + "\r\n";
  return platform::replaceFileContent(file, content);
}

std::string separatorLine() { return std::string(100, '='); }

std::string fStrLengthLeft(const std::string& text, int len) {
  if (len <= 0) return {};
  std::string cut = text.substr(0, bytesOfCharacters(text, static_cast<std::size_t>(len)));
  const std::size_t have = characterCount(cut);
  cut.append(static_cast<std::size_t>(len) - have, ' ');
  return cut;
}

std::string fStrLengthRight(const std::string& text, int len) {
  if (len <= 0) return {};
  std::string cut = text.substr(0, bytesOfCharacters(text, static_cast<std::size_t>(len)));
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return std::string(static_cast<std::size_t>(len) - characterCount(cut), ' ') + cut;
}

std::string fIFTHENs(bool b, const std::string& s1, const std::string& s2) { return b ? s1 : s2; }

std::string recordCountColumn(long long count) {
  const std::string digits = std::to_string(count);
  return digits.size() > 5 ? std::string("*****") : fStrLengthRight(digits, 5);
}

LineStyle importLineStyle(const std::string& line) {
  if (line.find(" Chyba") != std::string::npos || line.find("Počet chýb") != std::string::npos)
    return LineStyle::BoldRed;
  if (line.find("SPOLOČNÉ") != std::string::npos || line.find("ORGANIZÁCIA") != std::string::npos ||
      line.find("ROK ") != std::string::npos)
    return LineStyle::Bold;
  return LineStyle::Regular;
}

}  // namespace brvimp
