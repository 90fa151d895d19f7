// Which Slovak DOS code page a table's text is written in, from the text itself: an export
// written in Kamenický but read as CP852 (or the reverse) garbles every letter with háček, so
// the import can warn before it copies a whole export. Only text (C fields and memos) counts.
#pragma once

#include <filesystem>

#include "platform/codepage.h"

namespace engine::dbf {

// Scores the text of every record of the table at `dbfPath` (deleted ones included).
platform::SlovakCodePageScore scoreTableText(const std::filesystem::path& dbfPath);

}  // namespace engine::dbf
