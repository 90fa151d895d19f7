// The running program's own version block (embedded at build time by brv_embed_version), as
// the programs print it for --version.
#pragma once

#include <string>

namespace platform {

// FileVersion of the running program, "" when its block cannot be read.
std::string ownFileVersion();
// One "Key: value" line per entry of the block, or a line saying it cannot be read.
std::string ownVersionText();

}  // namespace platform
