/*
 * Builds the import window and drives its two operations, the import and the export check. The
 * constructor creates the controls, attaches the window to protocol_ and loads the log; the first
 * show then finds the installation and sets paths_ and data_, without which no import starts. The
 * import button starts Timer, whose timeout calls Import; ImportRun uses the window as its view,
 * and the lines of protocol_ reach ListBox through the observer methods. CheckExport fills the
 * same list from records of its own. Both use busy_, which governs the wait cursor and keeps a
 * check from starting during a run.
 */
#include "import/ui/import_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <exception>

#include "import/delete_data.h"
#include "import/export_code_page.h"
#include "import/import_run.h"
#include "import/scratch_check.h"
#include "platform/named_mutex.h"
#include "platform/executable.h"
#include "platform/ui/dialogs.h"
#include "platform/version_block.h"
#include "shared/installation_directory.h"

namespace brvimp {
namespace {

namespace fs = std::filesystem;
using platform::ui::MessageKind;
using platform::ui::showMessage;

// The form's design sizes in pixels.
constexpr int kClientWidth = 731;
constexpr int kClientHeight = 544;
// The smallest outer size is 650 x 580; the window's frame (borders and caption, about 16 x
// 39 on the desktop the form was designed on) is not part of the widget's own size.
constexpr int kMinimumClientWidth = 650 - 16;
// This gives 541, only three pixels below the design height of 544, so the window can shrink in
// width but hardly in height.
constexpr int kMinimumClientHeight = 580 - 39;
// The top and bottom panels keep their heights and the list takes the rest: 544 - 153 - 75 = 316
// pixels at the design size.
constexpr int kTopPanelHeight = 153;
constexpr int kBottomPanelHeight = 75;
constexpr int kSidePanelWidth = 15;
constexpr int kStatusBarHeight = 20;

const QColor kLabelGrey(160, 160, 164);

QString qt(const std::string& text) { return QString::fromStdString(text); }

QFrame* makePanel(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setFrameShape(QFrame::NoFrame);
  return panel;
}

// The caption labels: black text on medium grey, centred vertically, fixed size.
QLabel* makeCaption(QWidget* parent, const char* text, const QRect& geometry) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setGeometry(geometry);
  label->setFixedSize(geometry.size());
  // A label does not fill its background by itself; without this the grey set below would not
  // show.
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, kLabelGrey);
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

// The check's records as the list shows the import's: each record one line, drawn as its
// status says, kept up to date as the record completes. The list holds the check's lines only.
class CheckLines : public runmodel::RecordObserver {
 public:
  // Keeps a reference only, so the list must outlive this object.
  explicit CheckLines(platform::ui::ProtocolList& list) : list_(list) {}
  void recordAdded(std::size_t, const runmodel::RunRecord& record) override {
    // Records are only ever appended, so each is the list's next row.
    const ProtocolLine line = importLine(record);
    list_.appendLine(line.text, line.style);
    // CheckExport does not return to the event loop until the check is over, so the new line is
    // painted from here; clicks and keys are held back meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void recordUpdated(std::size_t index, const runmodel::RunRecord& record) override {
    const ProtocolLine line = importLine(record);
    // The record's index serves as the row, which holds because CheckExport empties the list
    // before the first record.
    list_.replaceLine(static_cast<int>(index), line.text, line.style);
  }

 private:
  platform::ui::ProtocolList& list_;
};

// The buttons disabled for as long as it lives, then as they were (one the start-up disabled
// stays so).
class ButtonsDisabled {
 public:
  // Name each button once: a second entry would remember the state "disabled" just set here, and
  // the destructor would leave the button so.
  explicit ButtonsDisabled(std::initializer_list<QPushButton*> buttons) {
    for (QPushButton* button : buttons) {
      before_.emplace_back(button, button->isEnabled());
      button->setEnabled(false);
    }
  }
  ~ButtonsDisabled() {
    for (const auto& [button, enabled] : before_) button->setEnabled(enabled);
  }
  // A copy would restore the buttons at its own end, perhaps while the original should still keep
  // them disabled.
  ButtonsDisabled(const ButtonsDisabled&) = delete;
  ButtonsDisabled& operator=(const ButtonsDisabled&) = delete;

