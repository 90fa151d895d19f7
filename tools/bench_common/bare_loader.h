// The bare side of the benchmarks: a plain SQLite file opened the way the store opens its
// connections (rollback journal, the engine's collations), and decoded DOS rows inserted by
// one prepared statement. What the engine does beyond this is what a benchmark's ratio counts.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>

#include "engine/base/value.h"
#include "engine/dbf/dos_table.h"
#include "engine/store/collation.h"

namespace bench {

inline sqlite3* openBareDatabase(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file.string());
  }
  sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
  engine::registerCollations(db);
  return db;
}

inline void bindValue(sqlite3_stmt* statement, int parameter, const engine::Value& v) {
  if (auto s = std::get_if<std::string>(&v))
    sqlite3_bind_text(statement, parameter, s->data(), static_cast<int>(s->size()),
                      SQLITE_TRANSIENT);
  else if (auto n = std::get_if<std::int64_t>(&v))
    sqlite3_bind_int64(statement, parameter, *n);
  else if (auto d = std::get_if<double>(&v))
    sqlite3_bind_double(statement, parameter, *d);
  else
    sqlite3_bind_null(statement, parameter);
}

// Every record of `table` that is not deleted, its fields decoded and bound in order to
// `insert`; returns how many were stored. Throws with SQLite's message when a row is refused.
inline long insertDosRows(engine::dbf::DosTable& table, sqlite3_stmt* insert) {
  const int fieldCount = static_cast<int>(table.fields().size());
  std::string raw;
  long rows = 0;
  for (std::uint32_t r = 1; r <= table.recordCount(); ++r) {
    table.read(r, raw);
    if (engine::dbf::DosTable::isDeleted(raw)) continue;
    for (int i = 0; i < fieldCount; ++i) bindValue(insert, i + 1, table.value(raw, i, r));
    if (sqlite3_step(insert) != SQLITE_DONE)
      throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(insert)));
    sqlite3_reset(insert);
    ++rows;
  }
  return rows;
}

}  // namespace bench
