/*
 * Carries out an import or a data deletion from the command line without a window. The arguments
 * become options, a default environment is added, and the main routine then takes a lock, resolves
 * the paths, takes a second lock beside the data, and either deletes or goes on to the code page,
 * the export directory and the run. A helper that cannot supply its value returns an empty
 * optional, which the main routine turns into the refused status. The dialog service must be in
 * place before the first helper runs, because the helpers report their refusals through it.
 */
#include "import/batch_mode.h"

#include <unistd.h>

#include <cstring>
#include <iostream>

#include "engine/components/ads_table.h"
#include "import/error_report.h"
#include "import/export_code_page.h"
#include "import/import_data.h"
#include "import/import_paths.h"
#include "import/import_protocol.h"
#include "import/import_run.h"
#include "import/terminal_view.h"
#include "import/delete_data.h"
#include "shared/run/password_settings.h"
#include "shared/run/report_file.h"
#include "platform/executable.h"
#include "platform/named_mutex.h"
#include "platform/ui/dialogs.h"
#include "platform/version_block.h"
#include "shared/installation_directory.h"
#include "shared/program_identity.h"

namespace brvimp {

namespace {

using platform::ui::MessageKind;

const char* const kUsage =
    "usage: brvimp10 --batch [--install-dir DIR] [--dos-dir DIR] [--report FILE] "
    "[--code-page NAME] [--code-page-ok]\n"
    "       brvimp10 --batch --delete-data [--install-dir DIR]";

// The window's delete command with its question answered Yes: the data directory to the
// trash, the log deleted.
int deleteDataBatch(const ImportPaths& paths, const BatchEnvironment& environment) {
  // Settings given by the environment replace the default trash, so a caller can direct the
  // deletion elsewhere.
  platform::Trash trash = environment.trash ? platform::Trash(*environment.trash) : platform::Trash();
  const DeleteDataTarget target{paths.PathWin, environment.workingDir / "brvimp10.log", {}};
  const int result = VymazatUdaje(target, moveToTrashOf(trash));
  // A result of -1 counts as success beside kDirDeleted, in line with exit status 0 when there was
  // nothing to delete. Any other result is a failure.
  return result == kDirDeleted || result == -1 ? runmodel::kExitOk : runmodel::kExitFailed;
}

}  // namespace

// The argc test comes first so that argv[1] is read only when it was given. The option counts in
// first position only, which the argv overload of runImportBatch relies on.
bool isBatchCommandLine(int argc, char** argv) {
  return argc > 1 && std::strcmp(argv[1], "--batch") == 0;
}

// Goes through the arguments once, from left to right, and stops at the first wrong one. An option
// given twice keeps its last value.
std::optional<BatchOptions> parseBatchOptions(const std::vector<std::string>& args,
                                              std::string& error) {
  BatchOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the current option and moves the shared index onto it, so the
    // loop's own increment then steps past it. With "--dos-dir", "/x", "--code-page-ok", i goes
    // from 0 to 1 here and the loop continues at 2. A missing or empty value sets the error and
    // leaves the target unchanged.
    auto value = [&](std::optional<std::filesystem::path>& into) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    if (a == "--install-dir") {
      if (!value(options.installDir)) return std::nullopt;
    } else if (a == "--dos-dir") {
      if (!value(options.dosDir)) return std::nullopt;
    } else if (a == "--report") {
      if (!value(options.reportFile)) return std::nullopt;
    } else if (a == "--code-page") {
      // The helper fills only optional paths, so the code page name passes through one before it
      // is converted. An unknown name ends the parsing, with the error text left to
      // codePageOption.
      std::optional<std::filesystem::path> name;
      if (!value(name)) return std::nullopt;
      options.codePage = codePageOption(name->string(), error);
      if (!options.codePage) return std::nullopt;
    } else if (a == "--code-page-ok") {
      options.codePageOk = true;
    } else if (a == "--delete-data") {
      options.deleteData = true;
    } else {
      error = "unknown argument " + a;
      return std::nullopt;
    }
  }
  // Tested after the loop so that the order of the options does not matter. --install-dir stays
  // allowed because the deletion also has to find the installation's paths.
  if (options.deleteData &&
      (options.dosDir || options.reportFile || options.codePage || options.codePageOk)) {
    error = "--delete-data takes only --install-dir";
    return std::nullopt;
  }
  return options;
}

// The drives, the runtime directory and the trash settings keep their defaults here; only the
// program's path and the current directory are read from the process.
BatchEnvironment defaultBatchEnvironment() {
  BatchEnvironment env;
  env.programPath = platform::currentExecutablePath();
  env.workingDir = std::filesystem::current_path();
  return env;
}

