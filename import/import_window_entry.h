// The windowed start of brvimp10 (single instance, main window, event loop). main() calls
// it when no --batch is given; it returns the program's exit status.
#pragma once

namespace brvimp {

int runImportWindow(int argc, char** argv);

}  // namespace brvimp
