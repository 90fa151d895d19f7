// The dialect's type names ("Char(5)", "CIChar(10)", "Short", "Integer", "Numeric(10,5)",
// "Memo", "Date", "Logical", "Timestamp", ...) read from tokens into a field declaration, and
// the SQLite type a CAST or CONVERT to them becomes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/schema.h"
#include "engine/script/lexer.h"

namespace engine::script {

// Reads a type starting at tokens[pos]; on success `pos` is left after it. Returns nullopt (and
// leaves `pos`) when the word there is no type of the dialect. Lengths are checked: a Char
// needs a length from 1, a Numeric a width from 1 and decimals below the width.
std::optional<FieldDef> readType(const std::vector<Token>& tokens, std::size_t& pos);

// The type as the dialect writes it: "Char(5)", "Numeric(10,5)".
std::string typeName(const FieldDef& type);

// The SQLite expression that converts `sqliteExpr` to `type` with the engine's CONVERT
// function: a Char keeps at most its width, a Numeric with declared decimals is rounded to
// them.
std::string sqliteConvert(const std::string& sqliteExpr, const FieldDef& type, bool declaredSize);

// The name CONVERT takes for a type ("SQL_DATE", ...).
const char* convertTypeName(FieldType t);

bool isTextType(FieldType t);

}  // namespace engine::script
