// Building an .ntx index from a table, as a sorted "INDEX ON" does: every record's key
// (deleted records included), in the given order, equal keys in record order. The new file
// replaces the old one only once it is complete and on disk.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/dbf/dos_table.h"
#include "engine/dbf/key_collation.h"
#include "engine/dbf/key_expression.h"
#include "engine/dbf/ntx_file.h"

namespace engine::dbf {

std::vector<NtxEntry> sortedKeys(DosTable& table, const KeyExpression& expression, int keySize,
                                 int keyDecimals, KeyCollation collation);

// The complete file content of a new index of `expression` over `table`.
std::string buildIndex(DosTable& table, const KeyExpression& expression, KeyCollation collation);

// Writes it to `ntxPath`; throws engine::Error 7406 naming the file when that fails (the old
// file is then untouched).
void writeIndex(const std::filesystem::path& ntxPath, DosTable& table,
                const KeyExpression& expression, KeyCollation collation);

}  // namespace engine::dbf
