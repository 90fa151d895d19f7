// The windowed start of brvimp10: one instance per user, then the main window.
#include <memory>

#include "import/import_window_entry.h"
#include "import/ui/import_window.h"
#include "shared/ui/single_instance_start.h"

namespace brvimp {

int runImportWindow(int argc, char** argv, const std::optional<std::filesystem::path>& installDir) {
  return shared::runSingleInstanceProgram(argc, argv, shared::kImportProgram, [&] {
    ImportWindowEnvironment environment = defaultImportWindowEnvironment();
    environment.installDir = installDir;
    return std::make_unique<TfBrvnReinMain>(std::move(environment));
  });
}

}  // namespace brvimp
