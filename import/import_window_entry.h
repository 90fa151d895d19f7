// The windowed start of brvimp10 (single instance, main window, event loop). main() calls
// it when no --batch is given; it returns the program's exit status.
#pragma once

#include <filesystem>
#include <optional>

namespace brvimp {

int runImportWindow(int argc, char** argv,
                    const std::optional<std::filesystem::path>& installDir = std::nullopt);

}  // namespace brvimp
