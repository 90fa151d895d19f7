// TfBrvnReinMain, the main window of brvimp10: the DOS export directory to import from, the
// Windows data directory to import into, the protocol of the runs, the progress gauge, the
// buttons "&Import údajov", "Kontrola &exportu" and "&Koniec", the status bar with the program's version, and the
// popup menu with "&Vymazať údaje ...".
//
// The window is the front end of the import run: it implements ImportView for the run and
// shows the protocol's lines as they are written. The run itself, the paths and the
// protocol's files are the non-widget code of import/.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/error_report.h"
#include "import/import_data.h"
#include "import/import_paths.h"
#include "import/import_protocol.h"
#include "import/import_view.h"
#include "platform/drives.h"
#include "platform/trash.h"
#include "platform/ui/protocol_list.h"

namespace brvimp {

// Where the window finds things; tests give their own.
struct ImportWindowEnvironment {
  std::filesystem::path programPath;   // PathRoot is derived from it; its version block is shown
  platform::DriveMap drives;           // the search for DOS export directories
  std::filesystem::path workingDir;    // "brvimp10.log", "brvimp10.$$$", "1.txt"
  platform::Trash::Settings trash;     // where "&Vymazať údaje ..." puts the data directory
  std::optional<std::filesystem::path> installDir;  // --install-dir
};

// The running program's own executable, the drives of the system, the current directory and
// the user's trash.
ImportWindowEnvironment defaultImportWindowEnvironment();

// The Tahoma 8 point font of the window, or a condensed sans-serif at 8 point without it.
QFont importWindowFont();

class TfBrvnReinMain : public QWidget, public ImportView, private ProtocolObserver {
  Q_OBJECT

 public:
  explicit TfBrvnReinMain(ImportWindowEnvironment environment, QWidget* parent = nullptr);
  ~TfBrvnReinMain() override;

  // The run, started by the timer one second after "&Import údajov".
  void Import();

  // "Kontrola &exportu": the export check of fDirImport against the installation, its lines
  // in the list in place of those shown (the log file and the protocol stay as they are; the
  // next import shows them again), its verdict in a message box.
  void CheckExport();

  // The paths FormShow established (none before it, or when it failed).
  const std::optional<ImportPaths>& paths() const { return paths_; }
  const ImportProtocol& protocol() const { return protocol_; }
  // False when FormShow could not establish PathDat: the window closes, the program ends.
  bool startFlag() const { return startFlag_; }

  // ImportView
  std::string dirImportText() const override;
  std::string dirExportText() const override;
  bool commonChecked() const override;
  void showProgress(bool visible) override;
  void gaugeReset(int maximum) override;
  void ProgressBarPlus(int i) override;
  void recordsCopied(const std::string& table, long long records) override;
  void setBusy(bool busy) override;
  void processEvents() override;

  // The controls, named as the form names them.
  QFrame* Panel4;
  QLabel* LabelImp;
  QComboBox* fDirImport;
  QLabel* LabelExp;
  QComboBox* fDirExport;
  QLabel* LabelPro;
  QProgressBar* Gauge;
  QCheckBox* cbCommon;
  QLabel* Label2;
  QFrame* Panel1;
  QFrame* Panel2;
  platform::ui::ProtocolList* ListBox;
  QFrame* Panel3;
  QPushButton* bbImport;
  QPushButton* bbKontrola;
  QPushButton* bbKoniec;
  QStatusBar* StatusBar;
  QLabel* StatusPanel0;  // the status bar's two panels, 350 and 200 wide
  QLabel* StatusPanel1;
  QTimer* Timer;
  QMenu* PopupMenu;
  QAction* VymazatUdaje;

  std::string FileVersion;
  std::string FileDescription;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void createControls();
  void FormCreate();
  void FormShow();
  void FormResize();
  void DirImportExportRead();
  void pVerzia();
  void bbImportClick();
  void TimerTimer();
  void bbKoniecClick();
  void VymazatUdajeClick();

  // ProtocolObserver: the list follows the protocol.
  void lineAppended(const ProtocolLine& line) override;
  void lastLineChanged(const ProtocolLine& line) override;
  void linesReset(const std::vector<ProtocolLine>& lines) override;

  ImportWindowEnvironment environment_;
  ImportProtocol protocol_;
  bool startFlag_ = true;
  bool shown_ = false;
  bool busy_ = false;
  std::optional<ImportPaths> paths_;
  std::unique_ptr<ErrorReporter> reporter_;
  std::unique_ptr<TfData> data_;
};

}  // namespace brvimp
