/*
 * Shows the progress of a run and carries the worker's calls to the UI thread. The first
 * activation, or a timer after the first show, leads to Reindexacia, which starts one worker per
 * window; the worker runs the reindex body and changes labels, gauge and protocol through blocking
 * hand-overs. Its close signal empties a hidden edit field, which queues accept and so ends the
 * dialog; until then Esc and close are refused. The UI thread must keep handling events while the
 * worker lives, or both threads would wait for each other.
 */
#include "reindex/ui/process_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/dialogs.h"
#include "reindex/protocol.h"
#include "reindex/run_state.h"

namespace reindex {

using platform::ui::MessageKind;
using platform::ui::showMessage;

namespace {

// A progress bar filled in navy with its percentage in the middle, white over the filled
// part and black over the rest, so that it reads at every position.
class PercentGauge : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), Qt::white);
    const int span = maximum() - minimum();
    // An empty range counts as nothing done, which avoids a division by zero.
    const double done = span > 0 ? double(value() - minimum()) / span : 0.0;
    // At 50 of 200 in a bar 373 pixels wide, done is 0.25 and the fill takes int(371 * 0.25) = 92
    // pixels.
    const QRect filled(1, 1, int((width() - 2) * done), height() - 2);
    p.fillRect(filled, QColor(0, 0, 128));
    p.setPen(Qt::gray);
    p.drawRect(frame);
    const QString percent = QString::number(int(done * 100)) + "%";
    // The same text is drawn twice in the same place, each time clipped to one part, so a digit on
    // the border changes colour in its middle.
    p.setClipRect(filled);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, percent);
    p.setClipRegion(QRegion(rect()).subtracted(filled));
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignCenter, percent);
  }
};

}  // namespace

// --- the worker

TVlakno::TVlakno(QObject* context, TfData& data, RunState& state)
    : context_(context), data_(data), state_(state) {}

