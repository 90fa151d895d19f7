// An installation for the window's tests, below a temporary directory:
//
//   <tmp>/TRIVAX/BRVN2018/BIN/brvimp10   a link to the built program (its version block)
//   <tmp>/TRIVAX/BRVN2018/DATA/          PathDat, written to brvn.ini by the start-up
//   <tmp>/mnt/<x>/VSQ/UX13E/UX13W1/EXPORT/  the DOS export of drive X:, where a test puts one
//   <tmp>/work/                          the working directory (the log files)
//   <tmp>/Trash/                         the trash of the delete command
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "import/ui/import_window.h"
#include "platform/tests/temp_dir.h"

namespace brvimp::testing {

namespace fs = std::filesystem;

inline void copyDirectory(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add);
  }
}

// Lets the event loop run until `done` holds or `timeoutMs` passed; returns `done()`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return done();
}

class Installation {
 public:
  Installation() {
    fs::create_directories(binDir());
    fs::create_directories(pathDat());
    fs::create_directories(workDir());
    fs::create_directories(mnt());
    fs::create_symlink(BRVIMP10_PATH, program());
  }

  fs::path root() const { return dir_.path(); }
  fs::path pathRoot() const { return root() / "TRIVAX" / "BRVN2018"; }
  fs::path binDir() const { return pathRoot() / "BIN"; }
  fs::path program() const { return binDir() / "brvimp10"; }
  fs::path pathDat() const { return pathRoot() / "DATA"; }
  // As the start-up writes it to brvn.ini and shows it in fDirExport.
  std::string pathDatText() const { return pathRoot().string() + "/DATA/"; }
  std::string pathWinText() const { return pathDatText() + "BRVN-D10/"; }
  fs::path pathWin() const { return pathDat() / "BRVN-D10"; }
  fs::path workDir() const { return root() / "work"; }
  fs::path trash() const { return root() / "Trash"; }
  fs::path mnt() const { return root() / "mnt"; }
  fs::path exportDir(char drive) const {
    return mnt() / std::string(1, drive) / "VSQ" / "UX13E" / "UX13W1" / "EXPORT";
  }
  std::string exportDirText(char drive) const { return exportDir(drive).string() + "/"; }

  // Drive `drive` holding a copy of `source` as its DOS export.
  void addExport(char drive, const fs::path& source) { copyDirectory(source, exportDir(drive)); }
  void addDrive(char drive) { fs::create_directories(mnt() / std::string(1, drive)); }
  void setRemovable(char drive) { removable_.insert(drive); }

  ImportWindowEnvironment environment() const {
    platform::DriveMap::Settings drives;
    drives.root = mnt();
    drives.fallbackForC = mnt() / "c";
    drives.isFixed = [removable = removable_](const fs::path& directory) {
      const std::string name = directory.filename().string();
      return name.size() != 1 || removable.count(name[0]) == 0;
    };
    return {program(), platform::DriveMap(drives), workDir(),
            platform::Trash::Settings{trash(), false}, std::nullopt};
  }

  std::unique_ptr<TfBrvnReinMain> window() const {
    return std::make_unique<TfBrvnReinMain>(environment());
  }

 private:
  platform::testing::TempDir dir_;
  std::set<char> removable_;
};

// Saves what `window` shows to <build>/artifacts/<name>, for the eye; false when it cannot.
inline bool saveScreenshot(QWidget& window, const std::string& name) {
  const fs::path artifacts = fs::path(BRV_BINARY_DIR) / "artifacts";
  fs::create_directories(artifacts);
  const fs::path shot = artifacts / name;
  if (!window.grab().save(QString::fromStdString(shot.string()))) return false;
  std::cout << "screenshot: " << shot.string() << "\n";
  return true;
}

inline void showAndSettle(QWidget& window) {
  window.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace brvimp::testing
