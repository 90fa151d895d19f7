// Small path relations shared by the platform services.
#pragma once

#include <filesystem>

namespace platform {

// True when `path` is `dir` itself or lies below it, comparing whole components lexically
// ("/mnt/c" holds "/mnt/c/x" but not "/mnt/cd"). Both should be absolute and normal.
inline bool isSameOrBelow(const std::filesystem::path& dir, const std::filesystem::path& path) {
  if (dir.root_path() != path.root_path()) return false;
  const auto rel = path.lexically_relative(dir);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace platform
