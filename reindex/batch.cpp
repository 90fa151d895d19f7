#include "reindex/batch.h"

#include <QThread>

#include <ostream>

#include "platform/ui/dialogs.h"
#include "reindex/data_module.h"
#include "reindex/helpers.h"
#include "reindex/program.h"
#include "reindex/reindex_run.h"
#include "reindex/run_state.h"

namespace reindex {

namespace {

// The protocol in memory; a line is printed when it is complete, that is when the next line
// is appended or the run ends, so the output holds each line once, as the log does.
class PrintedProtocol : public MemoryProtocol {
 public:
  explicit PrintedProtocol(std::ostream& out) : out_(out) {}
  void append(const std::string& line) override {
    flush();
    MemoryProtocol::append(line);
    pending_ = true;
  }
  void flush() {
    if (pending_ && count() > 0) out_ << lines().back() << "\n" << std::flush;
    pending_ = false;
  }

 private:
  std::ostream& out_;
  bool pending_ = false;
};

// The run's view without windows: protocol lines printed, dialogs through the console
// service, the label and the bar not shown.
class ConsoleRunView : public RunView {
 public:
  explicit ConsoleRunView(PrintedProtocol& protocol) : protocol_(protocol) {}
  void DoLabel(const std::string&, int) override {}
  void SetGaugeMaximum(int) override {}
  void DoGauge(int) override {}
  void Protokol(const std::string& kind, const std::string& column1, const std::string& column2,
                const std::string& column3, bool newLine) override {
    pProtokol(protocol_, kind, column1, column2, column3, newLine);
  }
  void ErrorMessage(const std::string& text) override {
    platform::ui::showMessage(platform::ui::MessageKind::Error, text);
  }
  void DoEditUkoncit2() override {}

 private:
  PrintedProtocol& protocol_;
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
    } else {
      error = "unknown or incomplete argument: " + a +
              "\nusage: brvidx10 --batch [--complete] [--install-dir DIR] [--any-version]";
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

  PrintedProtocol protocol(out);
  writeRunHeader(protocol, startup.ownVersion, startup.datVer);
  RunState& state = runState();
  state.reset();
  state.xDatVer = startup.datVer;
  state.xComplet = options.complete;
  state.xListBox = &protocol;
  state.xListIco = ico;
  state.xListRok = rok;
  state.xRunning = true;
  TfData data;
  ConsoleRunView view(protocol);
  ReindexRun(data, state, view).Execute();

  StartKoniec(protocol, state.xNeuspesne, options.complete, startup.dat);
  protocol.flush();
  showOutcome(state.xNeuspesne, options.complete, state.xRei, state.xOpr, true);
  return state.xNeuspesne == 0 ? kBatchOk : kBatchErrors;
}

}  // namespace reindex
