// What the import run needs of its front end: the window, or the terminal of the unattended
// mode. Messages do not go through the view but through the dialog service
// (platform/ui/dialogs.h), which the front end chooses.
#pragma once

#include <string>

namespace brvimp {

class ImportView {
 public:
  virtual ~ImportView() = default;
  // The text shown in fDirImport (the DOS export directory) and in fDirExport (PathDat).
  virtual std::string dirImportText() const = 0;
  virtual std::string dirExportText() const = 0;
  // cbCommon: adds 2 to the gauge's maximum.
  virtual bool commonChecked() const = 0;
  // LabelPro and Gauge shown or hidden.
  virtual void showProgress(bool visible) = 0;
  // The gauge at position 0 with this maximum.
  virtual void gaugeReset(int maximum) = 0;
  // The gauge advanced by i (it stops at its maximum) and repainted.
  virtual void ProgressBarPlus(int i) = 0;
  // During a long copy: `records` of the DOS table `table` copied so far (status bar, or a
  // terminal line). Called every few thousand records, from the run's own thread.
  virtual void recordsCopied(const std::string& table, long long records) = 0;
  // The hourglass cursor on or off.
  virtual void setBusy(bool busy) = 0;
  // Lets the window repaint between steps (nothing for a terminal).
  virtual void processEvents() = 0;
};

}  // namespace brvimp
