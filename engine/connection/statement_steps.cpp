/*
 * Takes one SQL statement from its text to its last row through the SQLite C API. The text is
 * prepared, its named parameters are bound, its first word tells whether it changes data, and
 * stepping it feeds the sink. SQLite failures leave as exceptions carrying the connection's
 * message and extended code. Nothing here resets or finalizes a statement that was prepared
 * successfully, so that stays with the caller.
 */
#include "engine/connection/statement_steps.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/sqlite_value.h"
#include "engine/base/text.h"
#include "engine/store/sqlite.h"

namespace engine::connection {

sqlite3_stmt* prepareText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    // Message and code are copied before the finalize, since a later call on the connection may
    // replace them.
    std::string message = sqlite3_errmsg(db);
    const int extended = sqlite3_extended_errcode(db);
    sqlite3_finalize(stmt);
    throw store::errorFromSqlite(extended, message);
  }
  return stmt;
}

void bindParams(sqlite3* db, sqlite3_stmt* stmt, const script::Params& params) {
  for (const auto& [name, value] : params) {
    // SQLite matches the whole spelling of a parameter, its prefix character included, and numbers
    // parameters from 1, so 0 means no match.
    int index = sqlite3_bind_parameter_index(stmt, name.c_str());
    if (index == 0) continue;  // a parameter this statement does not use
    const int rc = sqlite::bindValue(stmt, index, value);
    if (rc != SQLITE_OK) store::throwSqlite(db, rc);
  }
}

bool isDataChange(sqlite3_stmt* stmt) {
  // A WITH that begins a query is read-only and leaves here, so WITH in the word list below can
  // only stand for a change.
  if (sqlite3_stmt_readonly(stmt)) return false;
  std::string_view sql = sqlite3_sql(stmt);
  std::size_t i = 0;
  for (;;) {  // white space and comments first
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    if (sql.compare(i, 2, "--") == 0) {
      i = sql.find('\n', i);
      if (i == std::string_view::npos) return false;
    } else if (sql.compare(i, 2, "/*") == 0) {
      i = sql.find("*/", i + 2);
      if (i == std::string_view::npos) return false;
      i += 2;
    } else {
      break;
    }
  }
  std::size_t end = i;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  // Asked for every statement a connection runs, a trigger's and a procedure's too: the
  // first word is compared where it stands, without a copy.
  const std::string_view first = sql.substr(i, end - i);
  for (std::string_view word : {"INSERT", "REPLACE", "UPDATE", "DELETE", "WITH"})
    if (equalsIgnoreCase(first, word)) return true;
  return false;
}

namespace {

void announceColumns(sqlite3_stmt* stmt, int columns, RowSink& sink) {
  std::vector<std::string> names;
  for (int i = 0; i < columns; ++i) names.push_back(sqlite3_column_name(stmt, i));
  sink.columns(names);
}

}  // namespace

void stepAll(sqlite3* db, sqlite3_stmt* stmt, RowSink* sink) {
  const int columns = sqlite3_column_count(stmt);
  bool announced = false;
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      std::string message = sqlite3_errmsg(db);
      int extended = sqlite3_extended_errcode(db);
      throw store::errorFromSqlite(extended, message);
    }
    if (!sink) continue;
    if (!announced) {
      announceColumns(stmt, columns, *sink);
      announced = true;
    }
    std::vector<Value> row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) row.push_back(sqlite::columnValue(stmt, i));
    sink->row(row);
  }
  // A result without rows arrives here unannounced; a statement that returns no columns tells the
  // sink nothing.
  if (sink && !announced && columns > 0) announceColumns(stmt, columns, *sink);
}

}  // namespace engine::connection
