// Thin RAII helpers over SQLite: prepared statements, binding engine::Value, and turning a
// SQLite failure into an engine::Error at once (sqlite3_errmsg is overwritten by the next
// call on the connection, nested ones included).
//
// Messages that the engine itself raises from inside SQLite (CHECK constraint names, RAISE()
// in its triggers, errors of its SQL functions) carry their engine code as "#NNNN#" in front;
// errorFromSqlite() turns them back into that code and the text after the marker.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/value.h"

namespace engine::store {

// The text of an engine message as SQLite should carry it: "#code#message".
std::string markedMessage(int code, std::string_view message);

// The engine error for SQLite result `rc` with message `message` (copied by the caller).
Error errorFromSqlite(int rc, const std::string& message, const std::string& object = {});
// The same, reading the message of `db` now.
[[noreturn]] void throwSqlite(sqlite3* db, int rc, const std::string& object = {});

// Runs SQL without results (one or more statements).
void exec(sqlite3* db, const std::string& sql);

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql);
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

  void bind(int index, const Value& v);  // 1-based
  // As bind(), but text is not copied: `v` must stay unchanged until the statement is reset.
  // For values bound again before every step, where the copy would be the largest cost.
  void bindBorrowed(int index, const Value& v);
  void bindAll(const std::vector<Value>& values);
  // Advances; true while a row is available. Throws on failure.
  bool step();
  // Steps to completion, for statements without rows.
  void run();
  void reset();

  int columnCount() const;
  std::string columnName(int i) const;
  Value column(int i) const;
  std::int64_t columnInt(int i) const;
  std::string columnText(int i) const;
  bool columnIsNull(int i) const;

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// A SAVEPOINT that rolls back unless released: makes a multi-statement change atomic both
// inside and outside an explicit transaction.
class Savepoint {
 public:
  Savepoint(sqlite3* db, std::string name);
  ~Savepoint();
  void release();

 private:
  sqlite3* db_;
  std::string name_;
  bool open_ = true;
};

}  // namespace engine::store
