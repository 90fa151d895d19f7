// Where a link's path leads. Paths are written as the dictionary scripts write them: "\" and
// "/" alike, ".." one directory up and "..." two directories up, relative to the directory of
// the linking dictionary unless they begin at the root.
#pragma once

#include <filesystem>
#include <string>

namespace engine::links {

// The target file of `written`, seen from `dictionaryDirectory`. Throws LinkUnusable for an
// empty path, a drive letter, or a component of four or more dots.
std::filesystem::path resolveLinkPath(const std::filesystem::path& dictionaryDirectory,
                                      const std::string& written);

}  // namespace engine::links
