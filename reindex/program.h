// The steps of the reindex program around a run, without windows: the start-up discovery and
// checks, the checks before a run, the protocol's header and footer, and the outcome
// message. The main window and the window-less mode both go through them; their dialogs go
// through the dialog service.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reindex/data_module.h"
#include "reindex/protocol.h"

namespace reindex {

struct StartupInputs {
  std::filesystem::path programPath;  // the program's own executable
  std::filesystem::path installDir;   // shared/installation_directory.h; empty when none
  std::string installDirProblem;      // then: why, shown as the first start-up check
};

// The inputs of a program at `programPath`, with the installation directory found as both
// programs find it (`given`: --install-dir).
StartupInputs startupInputs(const std::filesystem::path& programPath,
                            const std::optional<std::filesystem::path>& given);

struct Startup {
  bool proceed = false;  // false: a check failed and the program ends (the close signal)
  std::string ownDate, ownVersion, mainVersion;
  std::string statusText;    // "  Borvana - Reindexácia v1.0.0.2 zo dňa 23.07.2018 ..."
  std::string caption;       // "Borvana - Reindexácia súborov v1.0"
  std::string labVer;        // "v1.0", with " (aktuálna verzia v1.1)" when the main differs
  std::string mainProgramNote;  // said when the installation holds no main program
  std::string protocolHint;  // <program directory>/brvidx10.log
  std::string dat;           // main data directory, without trailing separator
  std::string datVer;        // <dat>/BRVN-D<major><minor>
  std::vector<std::string> previousProtocol;  // brvidx10.log of the working directory
};

// The first three characters of a version ("1.0.0.2" -> "1.0").
std::string shortVersion(const std::string& version);

// Discovery and checks at start-up, in order: own version, the main program's version (and
// the question when the two differ), the main data directory, the versioned data directory,
// the previous protocol. A failed check shows its warning and ends with proceed false.
Startup formCreateChecks(const StartupInputs& inputs);

enum class StartCheck {
  Go,              // something to reindex, the common dictionary free, directories listed
  Empty,           // the versioned data directory holds no bytes (information shown)
  CommonInUse,     // the user gave up waiting for the common dictionary (Abort)
  NothingListed,   // no organization or no year directory, or the scan failed
};

// The checks of a run before anything is written: the directory is not empty, the common
// dictionary is not in use (Abort/Retry, `wait` called between tries), the organization
// and year lists.
StartCheck startChecks(const std::string& datVer, std::vector<std::string>& icoList,
                       std::vector<std::string>& rokList,
                       const std::function<void(int milliseconds)>& wait);

// The three header lines of a run ("REINDEXÁCIA SÚBOROV v1.0 ... date time", the directory,
// a rule of "-").
void writeRunHeader(ReindexProtocol& protocol, const std::string& fileVersion,
                    const std::string& datVer);

// The footer of a run; after a run without errors the marker file is written first, and a
// marker that cannot be written is one more error (its line and message). Returns the run's
// error count.
int StartKoniec(ReindexProtocol& protocol, int neuspesne, bool complete, const std::string& dat);

// After the footer: the log or the report that could not be written, each with its message.
// They are failures of the run too (the protocol's outcomes hold them).
void reportFileFailures(const ReindexProtocol& protocol);

// The outcome dialog of a run (error with the count, or information with what was
// reindexed); `show` false skips the dialog of a successful run (automatic mode).
void showOutcome(int neuspesne, bool complete, int rei, int opr, bool showSuccess);

// The data module, or null after its error message when it cannot be made (a password
// settings file that is refused).
std::unique_ptr<TfData> makeDataModule();

}  // namespace reindex
