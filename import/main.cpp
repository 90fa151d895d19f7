// brvimp10: "--batch" runs the import unattended, anything else opens the window.
#include "import/batch_mode.h"
#include "import/check_mode.h"
#include "import/import_window_entry.h"
#include "shared/program_command_line.h"

int main(int argc, char** argv) {
  using Next = shared::ProgramCommandLine::Next;
  // Tested before the general parser runs, so a check command line is not read by it.
  if (brvimp::isCheckCommandLine(argc, argv)) return brvimp::runExportCheck(argc, argv);
  const auto line = shared::readProgramCommandLine({"brvimp10", kProgramHelpText}, argc, argv);
  if (line.next == Next::Exit) return line.exitStatus;
  // Batch mode gets the raw arguments and reads them itself; the window also receives the
  // installation directory parsed here.
  if (line.next == Next::Batch) return brvimp::runImportBatch(argc, argv);
  return brvimp::runImportWindow(argc, argv, line.installDir);
}
