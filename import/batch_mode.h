// The unattended mode of brvimp10:
//
//   brvimp10 --batch [--install-dir DIR] [--dos-dir DIR] [--report FILE] [--code-page NAME]
//                    [--code-page-ok]
//   brvimp10 --batch --delete-data [--install-dir DIR]
//
// The same run as the window's: the confirmation answered Yes, each protocol line printed to
// standard output as it is written, other messages on standard error, the same log files.
// Exit status (from the run's outcomes, never from the text): 0 nothing failed and nothing
// was skipped for a failure; 1 something failed or the run ended early; 2 the run was refused
// (a precondition, the code page, another import). --delete-data is the window's delete
// command, its question answered Yes: 0 deleted or nothing to delete, 1 not deleted.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/import_paths.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/trash.h"

namespace brvimp {

inline constexpr int kBatchOk = 0;
inline constexpr int kBatchErrors = 1;
inline constexpr int kBatchRefused = 2;

struct BatchOptions {
  std::optional<std::filesystem::path> installDir;
  std::optional<std::filesystem::path> dosDir;
  std::optional<std::filesystem::path> reportFile;
  std::optional<platform::CodePage> codePage;  // replaces the setting in brvn.ini
  bool codePageOk = false;
  bool deleteData = false;
};


// Parses the arguments after "--batch"; nullopt (with `error` set) for a wrong command line.
std::optional<BatchOptions> parseBatchOptions(const std::vector<std::string>& args,
                                              std::string& error);

// Where the unattended run looks for things, replaceable by tests.
struct BatchEnvironment {
  std::filesystem::path programPath;           // PathRoot is derived from its directory
  platform::DriveMap drives;                   // the search for the DOS export directory
  std::filesystem::path workingDir;            // the log files and "1.txt"
  std::optional<std::filesystem::path> runtimeDirectory;  // the single-instance mutex
  std::optional<platform::Trash::Settings> trash;          // --delete-data: the user's trash
};
BatchEnvironment defaultBatchEnvironment();

// The steps every unattended run starts with (the import and the export check); each refusal
// is shown as a message and answered nullopt.
// The installation's paths: the password settings, the installation directory and its
// brvn.ini, and a data directory that exists.
std::optional<ImportPaths> unattendedPaths(const BatchOptions& options,
                                           const BatchEnvironment& environment);
// The DOS export: --dos-dir, else the first found on the drives (`onlyOne`: it was the only).
std::optional<std::string> unattendedExportDirectory(const BatchOptions& options,
                                                     const BatchEnvironment& environment,
                                                     bool* onlyOne = nullptr);
// The export's code page: --code-page, else the installation's setting.
std::optional<platform::CodePage> unattendedCodePage(const BatchOptions& options,
                                                     const ImportPaths& paths);

// True when the first argument is "--batch".
bool isBatchCommandLine(int argc, char** argv);

// Runs the unattended mode; returns the exit status.
int runImportBatch(const BatchOptions& options, const BatchEnvironment& environment);
int runImportBatch(int argc, char** argv);

}  // namespace brvimp
