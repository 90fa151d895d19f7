// Which Slovak DOS code page a table's text is written in, from the text itself: an export
// written in Kamenický but read as CP852 (or the reverse) garbles every letter with háček, so
// the import can warn before it copies a whole export. Only text (C fields and memos) counts.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/codepage.h"

namespace engine::dbf {

// Bytes that are letters with háček in one Slovak page only: this many more for one page than
// for the other tell the page, so that a large export need not be read to its end.
inline constexpr long kClearCodePageEvidence = 200;

// Scores the text of every record of the table at `dbfPath` (deleted ones included).
platform::SlovakCodePageScore scoreTableText(const std::filesystem::path& dbfPath);

class DbfFile;
// The Slovak page the C fields of `file` are written in, read from the first record until
// the text has told it clearly, or 8 MB of records or the last record were read; nullopt
// when it tells nothing.
std::optional<platform::CodePage> slovakCodePageOfText(DbfFile& file);

}  // namespace engine::dbf
