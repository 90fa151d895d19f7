/*
 * Finds files by name or extension without regard to ASCII case. The directory is read with error
 * codes instead of exceptions, so one that cannot be read gives an empty result. Results do not
 * depend on the order in which the system lists entries: a single match is chosen by name and
 * lists are sorted.
 */
#include "engine/dbf/file_lookup.h"

#include <algorithm>

namespace engine::dbf {

std::string lowerAscii(std::string_view s) {
  // Only A to Z change, whatever the locale; bytes of other characters stay as they are and must
  // match exactly.
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lowerAscii(a) == lowerAscii(b);
}

std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& directory,
                                                    std::string_view fileName) {
  std::error_code ec;
  const auto exact = directory / std::string(fileName);
  // Trying the exact name first saves reading the directory in the usual case.
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  std::optional<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (equalsNoCase(name, fileName) && it->is_regular_file(ec)) {
      // Several spellings of one name: take the first in name order, so the choice is stable.
      if (!found || name < found->filename().string()) found = it->path();
    }
  }
  return found;
}

std::vector<std::filesystem::path> filesWithExtension(const std::filesystem::path& directory,
                                                      std::string_view extension) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    // The extension is compared with its dot, so callers pass ".ntx", not "ntx".
    if (equalsNoCase(it->path().extension().string(), extension) && it->is_regular_file(ec))
      out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace engine::dbf
