// The windowed start of brvimp10: one instance per user, then the main window.
#include <memory>

#include "import/import_window_entry.h"
#include "import/ui/import_window.h"
#include "shared/single_instance_start.h"

namespace brvimp {

int runImportWindow(int argc, char** argv) {
  return shared::runSingleInstanceProgram(argc, argv, shared::kImportProgram, [] {
    return std::make_unique<TfBrvnReinMain>(defaultImportWindowEnvironment());
  });
}

}  // namespace brvimp
