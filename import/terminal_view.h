// The import run's front end on a terminal (the unattended mode): protocol lines on an output
// stream as they are written, the records copied during a long copy on the error stream when
// it is a terminal, and the gauge kept as numbers.
#pragma once

#include <iosfwd>
#include <string>

#include "import/import_protocol.h"
#include "import/import_view.h"

namespace brvimp {

class TerminalView : public ImportView, public ProtocolObserver {
 public:
  // `lines` receives the protocol; `progress` the records copied, when `showProgress`.
  TerminalView(std::string dirImport, std::string dirExport, bool common, std::ostream& lines,
               std::ostream& progress, bool showProgress);

  // --- ImportView
  std::string dirImportText() const override { return dirImport_; }
  std::string dirExportText() const override { return dirExport_; }
  bool commonChecked() const override { return common_; }
  void showProgress(bool visible) override { progressVisible_ = visible; }
  void gaugeReset(int maximum) override;
  void ProgressBarPlus(int i) override;
  void recordsCopied(const std::string& table, long long records) override;
  void setBusy(bool) override {}
  void processEvents() override {}

  // --- ProtocolObserver: a line as it is appended, a completed line again whole; the
  // history the run merges at its end is not printed again.
  void lineAppended(const ProtocolLine& line) override;
  void lastLineChanged(const ProtocolLine& line) override;
  void linesReset(const std::vector<ProtocolLine>&) override {}

  int gaugePosition() const { return gaugePosition_; }
  int gaugeMaximum() const { return gaugeMaximum_; }

 private:
  void print(const std::string& line);
  void clearProgress();

  std::string dirImport_;
  std::string dirExport_;
  bool common_;
  std::ostream& lines_;
  std::ostream& progress_;
  bool showCopyProgress_;
  bool progressVisible_ = false;
  bool progressShown_ = false;
  int gaugePosition_ = 0;
  int gaugeMaximum_ = 0;
};

}  // namespace brvimp