// Runs the work on the thread of the context and holds the worker until it is done, so the lambdas
// can capture locals by reference. Called from the UI thread itself it would wait for ever. An
// exception must not pass through Qt's event loop, so it is kept here and thrown again on the
// worker's side.
void TVlakno::handOver(const std::function<void()>& work) {
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      context_,
      [&] {
        try {
          work();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void TVlakno::run() {
  ReindexRun body(data_, state_, *this);
  body.Execute();
}

void TVlakno::DoLabel(const std::string& caption, int errors) {
  vLabProcessCaption = caption;
  handOver([&] {
    vLabProcess->setText(QString::fromStdString(vLabProcessCaption));
    vLabProcess->repaint();
    // Red and bold are set at the first error only; later calls find the colour in place and
    // change just the number.
    if (errors > 0 && vLabErrors->palette().color(QPalette::WindowText) != Qt::red) {
      QPalette p = vLabErrors->palette();
      p.setColor(QPalette::WindowText, Qt::red);
      vLabErrors->setPalette(p);
      QFont f = vLabErrors->font();
      f.setBold(true);
      vLabErrors->setFont(f);
    }
    vLabErrors->setText(QString::fromStdString("Počet chýb: " + std::to_string(errors)));
    vLabErrors->repaint();
    auto* window = qobject_cast<TfProcess*>(context_);
    if (window && window->onLabel) window->onLabel(vLabProcessCaption);
  });
}

void TVlakno::SetGaugeMaximum(int maximum) {
  handOver([&] { vGauge->setMaximum(maximum); });
}

void TVlakno::DoGauge(int position) {
  vGaugeProgress = position;
  handOver([&] {
    // QProgressBar ignores a value beyond its maximum, so position 41 of 40 is shown as 40; the
    // hook still gets 41.
    vGauge->setValue(std::min(vGaugeProgress, vGauge->maximum()));
    vGauge->repaint();
    auto* window = qobject_cast<TfProcess*>(context_);
    if (window && window->onGauge) window->onGauge(vGaugeProgress);
  });
}

std::size_t TVlakno::AddRecord(const runmodel::RunRecord& record) {
  std::size_t index = 0;
  handOver([&] { index = vListBox->add(record); });
  return index;
}

void TVlakno::UpdateRecord(std::size_t index, const runmodel::RunRecord& record) {
  handOver([&] { vListBox->update(index, record); });
}

void TVlakno::ErrorMessage(const std::string& text) {
  // Goes through the window where there is one, so that the focus lost to the message is not taken
  // for the user leaving.
  handOver([&] {
    if (auto* window = qobject_cast<TfProcess*>(context_))
      window->showOwnMessage(MessageKind::Error, text);
    else
      showMessage(MessageKind::Error, text);
  });
}

void TVlakno::DoEditUkoncit2() {
  handOver([&] { vEditUkoncit2->setText(QString()); });
}

// --- the window

TfProcess::TfProcess(TfData& data, RunState& state, QWidget* parent)
    : QDialog(parent), data_(data), state_(state) {
  setObjectName("fProcess");
  // A tool window with minimize and maximize but no close box: it closes when the run ends.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowMinMaxButtonsHint);
  QFont font("Tahoma");
  font.setPointSize(8);
  setFont(font);
  setFixedSize(394, 89);

  Gauge = new PercentGauge(this);
  Gauge->setObjectName("Gauge");
  Gauge->setGeometry(10, 8, 373, 25);
  LabProcess = new QLabel("Proces ...", this);
  LabProcess->setObjectName("LabProcess");
  LabProcess->setGeometry(10, 38, 273, 16);
  LabErrors = new QLabel("Počet chýb:", this);
  LabErrors->setObjectName("LabErrors");
  LabErrors->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Wide enough for the bold count of a run with errors.
  LabErrors->setGeometry(283, 38, 100, 16);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setGeometry(0, 89 - 20, 394, 20);
  EditUkoncit2 = new QLineEdit("x", this);
  EditUkoncit2->setObjectName("EditUkoncit2");
  EditUkoncit2->hide();
  connect(EditUkoncit2, &QLineEdit::textChanged, this, [this] { EditUkoncit2Change(); });

  // FormCreate
  Gauge->setMaximum(0);
  Gauge->setValue(0);
  Gauge->setMinimum(0);
  Gauge->setRange(0, 1);  // a range of 0..0 shows a busy bar; the run sets the maximum
  Gauge->setValue(0);
}

// The worker uses the window's controls and state, so neither may go before its thread has ended.
TfProcess::~TfProcess() { waitForWorker(); }

void TfProcess::waitForWorker() {
  // A worker that has not given its close signal yet waits for this thread in a hand-over.
  while (worker_ && !worker_->wait(QDeadlineTimer(20)))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool TfProcess::closeSignalGiven() const { return EditUkoncit2->text().isEmpty(); }

void TfProcess::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  setWindowTitle("Borvana - Reindexácia súborov ...");  // FormShow
  // Where the platform activates no window (offscreen), the first show starts the run.
  QTimer::singleShot(0, this, [this] {
    if (!started_) FormActivate();
  });
}

void TfProcess::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (!isActiveWindow()) {
    if (started_ && !ownDialogOpen_) deactivatedByUser_ = true;
    return;
  }
  // Switching away and back during a run shows one message, as the exchange clears the flag first.
  // The message itself also deactivates the window, but ownDialogOpen_ keeps that from setting the
  // flag; otherwise closing one message would open the next.
  if (!started_ || std::exchange(deactivatedByUser_, false)) FormActivate();
}

void TfProcess::showOwnMessage(MessageKind kind, const std::string& text) {
  ownDialogOpen_ = true;
  try {
    showMessage(kind, text);
  } catch (...) {
    ownDialogOpen_ = false;
    throw;
  }
  ownDialogOpen_ = false;
}

void TfProcess::FormActivate() {
  StatusBar->showMessage("  Pracujem ! Čakajte na dokončenie procesu ...");
  StatusBar->repaint();
  Reindexacia();
}

void TfProcess::Reindexacia() {
  RunState& state = state_;
  // A run under way is answered with a message, an ended one with nothing, and only the first call
  // goes on to start a worker.
  if (state.xRunning) {
    showOwnMessage(MessageKind::Plain, "Operácia je spustená!");
    return;
  }
  if (started_) return;  // the run has ended; the window is closing
  started_ = true;
  // Set before the thread starts, so that the worker's clearing of the flag at its end cannot be
  // overwritten from here.
  state.xRunning = true;
  try {
    auto* worker = new TVlakno(this, data_, state_);
    worker->vEditUkoncit2 = findChild<QLineEdit*>("EditUkoncit2");
    worker->vLabProcess = findChild<QLabel*>("LabProcess");
    worker->vLabErrors = findChild<QLabel*>("LabErrors");
    worker->vGauge = findChild<QProgressBar*>("Gauge");
    worker->vListBox = state.xListBox;
    if (!worker->vEditUkoncit2 || !worker->vLabProcess || !worker->vLabErrors ||
        !worker->vGauge || !worker->vListBox) {
      delete worker;
      throw std::runtime_error("the progress window lacks a control of the worker");
    }
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker_ = worker;
    worker->start();
  } catch (const std::exception& e) {
    // No worker will take the closing steps, so they are taken here: the flag is cleared, one
    // error is noted for the main window and the close signal is given.
    state.xRunning = false;
    showMessage(MessageKind::Error, std::string("POZOR ! Chyba pri reinštalácii !!!\r\r") + e.what());
    state.xNeuspesne = 1;
    EditUkoncit2->setText(QString());
  }
}

void TfProcess::EditUkoncit2Change() {
  // During a run this is called inside a hand-over of the worker; queueing lets that return before
  // the dialog ends.
  if (closeSignalGiven()) QTimer::singleShot(0, this, [this] { accept(); });
}

void TfProcess::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (closeSignalGiven()) EditUkoncit2Change();
}

// Only the worker's close signal ends the window, since the worker's last hand-overs (the
// label "Koniec", the signal itself) come after it has cleared xRunning and need the window.
void TfProcess::closeEvent(QCloseEvent* event) {
  if (!closeSignalGiven()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Esc calls this directly and not closeEvent, so the condition is needed in both places.
void TfProcess::reject() {
  if (!closeSignalGiven()) return;  // Esc before the worker's close signal
  QDialog::reject();
}

}  // namespace reindex
