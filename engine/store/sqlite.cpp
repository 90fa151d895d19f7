#include "engine/store/sqlite.h"

#include <cstdlib>
#include <cstring>

#include "engine/base/error.h"
#include "engine/base/sqlite_value.h"
#include "engine/base/text.h"
#include "engine/functions/library.h"
#include "engine/functions/sqlite_functions.h"

namespace engine::store {

std::string markedMessage(int code, std::string_view message) {
  return "#" + std::to_string(code) + "#" + std::string(message);
}

// Finds "#NNNN#" in `message`; returns the code and leaves `rest` as the text after it.
static bool findMarker(const std::string& message, int& code, std::string& rest) {
  for (std::size_t i = 0; i + 2 < message.size(); ++i) {
    if (message[i] != '#') continue;
    std::size_t j = i + 1;
    while (j < message.size() && message[j] >= '0' && message[j] <= '9') ++j;
    if (j > i + 1 && j < message.size() && message[j] == '#' && j - i - 1 <= 5) {
      code = std::atoi(message.substr(i + 1, j - i - 1).c_str());
      rest = message.substr(j + 1);
      return true;
    }
  }
  return false;
}

// A result code that a function of the engine set with sqlite3_result_error_code: its low
// byte is none of SQLite's primary codes (0 to 28, 100, 101), which every SQLite code has.
static bool isEngineCode(int rc) {
  const int primary = rc & 0xff;
  return rc > 0xff && primary > SQLITE_WARNING && primary != SQLITE_ROW && primary != SQLITE_DONE;
}

Error errorFromSqlite(int rc, const std::string& message, const std::string& object) {
  int code = 0;
  std::string rest;
  if (findMarker(message, code, rest)) return Error(code, rest, object);
  if (isEngineCode(rc)) return Error(rc, message, object);
  if (rc == SQLITE_NOTADB) return Error(code::NotADictionary, message, object);
  if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
    return Error(code::KeyViolation, "key violation: " + message, object);
  if (rc == SQLITE_CONSTRAINT_NOTNULL)
    return Error(code::NullNotAllowed, message, object);
  if (message.rfind("no such table", 0) == 0)
    return Error(code::TableNotFound, message, object);
  if (rc == SQLITE_TOOBIG)
    return Error(code::FunctionArgumentInvalid,
                 "a text or blob longer than " + std::to_string(functions::MaxTextBytes) +
                     " bytes: " + message,
                 object);
  // A built-in function called with a wrong number of arguments, named as the dialect names
  // it (LEFT is __left in SQLite).
  if (std::string words = functions::inDialectWords(message); words != message)
    return Error(code::FunctionArgumentCount, words, object);
  return Error(code::SqlError, message, object);
}

void throwSqlite(sqlite3* db, int rc, const std::string& object) {
  int extended = sqlite3_extended_errcode(db);
  std::string message = sqlite3_errmsg(db);
  throw errorFromSqlite(extended ? extended : rc, message, object);
}

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string message = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw errorFromSqlite(sqlite3_extended_errcode(db), message);
  }
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) throwSqlite(db, rc);
}

Statement::Statement(Statement&& o) noexcept : db_(o.db_), stmt_(o.stmt_) { o.stmt_ = nullptr; }

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    sqlite3_finalize(stmt_);
    db_ = o.db_;
    stmt_ = o.stmt_;
    o.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::bind(int index, const Value& v) {
  int rc = sqlite::bindValue(stmt_, index, v);
  if (rc != SQLITE_OK) throwSqlite(db_, rc);
}

void Statement::bindBorrowed(int index, const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) {
    // Text bound with its terminating NUL counted as such (length -1) is marked terminated,
    // so that the store's functions can read it without SQLite copying it for each call.
    // A text with a NUL inside keeps its length (and pays the copy).
    bool plain = std::memchr(s->data(), 0, s->size()) == nullptr;
    int rc = sqlite3_bind_text(stmt_, index, s->c_str(), plain ? -1 : static_cast<int>(s->size()),
                               SQLITE_STATIC);
    if (rc != SQLITE_OK) throwSqlite(db_, rc);
    return;
  }
  bind(index, v);
}

void Statement::bindAll(const std::vector<Value>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Copy the message before reset() can touch it.
  std::string message = sqlite3_errmsg(db_);
  int extended = sqlite3_extended_errcode(db_);
  sqlite3_reset(stmt_);
  throw errorFromSqlite(extended, message);
}

void Statement::run() {
  while (step()) {
  }
  sqlite3_reset(stmt_);
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::columnName(int i) const {
  const char* n = sqlite3_column_name(stmt_, i);
  return n ? n : "";
}

Value Statement::column(int i) const { return sqlite::columnValue(stmt_, i); }

std::int64_t Statement::columnInt(int i) const { return sqlite3_column_int64(stmt_, i); }

std::string Statement::columnText(int i) const {
  return std::string(sqlite::columnTextOf(stmt_, i));
}

bool Statement::columnIsNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

Savepoint::Savepoint(sqlite3* db, std::string name) : db_(db), name_(std::move(name)) {
  exec(db_, "SAVEPOINT " + quoteName(name_));
}

Savepoint::~Savepoint() {
  if (!open_) return;
  // Undo and end the savepoint; errors here cannot be reported from a destructor.
  sqlite3_exec(db_, ("ROLLBACK TO " + quoteName(name_) + "; RELEASE " + quoteName(name_)).c_str(),
               nullptr, nullptr, nullptr);
}

void Savepoint::release() {
  exec(db_, "RELEASE " + quoteName(name_));
  open_ = false;
}

}  // namespace engine::store
