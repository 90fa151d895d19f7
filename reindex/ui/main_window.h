// The main window of the reindex program: start-up discovery and checks, the protocol of the
// last run, and the start of a run with its header, footer and outcome.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/protocol_list.h"
#include "reindex/data_module.h"
#include "reindex/program.h"
#include "reindex/protocol.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace reindex {

class TfProcess;

struct MainWindowOptions {
  StartupInputs inputs;
  bool automatic = false;  // a non-empty first argument: run at once, end after success
};

class TfBrvnIndexMain : public QWidget {
  Q_OBJECT

 public:
  // FormCreate runs here: the window stays at 1 x 1 pixel until it is shown, and a failed
  // check gives the close signal.
  explicit TfBrvnIndexMain(MainWindowOptions options, QWidget* parent = nullptr);
  ~TfBrvnIndexMain() override;

  // The data module, created by the program entry after the window.
  void createDataModule();

  // One run (the button, or at once in automatic mode).
  void Start();

  // The close signal has been given (the text of EditUkoncit is empty).
  bool closeSignalGiven() const;
  // The protocol of the last run (null before the first).
  const ReindexProtocol* lastProtocol() const { return protocol_.get(); }

  // For tests and screenshots: called with the progress window once it is shown.
  std::function<void(TfProcess&)> onProgressWindow;

  platform::ui::ProtocolList& protocolList() { return *ListBox; }
  QCheckBox& completeCheckBox() { return *fComplet; }
  const Startup& startup() const { return startup_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildControls();
  void FormShow();
  void EditUkoncitChange();
  void giveCloseSignal();
  void restoreSize();

  MainWindowOptions options_;
  Startup startup_;
  std::unique_ptr<TfData> data_;
  // The protocol of the run under way or last run, shown in ListBox.
  std::unique_ptr<ReindexProtocol> protocol_;
  std::unique_ptr<ProtocolDisplay> listDisplay_;
  int FormHeight = 487;
  int FormWidth = 509;
  std::string FileVersion;

  QLabel* LabVer;
  QLabel* LabDirDatVer;
  QLabel* LabProt;
  QCheckBox* fComplet;
  QLineEdit* EditUkoncit;
  QListWidget* ListBoxIco;
  QListWidget* ListBoxRok;
  platform::ui::ProtocolList* ListBox;
  QPushButton* bbStart;
  QPushButton* bbKoniec;
  QStatusBar* StatusBar;
};

}  // namespace reindex
