// The progress window of a run and the worker thread that does the run.
//
// The window starts the worker when it is first activated; the worker runs the engine on its
// own thread and hands every change of the window, every protocol line and every dialog to
// the user-interface thread, waiting until it is done. The worker gives the window's close
// signal as its last hand-over, which ends the window's modal showing.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QThread>

#include <exception>
#include <functional>
#include <string>

#include "platform/ui/dialogs.h"
#include "reindex/data_module.h"
#include "reindex/protocol.h"
#include "reindex/reindex_run.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QStatusBar;

namespace reindex {

class TVlakno : public QThread, private RunView {
  Q_OBJECT

 public:
  // `context` lives on the user-interface thread; every hand-over runs there.
  TVlakno(QObject* context, TfData& data, RunState& state);

  QLineEdit* vEditUkoncit2 = nullptr;
  QLabel* vLabProcess = nullptr;
  std::string vLabProcessCaption;
  QLabel* vLabErrors = nullptr;
  QProgressBar* vGauge = nullptr;
  int vGaugeProgress = 0;
  ReindexProtocol* vListBox = nullptr;

 protected:
  void run() override;  // Execute

 private:
  // RunView: each one runs on the user-interface thread while this thread waits.
  void DoLabel(const std::string& caption, int errors) override;
  void SetGaugeMaximum(int maximum) override;
  void DoGauge(int position) override;
  std::size_t AddRecord(const runmodel::RunRecord& record) override;
  void UpdateRecord(std::size_t index, const runmodel::RunRecord& record) override;
  void ErrorMessage(const std::string& text) override;
  void DoEditUkoncit2() override;

  void handOver(const std::function<void()>& work);

  QObject* context_;
  TfData& data_;
  RunState& state_;
};

class TfProcess : public QDialog {
  Q_OBJECT

 public:
  // The run's state is the caller's, with its parameters set; the window and its worker
  // write the counters into it.
  TfProcess(TfData& data, RunState& state, QWidget* parent = nullptr);
  ~TfProcess() override;

  // Starts the worker, or, while one runs, only says so ("Operácia je spustená!").
  void Reindexacia();
  // Waits until the worker thread has ended, serving the hand-overs it still makes.
  void waitForWorker();
  // The worker's close signal has been given: only now may the window close.
  bool closeSignalGiven() const;
  const RunState& state() const { return state_; }

  // For tests and screenshots: the worker (null before the start).
  TVlakno* worker() const { return worker_; }
  // Called on the user-interface thread whenever the worker moves the progress bar, while
  // it waits (tests act and take pictures mid-run here).
  std::function<void(int position)> onGauge;
  // The same whenever the worker sets the activity label.
  std::function<void(const std::string& caption)> onLabel;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void reject() override;

 private:
  friend class TVlakno;
  void FormActivate();
  void EditUkoncit2Change();
  void showOwnMessage(platform::ui::MessageKind kind, const std::string& text);

  TfData& data_;
  RunState& state_;
  QProgressBar* Gauge;
  QLabel* LabProcess;
  QLabel* LabErrors;
  QStatusBar* StatusBar;
  QLineEdit* EditUkoncit2;
  QPointer<TVlakno> worker_;
  bool started_ = false;
  // While the window's own dialogs are open (the run's errors, "Operácia je spustená!") its
  // deactivation is theirs; only a deactivation by the user makes the next activation one
  // that says the run is on.
  bool ownDialogOpen_ = false;
  bool deactivatedByUser_ = false;
};

}  // namespace reindex
