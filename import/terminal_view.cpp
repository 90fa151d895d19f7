/*
 * Writes protocol lines to one stream and a copy counter that overwrites itself to another.
 * progressShown_ ties them together: recordsCopied sets it, and print wipes the counter before
 * each line, so the two do not mix on a shared terminal.
 */
#include "import/terminal_view.h"

#include <algorithm>
#include <ostream>

#include "shared/run/text_columns.h"

namespace brvimp {

TerminalView::TerminalView(std::string dirImport, std::string dirExport, bool common,
                           std::ostream& lines, std::ostream& progress, bool showProgress)
    : dirImport_(std::move(dirImport)),
      dirExport_(std::move(dirExport)),
      common_(common),
      lines_(lines),
      progress_(progress),
      showCopyProgress_(showProgress) {}

void TerminalView::gaugeReset(int maximum) {
  gaugeMaximum_ = maximum;
  gaugePosition_ = 0;
}

// Stays within 0 and the maximum: at 8 of 10, a step of 5 gives 10. The maximum must not be
// negative, as std::clamp needs ordered bounds.
void TerminalView::ProgressBarPlus(int i) {
  gaugePosition_ = std::clamp(gaugePosition_ + i, 0, gaugeMaximum_);
}

void TerminalView::recordsCopied(const std::string& table, long long records) {
  if (!showCopyProgress_) return;
  progress_ << "\r  " << runmodel::printableLine(table) << ": " << records << " záz. ..." << std::flush;
  progressShown_ = true;
}

void TerminalView::clearProgress() {
  if (!progressShown_) return;
  progress_ << "\r\033[K" << std::flush;
  progressShown_ = false;
}

void TerminalView::print(const std::string& line) {
  clearProgress();
  lines_ << line << '\n' << std::flush;
}

void TerminalView::lineAppended(const ProtocolLine& line) { print(line.text); }

void TerminalView::lastLineChanged(const ProtocolLine& line) { print(line.text); }

}  // namespace brvimp
