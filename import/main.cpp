// brvimp10: "--batch" runs the import unattended, anything else opens the window.
#include "import/batch_mode.h"
#include "import/import_window_entry.h"

int main(int argc, char** argv) {
  if (brvimp::isBatchCommandLine(argc, argv)) return brvimp::runImportBatch(argc, argv);
  return brvimp::runImportWindow(argc, argv);
}
