// INI files read and written by the rules of the Windows profile services.
//
// A file is a sequence of lines: "[section]" headers and "key=value" lines, with comments
// (";" or "#") and blank lines anywhere. Section and key names match without regard to
// letter case; blanks around names and values are not part of them, and a value enclosed in
// a pair of matching quotes is read without them. A missing file, section or key reads as
// the empty text. Writing changes only the one line it must (or adds the section or key)
// and keeps every other line as it was, in its order, with the file's own line ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The value of `key` in `section` of the INI file `file`, or "" when any of them is missing.
std::string readIniValue(const std::filesystem::path& file, std::string_view section,
                         std::string_view key);

// Sets `key` in `section` to `value`, creating the file, the section and the key as needed.
// Returns false, and leaves the file as it was, when the file cannot be written or when a
// name or the value could not be stored as one line (a line break inside, an empty or
// unbalanced name, a key with "=").
bool writeIniValue(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value);

}  // namespace platform
