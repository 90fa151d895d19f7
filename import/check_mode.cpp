/*
 * Runs the export check as a command-line program. The arguments are parsed as batch options, the
 * installation's paths, export directory and code page are settled, and runCheckInScratch() then
 * fills a RunProtocol. Observers on that protocol turn records into output as they arrive: one
 * prints lines on standard output, an optional one feeds the report file. The outcomes returned
 * decide the exit status, which a report that cannot be closed can still worsen.
 */
#include "import/check_mode.h"

#include <cstring>
#include <iostream>

#include "import/batch_mode.h"
#include "import/import_paths.h"
#include "import/scratch_check.h"
#include "platform/ui/dialogs.h"
#include "shared/run/protocol_format.h"
#include "shared/run/report_file.h"

namespace brvimp {

namespace {


const char* const kUsage =
    "usage: brvimp10 --check [--install-dir DIR] [--dos-dir DIR] [--report FILE] "
    "[--code-page NAME] [--code-page-ok]";

// Prints each record of the check as a protocol line once it is complete.
class LinePrinter : public runmodel::RecordObserver {
 public:
  explicit LinePrinter(std::ostream& out) : out_(out) {}
  void recordAdded(std::size_t, const runmodel::RunRecord& record) override { print(record); }
  void recordUpdated(std::size_t, const runmodel::RunRecord& record) override { print(record); }

 private:
  void print(const runmodel::RunRecord& record) {
    // A record may be added as pending and completed later; it prints once its update brings a
    // final status, so no unfinished line appears.
    if (record.status.kind == runmodel::StatusKind::Pending) return;
    out_ << runmodel::protocolLine(record, runmodel::ProtocolLayout::Import) << '\n' << std::flush;
  }
  std::ostream& out_;
};

}  // namespace

bool isCheckCommandLine(int argc, char** argv) {
  return argc > 1 && std::strcmp(argv[1], "--check") == 0;
}

std::optional<BatchOptions> parseCheckOptions(const std::vector<std::string>& args,
                                              std::string& error) {
  auto options = parseBatchOptions(args, error);
  // The batch parser accepts --delete-data, so it is turned down here; a failed parse keeps the
  // parser's own error text.
  if (options && options->deleteData) {
    error = "--delete-data is no option of --check";
    return std::nullopt;
  }
  return options;
}

int runExportCheck(int argc, char** argv) {
  std::string error;
  // argv + 2 needs at least two arguments, which holds once isCheckCommandLine() has answered
  // true.
  const auto options = parseCheckOptions(std::vector<std::string>(argv + 2, argv + argc), error);
  if (!options) {
    std::cerr << "brvimp10: " << error << '\n' << kUsage << '\n';
    return runmodel::kExitRefused;
  }
  // Installed before the path and code page lookups, so that a dialog raised from here on goes to
  // standard error and gets the answer Yes.
  platform::ui::ConsoleDialogService console(std::cerr, platform::ui::MessageAnswer::Yes);
  platform::ui::ScopedDialogService dialogs(console);

  // The installation as the import finds it; its data directory is only read.
  const BatchEnvironment environment = defaultBatchEnvironment();
  const std::optional<ImportPaths> paths = unattendedPaths(*options, environment);
  if (!paths) return runmodel::kExitRefused;
  const std::optional<std::string> exportDir = unattendedExportDirectory(*options, environment);
  if (!exportDir) return runmodel::kExitRefused;
  const std::optional<platform::CodePage> codePage = unattendedCodePage(*options, *paths);
  if (!codePage) return runmodel::kExitRefused;

  runmodel::RunProtocol protocol;
  LinePrinter printer(std::cout);
  protocol.addObserver(&printer);
  std::optional<runmodel::ReportFile> report;
  std::optional<runmodel::ReportRecorder> reportRecorder;
  if (options->reportFile) {
    report.emplace(*options->reportFile);
    if (!report->open()) {
      std::cerr << "brvimp10: " << report->error() << '\n';
      return runmodel::kExitRefused;
    }
    reportRecorder.emplace(*report);
    protocol.addObserver(&*reportRecorder);
  }

  const ScratchCheckResult result = runCheckInScratch(
      protocol, {*exportDir, *paths, options->codePageOk, *codePage});
  // Both observers come off before the report is closed, so no later record can reach a closed
  // file.
  protocol.removeObserver(&printer);
  if (reportRecorder) protocol.removeObserver(&*reportRecorder);
  if (!result.outcomes) {
    std::cerr << "brvimp10: " << result.problem << '\n';
    if (report) report->close();
    return runmodel::kExitRefused;
  }
  const runmodel::RunOutcomes& outcomes = *result.outcomes;
  for (const std::string& failure : outcomes.failures())
    std::cerr << "brvimp10: " << failure << '\n';
  // A report that cannot be closed turns even a successful check into kExitFailed, but a refusal
  // keeps its own status.
  if (report && !report->close()) {
    std::cerr << "brvimp10: " << report->error() << '\n';
    return outcomes.refused() ? runmodel::kExitRefused : runmodel::kExitFailed;
  }
  if (report) std::cout << "Report: " << report->path().string() << '\n';
  return outcomes.exitStatus();
}

}  // namespace brvimp