// Each check needs the one before it: the installation directory gives the paths, and these give
// the data directory to look for. The first failure shows one message and ends the sequence.
std::optional<ImportPaths> unattendedPaths(const BatchOptions& options,
                                           const BatchEnvironment& environment) {
  if (const auto problem = runmodel::passwordSettingsProblem()) {
    platform::ui::showMessage(MessageKind::Error, *problem);
    return std::nullopt;
  }
  const shared::InstallationDirectory installation =
      shared::findInstallationDirectory(environment.programPath, options.installDir);
  if (installation.directory.empty()) {
    platform::ui::showMessage(MessageKind::Error, installation.problem);
    return std::nullopt;
  }
  PathsResult established = establishPaths(withSeparator(installation.directory));
  if (!established.paths) {
    platform::ui::showMessage(MessageKind::Error, established.errorMessage);
    return std::nullopt;
  }
  std::error_code ec;
  // The error_code overload does not throw, so a directory that cannot be examined is answered
  // like a missing one.
  if (!std::filesystem::is_directory(established.paths->PathDat, ec)) {
    platform::ui::showMessage(MessageKind::Warning,
                              dataDirectoryMissingMessage(established.paths->PathDat));
    return std::nullopt;
  }
  // A member of a local object is not moved by a plain return, hence the explicit move.
  return std::move(established.paths);
}

std::optional<std::string> unattendedExportDirectory(const BatchOptions& options,
                                                     const BatchEnvironment& environment,
                                                     bool* onlyOne) {
  // Set before the early return, so a directory named by --dos-dir counts as the only one. After a
  // search it is true only for a single hit: with two found, the first is returned and the flag
  // becomes false.
  if (onlyOne) *onlyOne = true;
  if (options.dosDir) return withSeparator(*options.dosDir);
  const std::vector<std::string> found = findExportDirectories(environment.drives);
  if (found.empty()) {
    platform::ui::showMessage(MessageKind::Warning, noExportDirectoryMessage());
    return std::nullopt;
  }
  if (onlyOne) *onlyOne = found.size() == 1;
  return found.front();
}

std::optional<platform::CodePage> unattendedCodePage(const BatchOptions& options,
                                                     const ImportPaths& paths) {
  const CodePageSetting setting = exportCodePage(paths.PathRoot, options.codePage);
  if (!setting.codePage) platform::ui::showMessage(MessageKind::Error, setting.error);
  return setting.codePage;
}

