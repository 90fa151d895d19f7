// brvimp10: "--batch" runs the import unattended, anything else opens the window.
#include "import/batch_mode.h"
#include "import/import_window_entry.h"
#include "shared/program_command_line.h"

int main(int argc, char** argv) {
  const auto line = shared::readProgramCommandLine({"brvimp10", kProgramHelpText}, argc, argv);
  if (line.next == shared::ProgramCommandLine::Next::Exit) return line.exitStatus;
  if (brvimp::isBatchCommandLine(argc, argv)) return brvimp::runImportBatch(argc, argv);
  return brvimp::runImportWindow(argc, argv, line.installDir);
}
