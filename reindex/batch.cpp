#include "reindex/batch.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/ui/dialogs.h"
#include "reindex/data_module.h"
#include "reindex/helpers.h"
#include "reindex/program.h"
#include "reindex/reindex_run.h"
#include "reindex/run_state.h"
#include "shared/run/text_columns.h"

namespace reindex {

namespace fs = std::filesystem;

namespace {

// The protocol on the terminal: a line is printed when it is complete, that is when the next
// line is added or the run ends, so the output holds each line once, as the log does. A line
// completed after others followed it (a dictionary that failed after its first tables) is
// printed again whole.
class TerminalDisplay : public ProtocolDisplay {
 public:
  explicit TerminalDisplay(std::ostream& out) : out_(out) {}
  void lineAdded(const std::string& line, runmodel::LineStyle) override {
    flush();
    pending_ = line;
    ++count_;
  }
  void lineChanged(std::size_t index, const std::string& line, runmodel::LineStyle) override {
    if (index + 1 == count_) {
      pending_ = line;
      return;
    }
    flush();
    out_ << line << "\n" << std::flush;
  }
  void flush() {
    if (pending_) out_ << *pending_ << "\n" << std::flush;
    pending_.reset();
  }

 private:
  std::ostream& out_;
  std::optional<std::string> pending_;
  std::size_t count_ = 0;
};

// The run's view without windows: records into the protocol, dialogs through the console
// service, the label and the bar not shown.
class ConsoleRunView : public RunView {
 public:
  explicit ConsoleRunView(ReindexProtocol& protocol) : protocol_(protocol) {}
  void DoLabel(const std::string&, int) override {}
  void SetGaugeMaximum(int) override {}
  void DoGauge(int) override {}
  std::size_t AddRecord(const runmodel::RunRecord& record) override {
    return protocol_.add(record);
  }
  void UpdateRecord(std::size_t index, const runmodel::RunRecord& record) override {
    protocol_.update(index, record);
  }
  void ErrorMessage(const std::string& text) override {
    platform::ui::showMessage(platform::ui::MessageKind::Error, text);
  }
  void DoEditUkoncit2() override {}

 private:
  ReindexProtocol& protocol_;
};

}  // namespace

bool isBatchCommandLine(const std::vector<std::string>& arguments) {
  return !arguments.empty() && arguments.front() == "--batch";
}

std::optional<BatchOptions> parseBatchArguments(const std::vector<std::string>& arguments,
                                                std::string& error) {
  BatchOptions options;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--complete") {
      options.complete = true;
    } else if (a == "--any-version") {
      options.anyVersion = true;
    } else if (a == "--install-dir" && i + 1 < arguments.size()) {
      options.installDir = arguments[++i];
    } else if (a == "--report" && i + 1 < arguments.size()) {
      options.report = arguments[++i];
    } else {
      error = "unknown or incomplete argument: " + a +
              "\nusage: brvidx10 --batch [--complete] [--install-dir DIR] [--any-version] "
              "[--report FILE]";
      return std::nullopt;
    }
  }
  return options;
}

int runBatch(const BatchOptions& options, const std::filesystem::path& programPath,
             std::ostream& out, std::ostream& err) {
  platform::ui::ConsoleDialogService console(
      err, options.anyVersion ? platform::ui::MessageAnswer::Yes : platform::ui::MessageAnswer::No,
      platform::ui::MessageAnswer::Abort);
  platform::ui::ScopedDialogService dialogs(console);

  const Startup startup = formCreateChecks(startupInputs(programPath, options.installDir));
  if (!startup.proceed) return kBatchStopped;
  if (!startup.mainProgramNote.empty()) err << "brvidx10: " << startup.mainProgramNote << "\n";

  std::vector<std::string> ico, rok;
  if (startChecks(startup.datVer, ico, rok, [](int) {}) != StartCheck::Go) return kBatchStopped;
  const std::unique_ptr<TfData> data = makeDataModule();
  if (!data) return kBatchStopped;
  // The report is made only now that the run starts: a refused run leaves an older one.
  std::optional<runmodel::ReportFile> report;
  if (options.report) {
    report.emplace(*options.report);
    if (!report->open()) {
      platform::ui::showMessage(platform::ui::MessageKind::Error,
                                "POZOR ! Správu behu nie je možné vytvoriť !\r\r" +
                                    runmodel::printableLine(report->error()));
      return kBatchStopped;
    }
  }

  ReindexProtocol protocol;
  TerminalDisplay terminal(out);
  protocol.setDisplay(&terminal);
  if (report) protocol.setReport(&*report);
  writeRunHeader(protocol, startup.ownVersion, startup.datVer);
  RunState state;
  state.xDatVer = startup.datVer;
  state.xComplet = options.complete;
  state.xListIco = ico;
  state.xListRok = rok;
  state.xRunning = true;
  ConsoleRunView view(protocol);
  ReindexRun(*data, state, view).Execute();

  const int errors = StartKoniec(protocol, state.xNeuspesne, options.complete, startup.dat);
  terminal.flush();
  protocol.closeReport();
  reportFileFailures(protocol);
  const int status = protocol.outcomes().exitStatus();
  showOutcome(status == kBatchOk ? 0 : std::max(errors, 1), options.complete, state.xRei,
              state.xOpr, true);
  // The files this run wrote (the marker only after a run without errors).
  err << "Protokol: " << fs::absolute(protocol.logFile()).string() << "\n";
  if (options.report) err << "Správa: " << fs::absolute(*options.report).string() << "\n";
  if (errors == 0)
    err << "Značka verzie: " << (fs::path(startup.dat) / "brvn-ver.inf").string() << "\n";
  return status;
}

}  // namespace reindex