int runImportBatch(const BatchOptions& options, const BatchEnvironment& environment) {
  // Messages go to standard error; the run's confirmation is answered Yes.
  platform::ui::ConsoleDialogService console(std::cerr, platform::ui::MessageAnswer::Yes);
  // Declared after the console it refers to, so it is destroyed first on every return below.
  platform::ui::ScopedDialogService dialogs(console);

  // One import at a time, windowed or not: the same mutex as the window's start.
  std::error_code ec;
  const auto mutex = platform::NamedMutex::tryAcquire(shared::kImportProgram.mutexName, ec,
                                                      environment.runtimeDirectory);
  if (!mutex) {
    // Only an error other than "try again" means that the lock could not be created. Otherwise
    // another instance holds it, which gets a plain line on standard error. Both cases refuse the
    // run.
    if (ec && ec != std::errc::resource_unavailable_try_again)
      platform::ui::showMessage(MessageKind::Error,
                                "POZOR ! Zámok jedinej inštancie nie je možné vytvoriť: " +
                                    ec.message());
    else
      std::cerr << "brvimp10: another instance of the import is running\n";
    return kBatchRefused;
  }

  const std::optional<ImportPaths> found = unattendedPaths(options, environment);
  if (!found) return kBatchRefused;
  // A reference into the optional above, which therefore has to live until the end of the
  // function.
  const ImportPaths& paths = *found;

  // One import per installation, from any login of the machine: the runtime directory's
  // mutex holds only within one login, this lock beside the data holds for everyone.
  std::error_code lockEc;
  const auto dataLock = platform::NamedMutex::tryAcquire(kDataLockName, lockEc, paths.PathDat);
  if (!dataLock) {
    if (lockEc && lockEc != std::errc::resource_unavailable_try_again)
      platform::ui::showMessage(MessageKind::Error,
                                "POZOR ! Zámok importu " + paths.PathDat + kDataLockName +
                                    ".lock nie je možné vytvoriť: " + lockEc.message());
    else
      std::cerr << "brvimp10: another import of the data directory " << paths.PathDat
                << " is running\n";
    return kBatchRefused;
  }

  // Placed after both locks so that a deletion cannot overlap an import that holds them, and
  // before the code page and export directory, which a deletion does not need.
  if (options.deleteData) return deleteDataBatch(paths, environment);

  const std::optional<platform::CodePage> codePage = unattendedCodePage(options, paths);
  if (!codePage) return kBatchRefused;

  bool common = true;
  const std::optional<std::string> exportDir =
      unattendedExportDirectory(options, environment, &common);
  if (!exportDir) return kBatchRefused;
  const std::string& dosDir = *exportDir;

  std::optional<runmodel::ReportFile> report;
  // The report lives inside the optional, so the pointer handed to the run options below stays
  // valid until this function returns.
  if (options.reportFile) report.emplace(*options.reportFile);

  const platform::VersionStrings version = platform::readVersionStrings(
      environment.programPath, platform::kSlovakVersionTable, {"FileVersion", "FileDescription"});
  // The indexes follow the order of the names requested above: 0 is FileVersion, 1 is
  // FileDescription.
  const ErrorReporter reporter(paths.PathRoot, version.values.at(0), version.values.at(1));
  TfData data(reporter, environment.workingDir);
  data.PathDat = paths.PathDat;
  data.PathWin = paths.PathWin;

  ImportProtocol protocol(environment.workingDir);
  protocol.loadLog();
  TerminalView view(dosDir, paths.PathDat, common, std::cout, std::cerr,
                    isatty(STDERR_FILENO) != 0);
  // Attached only after the earlier log has been loaded, so that loading cannot send anything to
  // the view.
  protocol.setObserver(&view);

  RunOptions runOptions;
  runOptions.codePage = options.codePageOk ? CodePagePolicy::Accept : CodePagePolicy::Refuse;
  runOptions.exportCodePage = *codePage;
  runOptions.report = report ? &*report : nullptr;
  const std::filesystem::path errors = reporter.reportFile();
  std::error_code timeEc;
  // Remembers the error file's time before the run, to tell later whether this run touched it. If
  // the time cannot be read, as when the file does not exist yet, hadErrors is false.
  const auto errorsBefore = std::filesystem::last_write_time(errors, timeEc);
  const bool hadErrors = !timeEc;

  ImportRun run(protocol, view, data, paths, runOptions);
  run.Import();
  // The view is destroyed before the protocol, being declared later, so the protocol must not keep
  // a pointer to it.
  protocol.setObserver(nullptr);
  const runmodel::RunOutcomes& outcomes = run.outcomes();
  if (outcomes.refused()) {
    // The hint appears only if the common file exists. It repeats a given --install-dir so that
    // the suggested command reaches the same installation.
    std::error_code existsEc;
    if (std::filesystem::exists(data.commonFile(), existsEc))
      std::cerr << "brvimp10: the data directory " << paths.PathWin
                << " holds an earlier import; to import again, move it to the trash with\n"
                   "  brvimp10 --batch --delete-data"
                << (options.installDir ? " --install-dir " + options.installDir->string() : "")
                << "\n";
    return kBatchRefused;
  }

  // Only files this run wrote whole are named.
  if (!protocol.logWriteFailed()) std::cout << "Protokol: " << protocol.logFile().string() << '\n';
  // A successful call clears timeEc, so the variable can be reused. The file is named if it is new
  // or its time has changed; one left by an earlier run with the same time is not.
  const auto errorsAfter = std::filesystem::last_write_time(errors, timeEc);
  if (!timeEc && (!hadErrors || errorsAfter != errorsBefore))
    std::cout << "Chyby: " << errors.string() << '\n';
  if (data.yearScriptWritten())
    std::cout << "Skript: " << (environment.workingDir / "1.txt").string() << '\n';
  if (report && !report->failed()) std::cout << "Report: " << report->path().string() << '\n';
  for (const std::string& failure : outcomes.failures())
    std::cerr << "brvimp10: " << failure << '\n';
  return outcomes.exitStatus();
}

int runImportBatch(int argc, char** argv) {
  // Skips the program name and "--batch", so argc must be at least 2; call this only after
  // isBatchCommandLine has returned true.
  std::vector<std::string> args(argv + 2, argv + argc);
  std::string error;
  const auto options = parseBatchOptions(args, error);
  if (!options) {
    std::cerr << "brvimp10: " << error << '\n' << kUsage << '\n';
    return kBatchRefused;
  }
  return runImportBatch(*options, defaultBatchEnvironment());
}

}  // namespace brvimp
