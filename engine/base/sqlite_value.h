// The one conversion between SQLite's values (function arguments and results, statement
// columns and parameters) and the engine's Value. Text is UTF-8 as SQLite holds it; a blob
// crosses as the bytes of a text, as the engine has no blob values.
//
// Part of the engine's base vocabulary: it depends only on SQLite and value.h, so the DOS
// tables, the scalar functions and the store all use it.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "engine/base/value.h"

namespace engine::sqlite {

// Inline: these run for every value of every row a function, trigger or virtual table sees.

// The text (or blob bytes) of a value or column without a copy: valid until the value or the
// statement moves on. Empty for null.
inline std::string_view textOf(sqlite3_value* v) {
  // The text before its length: asking for the text may convert the value, which changes
  // its length in bytes.
  const unsigned char* t = sqlite3_value_text(v);
  if (!t) return {};
  return {reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

inline std::string_view columnTextOf(sqlite3_stmt* s, int column) {
  const unsigned char* t = sqlite3_column_text(s, column);
  if (!t) return {};
  return {reinterpret_cast<const char*>(t),
          static_cast<std::size_t>(sqlite3_column_bytes(s, column))};
}

inline Value valueOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_NULL: return std::monostate{};
    default: return std::string(textOf(v));
  }
}

inline Value columnValue(sqlite3_stmt* s, int column) {
  switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(s, column));
    case SQLITE_FLOAT: return sqlite3_column_double(s, column);
    case SQLITE_NULL: return std::monostate{};
    default: return std::string(columnTextOf(s, column));
  }
}

// Sets the result of a function or of a virtual table's column.
inline void setResult(sqlite3_context* ctx, const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    sqlite3_result_int64(ctx, *i);
  } else if (const auto* d = std::get_if<double>(&v)) {
    sqlite3_result_double(ctx, *d);
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    sqlite3_result_text64(ctx, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    sqlite3_result_null(ctx);
  }
}

// Binds a parameter (1-based); the text is copied. Returns SQLite's result code.
inline int bindValue(sqlite3_stmt* s, int index, const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return sqlite3_bind_int64(s, index, *i);
  if (const auto* d = std::get_if<double>(&v)) return sqlite3_bind_double(s, index, *d);
  if (const auto* t = std::get_if<std::string>(&v))
    return sqlite3_bind_text64(s, index, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return sqlite3_bind_null(s, index);
}

}  // namespace engine::sqlite