 private:
  std::vector<std::pair<QPushButton*, bool>> before_;
};

// What the import of the export would come to, as the window says it.
std::pair<MessageKind, std::string> checkVerdict(const runmodel::RunOutcomes& outcomes) {
  const std::string done = "Kontrola exportu ukončená !\r\r";
  // Refusal is tested before failures, so an outcome with both is reported as an import that could
  // not run at all.
  if (outcomes.refused())
    return {MessageKind::Warning, done + "POZOR ! Import údajov by nebolo možné previesť !\r" +
                                      outcomes.refusal()};
  if (outcomes.anyFailure())
    return {MessageKind::Warning,
            done + "POZOR ! Import údajov by skončil s chybami (" +
                std::to_string(outcomes.failures().size()) + ") ! Chyby sú v protokole."};
  return {MessageKind::Information, done + "Import údajov by prebehol bez chýb."};
}

}  // namespace

ImportWindowEnvironment defaultImportWindowEnvironment() {
  std::error_code ec;
  // With an error code current_path does not throw; on failure it returns an empty path, which is
  // passed on as the working directory.
  fs::path workingDir = fs::current_path(ec);
  return {platform::currentExecutablePath(), platform::DriveMap(), workingDir,
          platform::Trash::Settings{}, std::nullopt};
}

