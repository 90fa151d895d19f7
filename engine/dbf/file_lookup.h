// Finding DOS files without regard to case: a copy from DOS usually has upper-case names
// ("K118CALE.DBF"), while programs ask for "k118cale.dbf".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::dbf {

bool equalsNoCase(std::string_view a, std::string_view b);
std::string lowerAscii(std::string_view s);

// The entry of `directory` whose name equals `fileName` without regard to ASCII case; an exact
// match wins over others. nullopt when there is none or the directory cannot be read.
std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& directory,
                                                    std::string_view fileName);

// The regular files of `directory` whose extension is `extension` (".ntx"), without regard
// to case, sorted by name.
std::vector<std::filesystem::path> filesWithExtension(const std::filesystem::path& directory,
                                                      std::string_view extension);

}  // namespace engine::dbf
