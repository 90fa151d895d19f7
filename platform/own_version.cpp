/*
 * Answers from the version block in the program's own executable, which both functions get from
 * ownBlock, falling back to an empty or fixed text when it gives null.
 */
#include "platform/own_version.h"

#include "platform/executable.h"
#include "platform/version_block.h"

namespace platform {

namespace {

const VersionBlock* ownBlock() {
  // Loaded once, on the first call; a failure is remembered too, and the pointer handed out stays
  // valid between calls.
  static VersionBlock block;
  static const bool loaded =
      VersionBlock::load(currentExecutablePath(), block) == VersionBlockStatus::Loaded;
  return loaded ? &block : nullptr;
}

}  // namespace

std::string ownFileVersion() {
  const VersionBlock* block = ownBlock();
  if (!block) return {};
  return block->value(kSlovakVersionTable, "FileVersion").value_or("");
}

std::string ownVersionText() {
  const VersionBlock* block = ownBlock();
  if (!block) return "the program's version block cannot be read\n";
  std::string out;
  for (const auto& table : block->tables()) {
    for (const auto& [key, value] : table.entries) out += key + ": " + value + "\n";
  }
  return out;
}

}  // namespace platform