QFont importWindowFont() {
  // The form's sizes are made for Tahoma's narrow letters: where it is missing, a condensed
  // sans-serif keeps the captions of the fixed-size labels and panels within them.
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                    QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial")});
  font.setPointSize(8);
  // Counts only when none of the families above is installed; Qt then looks for some other
  // sans-serif.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// The parameter is moved from, so protocol_ must read the directory from environment_, which is
// declared, and therefore initialised, before it.
TfBrvnReinMain::TfBrvnReinMain(ImportWindowEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), protocol_(environment_.workingDir) {
  // The order matters: the observer methods write into ListBox, so the controls come first, and
  // FormCreate loads the log, so the observer must be attached before it for the old lines to
  // appear.
  createControls();
  protocol_.setObserver(this);
  FormCreate();
}

TfBrvnReinMain::~TfBrvnReinMain() {
  // protocol_ is destroyed only after this body, so it is detached first and can no longer call a
  // window that is being taken down.
  protocol_.setObserver(nullptr);
  // The override cursor belongs to the application, not the window, and would outlast it; when the
  // window is not busy this does nothing.
  setBusy(false);
}

void TfBrvnReinMain::createControls() {
  setWindowTitle(QString::fromUtf8("Borvana - Import údajov"));
  setFont(importWindowFont());
  // The control pointers are not set yet, though FormResize uses them. That works because Qt holds
  // back the resize event of a window that has not been shown.
  resize(kClientWidth, kClientHeight);
  setMinimumSize(kMinimumClientWidth, kMinimumClientHeight);

  // Every control gets a parent here or from the call that makes it, so Qt deletes them with the
  // window and the member pointers own nothing.
  Panel4 = makePanel(this);
  LabelImp = makeCaption(Panel4, "  Vstupný adresár DOS", {15, 15, 116, 21});
  fDirImport = new QComboBox(Panel4);
  fDirImport->setGeometry(15, 37, 300, 21);
  LabelExp = makeCaption(Panel4, "  Výstupný adresár WIN", {15, 73, 120, 21});
  fDirExport = new QComboBox(Panel4);
  fDirExport->setGeometry(15, 95, 300, 21);
  // Display only: DirImportExportRead puts PathDat in it, and the user cannot choose another.
  fDirExport->setEnabled(false);
  LabelPro = makeCaption(Panel4, "  Priebeh importu", {430, 15, 89, 21});
  Gauge = new QProgressBar(Panel4);
  Gauge->setGeometry(430, 37, 286, 21);
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  Gauge->setTextVisible(true);
  Gauge->setFormat(QStringLiteral("%p%"));
  Gauge->setAlignment(Qt::AlignCenter);
  Gauge->setStyleSheet(QStringLiteral(
      "QProgressBar { border: 1px solid rgb(128, 128, 128); background: white; color: black;"
      " text-align: center; }"
      "QProgressBar::chunk { background-color: rgb(192, 220, 192); }"));
  cbCommon = new QCheckBox(QString::fromUtf8("Prevod spoločných súborov"), Panel4);
  cbCommon->setGeometry(563, 97, 153, 17);
  cbCommon->setLayoutDirection(Qt::RightToLeft);  // the caption on the left of the box
  cbCommon->setChecked(true);
  // Hidden, but its state still counts: DirImportExportRead sets it and commonChecked hands it to
  // the run.
  cbCommon->setVisible(false);
  Label2 = makeCaption(Panel4, "  Protokol", {15, 131, 51, 21});

  Panel1 = makePanel(this);
  Panel2 = makePanel(this);
  ListBox = new platform::ui::ProtocolList(loggedLineStyle, this);

  Panel3 = makePanel(this);
  bbImport = new QPushButton(QString::fromUtf8("&Import údajov"), Panel3);
  bbImport->setGeometry(15, 15, 98, 25);
  // In the free space right of bbImport; "&Koniec" has the K, "&Vymazať údaje ..." the V.
  bbKontrola = new QPushButton(QString::fromUtf8("Kontrola &exportu"), Panel3);
  bbKontrola->setGeometry(121, 15, 98, 25);
  bbKoniec = new QPushButton(QString::fromUtf8("&Koniec"), Panel3);
  bbKoniec->setGeometry(651, 15, 65, 25);
  StatusBar = new QStatusBar(Panel3);
  StatusBar->setSizeGripEnabled(false);
  StatusPanel0 = new QLabel(StatusBar);
  StatusPanel0->setFixedWidth(350);
  StatusPanel1 = new QLabel(StatusBar);
  StatusPanel1->setFixedWidth(200);
  StatusBar->addWidget(StatusPanel0);
  StatusBar->addWidget(StatusPanel1);

  Timer = new QTimer(this);
  Timer->setInterval(1000);
  PopupMenu = new QMenu(this);
  VymazatUdaje = PopupMenu->addAction(QString::fromUtf8("&Vymazať údaje ..."));

  connect(bbImport, &QPushButton::clicked, this, [this] { bbImportClick(); });
  connect(bbKontrola, &QPushButton::clicked, this, [this] { CheckExport(); });
  connect(bbKoniec, &QPushButton::clicked, this, [this] { bbKoniecClick(); });
  connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
  connect(VymazatUdaje, &QAction::triggered, this, [this] { VymazatUdajeClick(); });
  // The panels and the list have had no geometry so far; this first layout gives them theirs
  // before the window is shown.
  FormResize();
}

void TfBrvnReinMain::FormCreate() {
  startFlag_ = true;
  LabelPro->setVisible(false);
  Gauge->setVisible(false);
  pVerzia();
  fDirImport->setToolTip(QString::fromUtf8(
      "Vyberte adresár, odkiaľ sa majú prijať súbory ...\nPovolené adresáre:\n"
      "\\VSQ\\UX13E\\UX11W1\\EXPORT"));
  fDirExport->setToolTip(QString::fromUtf8("Adresár, kde sa prijímajú súbory ..."));
  cbCommon->setToolTip(QString::fromUtf8(
      "V prípade, že súbory prijímate z viacerých adresárov (napr. UX a VSQ),\n"
      "voľbu zaškrtnite len pri poslednom importe !"));
  protocol_.loadLog();
}

void TfBrvnReinMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_ || event->spontaneous()) return;  // a window restored from an icon
  // Set before FormShow, which may put up message boxes: a show event arriving meanwhile must not
  // start it a second time.
  shown_ = true;
  FormShow();
}

