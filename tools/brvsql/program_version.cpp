/*
 * Reads the running executable's own version block through the platform layer and hands out its
 * FileVersion or all its entries as text. Both go through ownBlock.
 */
#include "tools/brvsql/program_version.h"

#include "platform/executable.h"
#include "platform/version_block.h"

namespace brvsql {

namespace {

const platform::VersionBlock* ownBlock() {
  static platform::VersionBlock block;
  // Loading fills block, so block is declared first. It runs once per process, and a failure is
  // remembered, not retried.
  static const bool loaded =
      platform::VersionBlock::load(platform::currentExecutablePath(), block) ==
      platform::VersionBlockStatus::Loaded;
  return loaded ? &block : nullptr;
}

}  // namespace

std::string fileVersion() {
  const platform::VersionBlock* block = ownBlock();
  if (!block) return {};
  return block->value(platform::kSlovakVersionTable, "FileVersion").value_or("");
}

std::string versionText() {
  const platform::VersionBlock* block = ownBlock();
  if (!block) return "brvsql: the program's version block cannot be read\n";
  std::string out;
  for (const auto& table : block->tables()) {
    for (const auto& [key, value] : table.entries) out += key + ": " + value + "\n";
  }
  return out;
}

}  // namespace brvsql
