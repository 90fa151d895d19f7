#include "shared/file_ops.h"

#include <fstream>

#include "platform/filelock.h"

namespace shared {

bool fFileInUse(const std::filesystem::path& fileName) {
  std::error_code ec;
  const auto status = std::filesystem::status(fileName, ec);
  if (ec || !std::filesystem::exists(status)) return false;
  if (platform::isFileLockedByOther(fileName)) return true;
  // An exclusive read-write open also fails on a file that may not be written.
  std::fstream probe(fileName, std::ios::in | std::ios::out | std::ios::binary);
  return !probe.is_open();
}

std::int64_t fDirSize(const std::filesystem::path& directory, bool recursive) {
  namespace fs = std::filesystem;
  std::int64_t total = 0;
  std::error_code ec;
  fs::directory_iterator it(directory, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code entryError;
    if (entry.is_symlink(entryError)) {
      // A link to a file counts with its target's size; links to directories are not
      // followed, so that a link back up the tree cannot loop.
      if (entry.is_regular_file(entryError)) {
        const auto size = entry.file_size(entryError);
        if (!entryError) total += static_cast<std::int64_t>(size);
      }
      continue;
    }
    if (entry.is_directory(entryError)) {
      const std::string name = entry.path().filename().string();
      if (recursive && !name.empty() && name.front() != '.') total += fDirSize(entry.path(), true);
    } else if (entry.is_regular_file(entryError)) {
      const auto size = entry.file_size(entryError);
      if (!entryError) total += static_cast<std::int64_t>(size);
    }
  }
  return total;
}

}  // namespace shared
