// The parts a test of the run or of a table transfer works with, on an ImportLayout: the data
// module with its error reports (a fixed program version) and PathDat and PathWin set, the
// protocol, a terminal view writing to a string, the transfer report, and the messages through
// a scripted dialog service for the parts' whole life.
#pragma once

#include <sstream>
#include <string>

#include "import/error_report.h"
#include "import/import_data.h"
#include "import/import_protocol.h"
#include "import/import_run.h"
#include "import/terminal_view.h"
#include "import/tests/import_layout.h"
#include "shared/run/run_protocol.h"
#include "platform/ui/dialogs.h"

namespace brvimp::test_support {

// The table records of a protocol, each as it was completed.
struct TableRecords : runmodel::RecordObserver {
  void recordAdded(std::size_t, const runmodel::RunRecord& r) override { keep(r); }
  void recordUpdated(std::size_t, const runmodel::RunRecord& r) override { keep(r); }
  void keep(const runmodel::RunRecord& r) {
    if (r.kind == runmodel::RecordKind::TableTransfer &&
        r.status.kind != runmodel::StatusKind::Pending)
      records.push_back(r);
  }
  std::vector<runmodel::RunRecord> records;
};

template <class Data = TfData>
struct DataModuleParts {
  explicit DataModuleParts(const ImportLayout& l)
      : reporter(l.pathRoot(), "1.0.0.2", "23.07.2018"), data(reporter, l.workDir()) {
    data.PathDat = l.pathDat();
    data.PathWin = l.pathDat() + "BRVN-D10/";
  }

  platform::ui::ScriptedDialogService dialogs;
  platform::ui::ScopedDialogService scoped{dialogs};
  ErrorReporter reporter;
  Data data;
};

// `View` is TerminalView or a test's view derived from it; `dirExport` is the text of the
// WIN directory the view gives.
template <class View = TerminalView, class Data = TfData>
struct RunParts : DataModuleParts<Data> {
  RunParts(ImportLayout& l, const std::string& dirExport)
      : DataModuleParts<Data>(l),
        layout(l),
        protocol(l.workDir()),
        view(l.exportDir().string() + "/", dirExport, true, out, out, false) {
    protocol.records().addObserver(&report);
  }

  ImportLayout& layout;
  ImportProtocol protocol;
  std::ostringstream out;
  View view;
  TableRecords report;
};

// A whole run on the parts, the terminal view following the protocol: what Import() returned,
// and the exit status and failures of the run's outcomes.
template <class View = TerminalView, class Data = TfData>
struct RunHarness : RunParts<View, Data> {
  explicit RunHarness(ImportLayout& l) : RunParts<View, Data>(l, l.pathDat()) {
    this->protocol.setObserver(&this->view);
  }
  int run() {
    ImportRun importRun(this->protocol, this->view, this->data,
                        {this->layout.pathRoot(), this->data.PathDat, this->data.PathWin},
                        {CodePagePolicy::Refuse});
    const int outcome = importRun.Import();
    exitStatus = importRun.outcomes().exitStatus();
    failures = importRun.outcomes().failures();
    return outcome;
  }
  int exitStatus = -1;
  std::vector<std::string> failures;
};

}  // namespace brvimp::test_support
