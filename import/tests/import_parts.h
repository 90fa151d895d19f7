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
#include "import/terminal_view.h"
#include "import/tests/import_layout.h"
#include "import/transfer_report.h"
#include "platform/ui/dialogs.h"

namespace brvimp::test_support {

struct DataModuleParts {
  explicit DataModuleParts(const ImportLayout& l)
      : reporter(l.pathRoot(), "1.0.0.2", "23.07.2018"), data(reporter, l.workDir()) {
    data.PathDat = l.pathDat();
    data.PathWin = l.pathDat() + "BRVN-D10/";
  }

  platform::ui::ScriptedDialogService dialogs;
  platform::ui::ScopedDialogService scoped{dialogs};
  ErrorReporter reporter;
  TfData data;
};

// `View` is TerminalView or a test's view derived from it; `dirExport` is the text of the
// WIN directory the view gives.
template <class View = TerminalView>
struct RunParts : DataModuleParts {
  RunParts(ImportLayout& l, const std::string& dirExport)
      : DataModuleParts(l),
        layout(l),
        protocol(l.workDir()),
        view(l.exportDir().string() + "/", dirExport, true, out, out, false) {}

  ImportLayout& layout;
  ImportProtocol protocol;
  std::ostringstream out;
  View view;
  TransferList report;
};

}  // namespace brvimp::test_support