void TfBrvnReinMain::FormShow() {
  if (const QScreen* desktop = screen())
    move(desktop->availableGeometry().center() - rect().center());

  const shared::InstallationDirectory installation =
      shared::findInstallationDirectory(environment_.programPath, environment_.installDir);
  // An installation that was not found is put into the same result type as paths that could not be
  // established, so one test handles both failures, each with its own message.
  const PathsResult established =
      installation.directory.empty()
          ? PathsResult{std::nullopt, installation.problem}
          : establishPaths(withSeparator(installation.directory));
  if (!established.paths) {
    showMessage(MessageKind::Error, established.errorMessage);
    // paths_ and data_ stay empty, so Import, CheckExport and VymazatUdajeClick return at once
    // should they be called before the queued close.
    startFlag_ = false;
    // Closed once showing is over, which ends the program.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  paths_ = *established.paths;
  // FileVersion and FileDescription were filled by pVerzia in the constructor. reporter_ is made
  // before data_, which is given a reference to it, and by the order of declaration it is also
  // destroyed after it.
  reporter_ = std::make_unique<ErrorReporter>(paths_->PathRoot, FileVersion, FileDescription);
  data_ = std::make_unique<TfData>(*reporter_, environment_.workingDir);
  data_->PathDat = paths_->PathDat;
  data_->PathWin = paths_->PathWin;
  // Sends the data module's busy calls to the same flag as the run's, so the two cannot set the
  // wait cursor twice.
  data_->setBusy = [this](bool busy) { setBusy(busy); };
  DirImportExportRead();
}

void TfBrvnReinMain::DirImportExportRead() {
  const QString remembered = fDirImport->currentText();
  fDirImport->clear();
  for (const std::string& directory : findExportDirectories(environment_.drives))
    fDirImport->addItem(qt(directory));
  // A remembered directory that is no longer found gives index -1, which clears the selection; the
  // branch for a filled list then takes the first entry.
  if (!remembered.isEmpty()) fDirImport->setCurrentIndex(fDirImport->findText(remembered));

  if (fDirImport->count() == 0) {
    showMessage(MessageKind::Warning, noExportDirectoryMessage());
    fDirImport->setEnabled(false);
    bbImport->setEnabled(false);
    bbKontrola->setEnabled(false);
    cbCommon->setEnabled(false);
  } else {
    if (fDirImport->currentIndex() < 0) fDirImport->setCurrentIndex(0);
    // One directory found checks the box, two or more clear it: with several sources the common
    // files belong to the last import only, as the box's tooltip says.
    cbCommon->setChecked(fDirImport->count() == 1);
  }

  fDirExport->clear();
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as missing instead of throwing.
  if (paths_ && fs::is_directory(paths_->PathDat, ec)) {
    fDirExport->addItem(qt(paths_->PathDat));
    fDirExport->setCurrentIndex(0);
  } else {
    showMessage(MessageKind::Warning, dataDirectoryMissingMessage(paths_ ? paths_->PathDat : ""));
    // Either missing directory is enough to disable both buttons; if both are missing, both
    // messages appear.
    bbImport->setEnabled(false);
    bbKontrola->setEnabled(false);
  }
}

void TfBrvnReinMain::pVerzia() {
  // The result code is not examined: what could not be read stays empty.
  const platform::VersionStrings version = platform::readVersionStrings(
      environment_.programPath, platform::kSlovakVersionTable,
      {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright"});
  // The values stand in the order of the names requested above, so the list and these indexes must
  // be changed together.
  const std::string& CompanyName = version.values[0];
  FileDescription = version.values[1];
  FileVersion = version.values[2];
  const std::string& InternalName = version.values[3];
  const std::string& LegalCopyright = version.values[4];
  StatusPanel0->setText(qt("  " + InternalName + " v" + FileVersion + " zo dňa " + FileDescription));
  StatusPanel1->setText(qt("  Copyright " + LegalCopyright + ", " + CompanyName));
  StatusBar->repaint();
}

void TfBrvnReinMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TfBrvnReinMain::FormResize() {
  const int w = width();
  const int h = height();
  // Limited to 0, since a window lower than the two panels, 228 pixels, would give the middle a
  // negative height.
  const int middle = std::max(0, h - kTopPanelHeight - kBottomPanelHeight);
  Panel4->setGeometry(0, 0, w, kTopPanelHeight);
  Panel1->setGeometry(0, kTopPanelHeight, kSidePanelWidth, middle);
  Panel2->setGeometry(w - kSidePanelWidth, kTopPanelHeight, kSidePanelWidth, middle);
  ListBox->setGeometry(kSidePanelWidth, kTopPanelHeight, std::max(0, w - 2 * kSidePanelWidth),
                       middle);
  Panel3->setGeometry(0, h - kBottomPanelHeight, w, kBottomPanelHeight);
  StatusBar->setGeometry(0, kBottomPanelHeight - kStatusBarHeight, w, kStatusBarHeight);

  // Flush with the right edge of the protocol list.
  const int right = ListBox->x() + ListBox->width();
  // At the design width of 731 the list runs from 15 to 716, so bbKoniec lands at 651, Gauge at
  // 430 and cbCommon at 563, the places createControls gave them. The list's coordinates can be
  // used inside Panel3 and Panel4 because both start at x = 0.
  bbKoniec->move(right - bbKoniec->width(), bbKoniec->y());
  Gauge->move(right - Gauge->width(), Gauge->y());
  cbCommon->move(right - cbCommon->width(), cbCommon->y());
  // Must follow the move of Gauge, whose new left edge it takes over.
  LabelPro->move(Gauge->x(), LabelPro->y());
}

void TfBrvnReinMain::contextMenuEvent(QContextMenuEvent* event) {
  // popup returns at once; a choice arrives later through the action's triggered signal.
  PopupMenu->popup(event->globalPos());
}

// Starting a running timer begins its second anew, so a double click still leads to one run.
void TfBrvnReinMain::bbImportClick() { Timer->start(); }

void TfBrvnReinMain::TimerTimer() {
  // The timer repeats, so it is stopped before Import: the run processes events, and a further
  // timeout among them would call Import again.
  Timer->stop();
  Import();
}

void TfBrvnReinMain::bbKoniecClick() { close(); }

void TfBrvnReinMain::Import() {
  // Both are set by FormShow, and only when the paths could be established.
  if (!data_ || !paths_) return;
  // One import per installation, also against a run of another login of the machine.
  std::error_code lockEc;
  // A local of the whole function, so the lock is kept through the code page check, the run and
  // its error message.
  const auto dataLock = platform::NamedMutex::tryAcquire(kDataLockName, lockEc, paths_->PathDat);
  if (!dataLock) {
    // Only a real error means that the lock could not be made; "try again", or no error at all,
    // means that another import holds it, which is a warning.
    if (lockEc && lockEc != std::errc::resource_unavailable_try_again)
      showMessage(MessageKind::Error, "POZOR ! Zámok importu v adresári " + paths_->PathDat +
                                          " nie je možné vytvoriť: " + lockEc.message());
    else
      showMessage(MessageKind::Warning, "POZOR ! Import údajov nie je možné previesť !\r\r"
                                        "Import do adresára " + paths_->PathDat +
                                            " práve prebieha !");
    return;
  }
  // Read at each run, so that a change of brvn.ini needs no restart.
  const CodePageSetting codePage = exportCodePage(paths_->PathRoot);
  if (!codePage.codePage) {
    showMessage(MessageKind::Error, codePage.error);
    return;
  }
  RunOptions options;
  options.exportCodePage = *codePage.codePage;
  ImportRun run(protocol_, *this, *data_, *paths_, options);
  try {
    run.Import();
  } catch (const std::exception& e) {
    // The run reports its own failures; whatever still escapes it is shown, not a crash.
    showProgress(false);
    // An exception may leave the run's busy state set; the wait cursor would then stay, and
    // CheckExport, which tests busy_, would do nothing from then on.
    setBusy(false);
    showMessage(MessageKind::Error, e.what());
  }
  // Reached after a failed run too. A temporary message hides the two version panels, and they
  // return once it is cleared.
  StatusBar->clearMessage();
}

void TfBrvnReinMain::CheckExport() {
  // busy_ is tested because a check during a run would empty the list the run is writing to.
  if (!paths_ || busy_) return;
  // The import's code page, read at each check as at each run.
  const CodePageSetting codePage = exportCodePage(paths_->PathRoot);
  if (!codePage.codePage) {
    showMessage(MessageKind::Error, codePage.error);
    return;
  }
  const CheckOptions options{dirImportText(), *paths_, false, *codePage.codePage};

  // Starts the list at row 0, so that a record's index is also its row, as CheckLines assumes.
  ListBox->resetStyledLines({});
  runmodel::RunProtocol records;
  CheckLines lines(*ListBox);
  // The check reports to this local protocol and not to protocol_, which is why the window's own
  // lines and the log are not touched.
  records.addObserver(&lines);
  ScratchCheckResult result;
  {
    // The block ends before any result is shown, so the buttons are back and the wait cursor is
    // gone while the message box is open.
    const ButtonsDisabled buttonsDisabled({bbImport, bbKontrola, bbKoniec});
    setBusy(true);
    try {
      result = runCheckInScratch(records, options);
    } catch (const std::exception& e) {
      // The assignment did not take place, so result still has no outcomes and the test below
      // shows this text as the reason.
      result.problem = e.what();
    }
    setBusy(false);
  }
  // lines is declared after records and so destroyed before it; removed here, it leaves no pointer
  // to a dead observer behind.
  records.removeObserver(&lines);

  // No outcomes means that the check itself could not be made; an export with faults does have
  // outcomes and gets a verdict instead.
  if (!result.outcomes) {
    showMessage(MessageKind::Error, "POZOR ! Kontrolu exportu nie je možné previesť !\r\r" +
                                        result.problem);
    return;
  }
  const auto [kind, text] = checkVerdict(*result.outcomes);
  showMessage(kind, text);
}

void TfBrvnReinMain::VymazatUdajeClick() {
  if (!paths_) return;
  platform::Trash trash(environment_.trash);
  // The qualified name is needed because the member VymazatUdaje, the menu action, hides the
  // function of that name. The callback clears protocol_ as well, so that the list does not go on
  // showing a deleted log.
  brvimp::VymazatUdaje({paths_->PathWin, protocol_.logFile(), [this] { protocol_.clear(); }},
                       moveToTrashOf(trash));
}

std::string TfBrvnReinMain::dirImportText() const { return fDirImport->currentText().toStdString(); }

std::string TfBrvnReinMain::dirExportText() const { return fDirExport->currentText().toStdString(); }

bool TfBrvnReinMain::commonChecked() const { return cbCommon->isChecked(); }

void TfBrvnReinMain::showProgress(bool visible) {
  LabelPro->setVisible(visible);
  Gauge->setVisible(visible);
  if (!visible) StatusBar->clearMessage();
}

void TfBrvnReinMain::gaugeReset(int maximum) {
  // A negative maximum becomes 0. Qt draws a range of 0 to 0 as a busy indicator without a
  // percentage.
  Gauge->setRange(0, std::max(0, maximum));
  Gauge->setValue(0);
  Gauge->repaint();
}

void TfBrvnReinMain::ProgressBarPlus(int i) {
  // Qt ignores a value outside the range, so the sum is limited first: at 57 of 60 a step of 5
  // fills the gauge, where an unlimited 62 would leave it at 57.
  Gauge->setValue(std::clamp(Gauge->value() + i, Gauge->minimum(), Gauge->maximum()));
  Gauge->repaint();
}

void TfBrvnReinMain::recordsCopied(const std::string& table, long long records) {
  const QString text = qt("  " + table + " : skopírovaných " + std::to_string(records) + " záz.");
  // Widgets may be used only in the window's thread. From another one the finished text is copied
  // into a queued call, which runs when the window next processes its events, and the caller does
  // not wait for it.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(StatusBar, [this, text] { StatusBar->showMessage(text); },
                              Qt::QueuedConnection);
    return;
  }
  StatusBar->showMessage(text);
  // Painted at once, because the run may be some time from processing events again.
  StatusBar->repaint();
}

void TfBrvnReinMain::setBusy(bool busy) {
  // Qt stacks override cursors, so each one set needs one restored. The calls true, true, false
  // set one cursor and remove it; they are not counted, and the first false ends the busy state.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TfBrvnReinMain::processEvents() {
  // Repaints and the like; the user's clicks and keys wait until the run is over.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfBrvnReinMain::lineAppended(const ProtocolLine& line) {
  ListBox->appendLine(line.text, line.style);
}

void TfBrvnReinMain::lastLineChanged(const ProtocolLine& line) {
  // The list's last row is the protocol's last line only while the list shows the protocol; after
  // CheckExport it holds the check's lines until linesReset.
  ListBox->replaceLastLine(line.text, line.style);
  StatusBar->clearMessage();  // a transfer's line is complete: its record count is done
}

void TfBrvnReinMain::linesReset(const std::vector<ProtocolLine>& lines) {
  std::vector<std::pair<std::string, platform::ui::LineStyle>> shown;
  shown.reserve(lines.size());
  for (const ProtocolLine& line : lines) shown.emplace_back(line.text, line.style);
  // Replaces all rows, the check's lines included; with no lines the list becomes empty.
  ListBox->resetStyledLines(shown);
}

}  // namespace brvimp
