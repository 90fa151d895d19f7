// The one conversion between SQLite's values (function arguments and results, statement
// columns and parameters) and the engine's Value. Text is UTF-8 as SQLite holds it; a blob
// crosses as the bytes of a text, as the engine has no blob values.
//
// Part of the engine's base vocabulary: it depends only on SQLite and value.h, so the DOS
// tables, the scalar functions and the store all use it.
#pragma once

#include <sqlite3.h>

#include <string_view>

#include "engine/value.h"

namespace engine::sqlite {

Value valueOf(sqlite3_value* v);
Value columnValue(sqlite3_stmt* s, int column);

// The text (or blob bytes) of a value or column without a copy: valid until the value or the
// statement moves on. Empty for null.
std::string_view textOf(sqlite3_value* v);
std::string_view columnTextOf(sqlite3_stmt* s, int column);

// Sets the result of a function or of a virtual table's column.
void setResult(sqlite3_context* ctx, const Value& v);
// Binds a parameter (1-based); the text is copied. Returns SQLite's result code.
int bindValue(sqlite3_stmt* s, int index, const Value& v);

}  // namespace engine::sqlite
