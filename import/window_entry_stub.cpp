// Stands in for the window while brvimp10 is built without it.
#include <cstdio>

#include "import/import_window_entry.h"

namespace brvimp {

int runImportWindow(int, char**) {
  std::fputs("brvimp10: built without its window\n", stderr);
  return 2;
}

}  // namespace brvimp
