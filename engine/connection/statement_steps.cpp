#include "engine/connection/statement_steps.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "engine/error.h"
#include "engine/store/sqlite.h"
#include "engine/text.h"

namespace engine::connection {

sqlite3_stmt* prepareText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = sqlite3_errmsg(db);
    const int extended = sqlite3_extended_errcode(db);
    sqlite3_finalize(stmt);
    throw store::errorFromSqlite(extended, message);
  }
  return stmt;
}

void bindParams(sqlite3* db, sqlite3_stmt* stmt, const script::Params& params) {
  for (const auto& [name, value] : params) {
    int index = sqlite3_bind_parameter_index(stmt, name.c_str());
    if (index == 0) continue;  // a parameter this statement does not use
    int rc = SQLITE_OK;
    if (isNull(value)) {
      rc = sqlite3_bind_null(stmt, index);
    } else if (auto* n = std::get_if<std::int64_t>(&value)) {
      rc = sqlite3_bind_int64(stmt, index, *n);
    } else if (auto* d = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(stmt, index, *d);
    } else {
      const std::string& s = std::get<std::string>(value);
      rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) store::throwSqlite(db, rc);
  }
}

bool isDataChange(sqlite3_stmt* stmt) {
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
  const std::string first = toUpperAscii(sql.substr(i, end - i));
  return first == "INSERT" || first == "REPLACE" || first == "UPDATE" || first == "DELETE" ||
         first == "WITH";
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
    for (int i = 0; i < columns; ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
        case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i))); break;
        case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, i)); break;
        default:
          row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
      }
    }
    sink->row(row);
  }
  if (sink && !announced && columns > 0) announceColumns(stmt, columns, *sink);
}

}  // namespace engine::connection
