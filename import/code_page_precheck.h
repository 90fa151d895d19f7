// Before an import: does the export's text look like another DOS code page than the one the
// tables will be read in? An export written in Kamenický but read as CP852 (or the reverse)
// would garble every letter with háček in every copied table.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/codepage.h"

namespace brvimp {

// The code page the export's text points to when it is not `configured`; nullopt when it
// agrees or tells nothing. Scores the tables of `exportDir` from the smallest up (the
// catalogues and code lists hold most names) until the text has given enough evidence or
// 8 MB have been read, so that a large export is not read twice.
std::optional<platform::CodePage> suspectedCodePage(const std::filesystem::path& exportDir,
                                                    platform::CodePage configured);

// The warning shown before anything is created; it names the setting and the option that
// make the import read the suspected page.
std::string codePageWarning(platform::CodePage suspected, platform::CodePage configured);

}  // namespace brvimp
