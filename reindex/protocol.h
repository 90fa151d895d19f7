// The protocol of a reindex run: lines of a kind and three columns, shown in the main
// window's list and rewritten to the log file "brvidx10.log" in the working directory with
// every line, so that the file always matches the list.
//
// Table lines (kind "T") have a 26-character first and a 35-character second column; all
// other lines (the program writes "D") 48 and 13. The third column is taken whole. A new
// line whose second and third columns are empty is the first column alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/protocol_list.h"

namespace reindex {

inline constexpr std::string_view kLogFile = "brvidx10.log";

// The list that holds the protocol: the main window's list, or lines in memory.
class ProtocolLines {
 public:
  virtual ~ProtocolLines() = default;
  virtual int count() const = 0;
  virtual void append(const std::string& line) = 0;
  virtual void replaceLast(const std::string& line) = 0;
  virtual std::vector<std::string> lines() const = 0;
};

// The text cut to `width` characters, then filled with blanks to exactly `width`.
std::string fPadText(std::string_view text, int width);

// Builds the line of `kind` from the columns, appends it (`newLine`, or an empty list) or
// replaces the last line with it, then saves the whole list to `logFile`. A failure to save
// throws std::runtime_error naming the file.
void pProtokol(ProtocolLines& list, std::string_view kind, std::string_view column1,
               std::string_view column2, std::string_view column3, bool newLine,
               const std::filesystem::path& logFile = std::string(kLogFile));

// The log file: one line each, CR LF after every line, UTF-8 without byte-order mark.
void saveProtocolLog(const std::vector<std::string>& lines, const std::filesystem::path& file);
std::vector<std::string> loadProtocolLog(const std::filesystem::path& file);

// Bold red for error lines (" Chyba ", "Počet chýb"), bold for the dictionary lines
// ("Databáza ", "ROK-"), regular otherwise; tested in that order, case included.
platform::ui::LineStyle protocolLineStyle(const std::string& line);

// Lines kept in memory.
class MemoryProtocol : public ProtocolLines {
 public:
  int count() const override { return static_cast<int>(lines_.size()); }
  void append(const std::string& line) override { lines_.push_back(line); }
  void replaceLast(const std::string& line) override { lines_.back() = line; }
  std::vector<std::string> lines() const override { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// The main window's list.
class WidgetProtocol : public ProtocolLines {
 public:
  explicit WidgetProtocol(platform::ui::ProtocolList& list) : list_(list) {}
  int count() const override { return list_.count(); }
  void append(const std::string& line) override { list_.appendLine(line); }
  void replaceLast(const std::string& line) override;
  std::vector<std::string> lines() const override { return list_.lines(); }

 private:
  platform::ui::ProtocolList& list_;
};

}  // namespace reindex
