// The protocol of an import run: the ordered lines the window's list shows, their history in
// the log file "brvimp10.log", and the fixed-column text helpers the lines are built with.
//
// The protocol is the one store of the lines; the window's list and the terminal printer of
// the unattended mode observe it. A line is appended at the end or the last line is extended,
// never any other line changed. Lines are UTF-8; the log files hold one line per text line,
// ended by CR LF.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brvimp {

// Base name of the protocol files.
inline constexpr const char* kLogName = "brvimp10";

// Sees every change of the protocol, in order.
class ProtocolObserver {
 public:
  virtual ~ProtocolObserver() = default;
  // ListBoxItemsAdd: `line` was appended and is the new last line (select and show it).
  virtual void lineAppended(const std::string& line) = 0;
  // ListBoxLastAdd: the last line is now `line` (its whole new text).
  virtual void lastLineExtended(const std::string& line) = 0;
  // The whole list changed at once (the log loaded, the list emptied, the history merged).
  virtual void linesReset(const std::vector<std::string>& lines) = 0;
};

class ImportProtocol {
 public:
  // `workingDir`: where "brvimp10.log" and "brvimp10.$$$" lie (the process's working
  // directory in the programs).
  explicit ImportProtocol(std::filesystem::path workingDir);

  // At most one observer; nullptr removes it. The protocol does not own it.
  void setObserver(ProtocolObserver* observer);

  const std::vector<std::string>& lines() const { return lines_; }

  // Appends line `s`.
  void ListBoxItemsAdd(const std::string& s);
  // Appends `s` to the last line (a first line when the list is empty).
  void ListBoxLastAdd(const std::string& s);

  // FormCreate: the lines of "brvimp10.log", when it exists, become the list.
  void loadLog();
  // The delete command: the list becomes empty.
  void clear();

  // A run starts: the lines shown so far go to "brvimp10.$$$" (replacing it), the list
  // empties. Nothing happens when the list is empty.
  void pLogRunStart();
  // A run ends: the separator line, the list saved to "brvimp10.log", then the lines of
  // "brvimp10.$$$" (when it exists) appended below, the file deleted and the log saved again.
  void pLogRunEnd();

  std::filesystem::path logFile() const;      // workingDir/brvimp10.log
  std::filesystem::path historyFile() const;  // workingDir/brvimp10.$$$

 private:
  void notifyReset();
  bool save(const std::filesystem::path& file) const;

  std::filesystem::path workingDir_;
  std::vector<std::string> lines_;
  ProtocolObserver* observer_ = nullptr;
};

// The separator that ends every run: 100 "=".
std::string separatorLine();

// The first `len` characters (not bytes: the text is UTF-8) of `text`, padded on the right
// with spaces to exactly `len`.
std::string fStrLengthLeft(const std::string& text, int len);
// The first `len` characters of `text` without its trailing spaces, padded on the left with
// spaces to exactly `len` (right alignment).
std::string fStrLengthRight(const std::string& text, int len);
// s1 when b, otherwise s2.
std::string fIFTHENs(bool b, const std::string& s1, const std::string& s2);

// A record count in the five columns of a table transfer line: right-aligned; a count that
// needs more than five digits shows as "*****" rather than as its first five digits, which
// would read as another number (the exact count goes to the run's report).
std::string recordCountColumn(long long count);

// Which drawing a protocol line gets in the import window.
enum class LineStyle { Regular, Bold, BoldRed };
// BoldRed when the line contains " Chyba" or "Počet chýb"; else Bold when it contains
// "SPOLOČNÉ", "ORGANIZÁCIA" or "ROK "; else Regular. Exact, case included.
LineStyle importLineStyle(const std::string& line);

}  // namespace brvimp
