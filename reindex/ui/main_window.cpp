/*
 * Takes the main window from its start-up checks to the outcome of a run. The constructor builds
 * the controls, runs the checks and loads the previous protocol; Start then checks again, makes a
 * new protocol, opens the progress window modally and writes footer and outcome after the worker
 * has ended. A hidden edit field carries the close signal: emptying it queues a close, and show
 * and paint queue it again while it stays empty. The protocol outlives Start and writes to the
 * list through a display adapter, so its lines and the list rows must begin together.
 */
#include "reindex/ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "reindex/run_state.h"
#include "reindex/ui/process_window.h"

namespace reindex {

namespace {

// A child widget fills its own background only with autoFillBackground set; without it the grey of
// the palette would not show.
QLabel* greyLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAutoFillBackground(true);
  QPalette p = label->palette();
  p.setColor(QPalette::Window, QColor(160, 160, 164));
  p.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(p);
  return label;
}

// The run's lines in the window's list, each drawn in its record's style.
class ListDisplay : public ProtocolDisplay {
 public:
  // Holds the list by reference: the display is a member of the window and goes before the child
  // widgets, which the base class deletes.
  explicit ListDisplay(platform::ui::ProtocolList& list) : list_(list) {}
  void lineAdded(const std::string& line, runmodel::LineStyle style) override {
    list_.appendLine(line, style);
  }
  void lineChanged(std::size_t index, const std::string& line,
                   runmodel::LineStyle style) override {
    // The protocol's index serves as the row, which holds because Start empties the list before a
    // new protocol writes to it.
    list_.replaceLine(static_cast<int>(index), line, style);
  }

 private:
  platform::ui::ProtocolList& list_;
};

// The previous run's protocol comes from the log, without its records: each line is drawn in
// the style of the record it reads back as.
platform::ui::LineStyle previousRunLineStyle(const std::string& line) {
  return runmodel::lineStyle(loggedRecord(line));
}

QListWidget* hiddenList(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->hide();
  return list;
}

}  // namespace

TfBrvnIndexMain::TfBrvnIndexMain(MainWindowOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName("fBrvnIndexMain");
  buildControls();

  // FormCreate
  FormHeight = height();
  // The size is kept after buildControls has fitted it to the font and before the window shrinks
  // to 1 x 1; restoreSize brings it back.
  FormWidth = width();
  resize(1, 1);
  startup_ = formCreateChecks(options_.inputs);
  StatusBar->showMessage(QString::fromStdString(startup_.statusText));
  setWindowTitle(QString::fromStdString(startup_.caption));
  LabVer->setText(QString::fromStdString(startup_.labVer));
  LabProt->setToolTip(QString::fromStdString(startup_.protocolHint));
  fComplet->setChecked(false);
  FileVersion = startup_.ownVersion;
  LabDirDatVer->setText(QString::fromStdString(startup_.datVer));
  if (!startup_.proceed) {
    giveCloseSignal();
    return;
  }
  if (!startup_.previousProtocol.empty()) ListBox->resetLines(startup_.previousProtocol);
}

TfBrvnIndexMain::~TfBrvnIndexMain() = default;

void TfBrvnIndexMain::buildControls() {
  QFont font("Tahoma");
  font.setPointSize(8);
  setFont(font);
  resize(509, 487);

  auto* top = new QWidget(this);
  top->setObjectName("PanelTop");
  top->setFixedHeight(73);
  auto* LabelVer = new QLabel("Cieľová databáza Borvana:", top);
  LabelVer->setGeometry(10, 8, 185, 16);
  LabVer = new QLabel(top);
  LabVer->setObjectName("LabVer");
  LabVer->setGeometry(200, 8, 300, 16);
  auto* LabelDirDatVer = new QLabel("Adresár určený na reindexáciu:", top);
  LabelDirDatVer->setGeometry(10, 26, 185, 16);
  LabDirDatVer = new QLabel(top);
  LabDirDatVer->setObjectName("LabDirDatVer");
  LabDirDatVer->setGeometry(200, 26, 300, 16);
  LabProt = greyLabel("  Protokol", top);
  LabProt->setObjectName("LabProt");
  LabProt->setGeometry(10, 50, 60, 21);
  fComplet = new QCheckBox("Previesť kompletnú reindexáciu ", top);
  fComplet->setObjectName("fComplet");
  fComplet->setLayoutDirection(Qt::RightToLeft);  // the text left of the box
  fComplet->setGeometry(290, 52, 209, 17);
  fComplet->setToolTip(
      "Pri kompletnej reindexácii sa všetky súbory reindexujú.\n\n"
      "Nekompletná reindexuje len súbory, na ktorých sú indexy porušené.");
  // A text in this field means that no close signal was given. The x is set before the connection
  // below, so it raises no change itself.
  EditUkoncit = new QLineEdit("x", top);
  EditUkoncit->setObjectName("EditUkoncit");
  EditUkoncit->hide();
  connect(EditUkoncit, &QLineEdit::textChanged, this, [this] { EditUkoncitChange(); });
  ListBoxIco = hiddenList("ListBoxIco", top);
  ListBoxRok = hiddenList("ListBoxRok", top);

  ListBox = new platform::ui::ProtocolList(previousRunLineStyle, this);
  ListBox->setObjectName("ListBox");
  // The designed width holds a protocol line of 66 characters in Courier New; a wider
  // fixed-pitch font in its place widens the window so that the status column stays seen.
  QFont bold = ListBox->font();
  bold.setBold(true);
  // With an M 7 pixels wide, a scroll bar of 16 and a frame of 1 this gives 462 + 16 + 2 + 12 =
  // 492; with the 20 pixels of side margins the window becomes 512 wide and not 509.
  const int lineWidth = QFontMetrics(bold).horizontalAdvance(QString(66, QChar('M'))) +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                        2 * ListBox->frameWidth() + 12;
  resize(std::max(509, 20 + lineWidth), 487);
  listDisplay_ = std::make_unique<ListDisplay>(*ListBox);

  auto* bottom = new QWidget(this);
  bottom->setObjectName("PanelBottom");
  bottom->setFixedHeight(73);
  bbStart = new QPushButton("Spustiť reindexáciu", bottom);
  bbStart->setObjectName("bbStart");
  bbKoniec = new QPushButton("Koniec", bottom);
  bbKoniec->setObjectName("bbKoniec");
  StatusBar = new QStatusBar(bottom);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(10, 12, 10, 0);
  buttons->addWidget(bbStart);
  buttons->addStretch();
  buttons->addWidget(bbKoniec);
  auto* bottomLayout = new QVBoxLayout(bottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->addLayout(buttons);
  bottomLayout->addStretch();
  bottomLayout->addWidget(StatusBar);
  connect(bbStart, &QPushButton::clicked, this, [this] { Start(); });
  connect(bbKoniec, &QPushButton::clicked, this, [this] { close(); });

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(10, 0, 10, 0);  // PanelLeft, PanelRight
  middle->addWidget(ListBox);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(top);
  layout->addLayout(middle, 1);
  layout->addWidget(bottom);
}

void TfBrvnIndexMain::createDataModule() {
  // Start calls this again for each run, so a module already made is kept.
  if (data_) return;
  data_ = makeDataModule();
  if (!data_) giveCloseSignal();  // the password settings were refused (message shown)
}

bool TfBrvnIndexMain::closeSignalGiven() const { return EditUkoncit->text().isEmpty(); }

// Clearing a field that is already empty raises no change, so a repeated signal queues nothing
// here; show and paint look at the text itself.
void TfBrvnIndexMain::giveCloseSignal() { EditUkoncit->setText(QString()); }

void TfBrvnIndexMain::EditUkoncitChange() {
  // The window may still be under construction or not shown: it closes from the event loop.
  if (closeSignalGiven()) QTimer::singleShot(0, this, [this] { close(); });
}

void TfBrvnIndexMain::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (closeSignalGiven()) EditUkoncitChange();
}

void TfBrvnIndexMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show comes from the window system, such as a restore after minimizing, and must
  // not start another automatic run.
  if (!event->spontaneous()) FormShow();
}

void TfBrvnIndexMain::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfBrvnIndexMain::restoreSize() {
  resize(FormWidth, FormHeight);
  repaint();
}

void TfBrvnIndexMain::FormShow() {
  if (closeSignalGiven()) {
    EditUkoncitChange();
    return;
  }
  if (options_.automatic)
    QTimer::singleShot(0, this, [this] { Start(); });  // still at 1 x 1
  else
    restoreSize();
}

void TfBrvnIndexMain::Start() {
  createDataModule();
  if (!data_) return;
  const bool automatic = options_.automatic;
  std::vector<std::string> ico, rok;
  // The pause is passed in as a function and sleeps on the UI thread, so the window does not react
  // while the check waits.
  const StartCheck check = startChecks(startup_.datVer, ico, rok, [](int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
  });
  ListBoxIco->clear();
  ListBoxRok->clear();
  for (const auto& line : ico) ListBoxIco->addItem(QString::fromStdString(line));
  for (const auto& line : rok) ListBoxRok->addItem(QString::fromStdString(line));
  // Left before the list and the protocol are replaced, so the previous run stays in view.
  if (check != StartCheck::Go) {
    if (automatic) giveCloseSignal();
    return;
  }
  if (ListBox->count() > 0) ListBox->resetLines(std::vector<std::string>{});
  protocol_ = std::make_unique<ReindexProtocol>();
  protocol_->setDisplay(listDisplay_.get());
  writeRunHeader(*protocol_, FileVersion, startup_.datVer);

  int errors = 0, rei = 0, opr = 0;
  {
    // The state is declared before the progress window, which works on it by reference, so it is
    // destroyed after the window.
    RunState state;
    state.xDatVer = startup_.datVer;
    state.xComplet = fComplet->isChecked();
    state.xListBox = protocol_.get();
    state.xListIco = ico;
    state.xListRok = rok;
    TfProcess process(*data_, state, this);
    process.setWindowModality(Qt::ApplicationModal);
    if (onProgressWindow)
      QTimer::singleShot(0, &process, [this, &process] { onProgressWindow(process); });
    process.exec();
    // exec returns on the close signal, which the worker gives before its thread ends; the counts
    // are read only once the thread is done.
    process.waitForWorker();
    errors = state.xNeuspesne;
    rei = state.xRei;
    opr = state.xOpr;
  }
  QApplication::processEvents();

  errors = StartKoniec(*protocol_, errors, fComplet->isChecked(), startup_.dat);
  reportFileFailures(*protocol_);
  // The recorded outcomes decide, not the count: a failure noted with a count of 0 is still
  // reported as 1 error, the larger of the two values.
  if (protocol_->outcomes().anyFailure()) {
    showOutcome(std::max(errors, 1), fComplet->isChecked(), rei, opr, true);
    if (automatic) restoreSize();
  } else {
    // The close is only queued, so showOutcome still runs before the window goes; its last
    // argument is false in automatic mode, and no message holds up the end.
    if (automatic) giveCloseSignal();
    showOutcome(0, fComplet->isChecked(), rei, opr, !automatic);
  }
}

}  // namespace reindex
