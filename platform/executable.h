// Where the running program lies.
#pragma once

#include <filesystem>

namespace platform {

// The absolute path of the running program's executable, or an empty path when the system
// does not tell.
std::filesystem::path currentExecutablePath();

}  // namespace platform
