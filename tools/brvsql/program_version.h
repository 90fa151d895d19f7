// brvsql's own version block, embedded at build time like the other programs'.
#pragma once

#include <string>

namespace brvsql {

// FileVersion of the running program, "" when its block cannot be read.
std::string fileVersion();
// --version: one "Key: value" line per entry of the block.
std::string versionText();

}  // namespace brvsql
