// The steps of running one prepared statement of the user's SQL: preparing its text, binding
// its named parameters, telling whether it changes data, and stepping it to its end with its
// rows handed on.
#pragma once

#include <sqlite3.h>

#include <string>

#include "engine/base/row_sink.h"
#include "engine/script/host.h"

namespace engine::connection {

// Prepares the one statement `sql` holds; nullptr for only a comment or white space. Throws
// SQLite's failure as the engine's error.
sqlite3_stmt* prepareText(sqlite3* db, const std::string& sql);

// Binds every parameter of `params` that `stmt` uses, by name; the others are left out.
void bindParams(sqlite3* db, sqlite3_stmt* stmt, const script::Params& params);

// INSERT, REPLACE, UPDATE or DELETE (WITH may only begin these or a query): the statements
// sqlite3_changes counts. Other statements leave its count as it was.
bool isDataChange(sqlite3_stmt* stmt);

// Steps `stmt` to its end, handing its column names and rows to `sink` (may be null). A query
// without rows still announces its columns.
void stepAll(sqlite3* db, sqlite3_stmt* stmt, RowSink* sink);

}  // namespace engine::connection
