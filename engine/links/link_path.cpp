/*
 * Starts at the root or at the dictionary's directory and applies the written path one component
 * at a time.
 */
#include "engine/links/link_path.h"

#include "engine/base/error.h"
#include "engine/base/text.h"

namespace engine::links {

std::filesystem::path resolveLinkPath(const std::filesystem::path& dictionaryDirectory,
                                      const std::string& writtenText) {
  std::string written(trimBlanks(writtenText));
  auto refuse = [&](const std::string& why) {
    return Error(code::LinkUnusable, "link path \"" + written + "\" " + why, written);
  };
  if (written.empty()) throw refuse("is empty");
  if (written.size() >= 2 && written[1] == ':')
    throw refuse("names a drive; write it relative to the dictionary");
  std::filesystem::path at = written[0] == '\\' || written[0] == '/'
                                 ? std::filesystem::path("/")
                                 : std::filesystem::absolute(dictionaryDirectory);
  std::size_t start = 0;
  while (start <= written.size()) {
    std::size_t end = written.find_first_of("\\/", start);
    if (end == std::string::npos) end = written.size();
    std::string part = written.substr(start, end - start);
    start = end + 1;
    // Empty parts come from leading, doubled or trailing separators.
    if (part.empty() || part == ".") continue;
    if (part.find_first_not_of('.') == std::string::npos) {
      if (part.size() > 3) throw refuse("climbs with \"" + part + "\": use \"..\" or \"...\"");
      // Climbs one directory fewer than there are dots: from /data/app/dict, "...\x" leads to
      // /data/x. At the root, parent_path stays at the root.
      for (std::size_t up = 1; up < part.size(); ++up) at = at.parent_path();
      continue;
    }
    at /= part;
  }
  // Works on the text alone: the target need not exist and symbolic links are not followed.
  return at.lexically_normal();
}

}  // namespace engine::links
