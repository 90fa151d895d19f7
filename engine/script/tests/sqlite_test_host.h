// A ScriptHost on a private in-memory SQLite database, so that the runner can be tested
// without the dictionary engine. Dictionary objects are recorded for the tests to inspect;
// tables become plain SQLite tables, the engine's scalar functions are registered and a unique-constraint failure reports the engine's
// key-violation code, as the engine does.
#pragma once

#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/functions/environment.h"
#include "engine/functions/sqlite_functions.h"
#include "engine/script/host.h"
#include "engine/store/sqlite.h"

namespace engine::script::testing {

// Collects every query's columns and rows.
struct CollectingSink : RowSink {
  // One entry for each query that has columns, even if it returns no rows. The rows below are not
  // divided by query, so a test that runs several must know how many each gives.
  std::vector<std::vector<std::string>> headers;
  std::vector<std::vector<engine::Value>> rows;
  void columns(const std::vector<std::string>& names) override { headers.push_back(names); }
  void row(const std::vector<engine::Value>& values) override { rows.push_back(values); }
};

// Statements, transactions, tables and views really run in SQLite, while databases, routines,
// triggers, grants and system calls are only noted in the public lists. Those lists are outside
// any transaction: a rollback undoes what SQLite holds but removes nothing from them.
class SqliteTestHost : public ScriptHost {
 public:
  SqliteTestHost() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    engine::functions::registerScalarFunctions(db_, environment_);
  }
  // sqlite3_close refuses to close while a statement is unfinalized, which is why execute
  // finalizes its statement before throwing an error of its own.
  ~SqliteTestHost() override { sqlite3_close(db_); }

  // Values and parameters must match exactly: a value too many or too few is a std::logic_error,
  // not a coded engine error, so a mistake in the caller's bindings does not pass for a script
  // failure. Names carry their prefix, such as ":nobd" or "@s", because SQLite looks them up with
  // it.
  void execute(const std::string& sql, const Params& params, RowSink* sink) override {
    executed.push_back(sql);
    sqlite3_stmt* st = nullptr;
    // When preparing fails st stays null, so there is nothing to finalize. Only the first
    // statement in the text is compiled, as the pointer to the rest is not asked for.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(nullptr);
    // SQLite numbers parameters from 1, so slot 0 stays unused: two parameters need three slots. A
    // name used twice in the statement has one number and needs one value.
    std::vector<bool> bound(static_cast<std::size_t>(sqlite3_bind_parameter_count(st)) + 1);
    for (const auto& [name, value] : params) {
      int index = sqlite3_bind_parameter_index(st, name.c_str());
      if (index == 0) {
        sqlite3_finalize(st);
        throw std::logic_error("value for " + name + " that the statement does not use: " + sql);
      }
      bound[static_cast<std::size_t>(index)] = true;
      bind(st, index, value);
    }
    for (std::size_t i = 1; i < bound.size(); ++i) {
      if (!bound[i]) {
        // Copied before the finalize, which frees the name SQLite returned.
        std::string name = sqlite3_bind_parameter_name(st, static_cast<int>(i));
        sqlite3_finalize(st);
        throw std::logic_error("no value for " + name + " in: " + sql);
      }
    }
    int columns = sqlite3_column_count(st);
    // Columns are reported before the first step, so an empty result still has its header. An
    // INSERT has no columns and reports nothing.
    if (sink && columns > 0) {
      std::vector<std::string> names;
      for (int c = 0; c < columns; ++c) names.push_back(sqlite3_column_name(st, c));
      sink->columns(names);
    }
    int rc;
    // Without a sink the rows are still stepped through, so that the statement runs to its end and
    // a late error is seen.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      if (!sink) continue;
      std::vector<engine::Value> row;
      for (int c = 0; c < columns; ++c) row.push_back(column(st, c));
      sink->row(row);
    }
    if (rc != SQLITE_DONE) fail(st);
    sqlite3_finalize(st);
  }

  void beginTransaction() override { exec("BEGIN"); }
  void commit() override { exec("COMMIT"); }
  void rollback() override { exec("ROLLBACK"); }
  // SQLite leaves autocommit mode at BEGIN and returns to it when the transaction ends. Asking it,
  // rather than keeping a flag, stays right when an error makes SQLite roll back by itself.
  bool inTransaction() override { return sqlite3_get_autocommit(db_) == 0; }

  struct CreatedDatabase {
    std::string path, password;
    bool encrypt;
  };
  void createDatabase(const std::string& path, const std::string& password, bool encrypt) override {
    databases.push_back({path, password, encrypt});
  }
  void createTable(const TableDef& def) override {
    std::string sql = "CREATE TABLE " + engine::quoteName(def.name) + " (";
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
      const FieldDef& f = def.fields[i];
      sql += (i ? ", " : "") + engine::quoteName(f.name) + " " + sqliteType(f.type);
    }
    // Recorded only after SQLite has accepted the table, so a failed creation leaves no entry in
    // tables.
    exec(sql + ")");
    tables.push_back(def);
  }
  struct Call {
    std::string name;
    std::vector<engine::Value> args;
  };
  void callSystemProcedure(const std::string& name, const std::vector<engine::Value>& args,
                           RowSink*) override {
    // Noted before the throw, so a test also finds the failing sp_Fail call in the list.
    systemCalls.push_back({name, args});
    if (name == "sp_Fail") throw engine::Error(5004, "table not found", "missing");
  }
  void createProcedure(const RoutineDef& def) override {
    // The lower-case key makes findProcedure ignore case; creating the same name again replaces
    // the earlier definition.
    procedures[engine::toLowerAscii(def.name)] = def;
  }
  void createFunction(const RoutineDef& def) override {
    functions[engine::toLowerAscii(def.name)] = def;
  }
  void createTrigger(const TriggerDef& def) override { triggers.push_back(def); }
  void createView(const ViewDef& def) override {
    exec("CREATE VIEW " + engine::quoteName(def.name) + " AS " + def.sqliteSelect);
    views.push_back(def);
  }
  void grant(const GrantDef& def) override { grants.push_back(def); }
  std::optional<RoutineDef> findProcedure(const std::string& name) override {
    auto it = procedures.find(engine::toLowerAscii(name));
    if (it == procedures.end()) return std::nullopt;
    return it->second;
  }
  std::optional<RoutineDef> findFunction(const std::string& name) override {
    auto it = functions.find(engine::toLowerAscii(name));
    if (it == functions.end()) return std::nullopt;
    return it->second;
  }

  sqlite3* db() const { return db_; }

  const engine::functions::FunctionEnvironment& functionEnvironment() override {
    return environment_;
  }

  // A single value of a query run directly, for assertions.
  engine::Value scalar(const std::string& sql) {
    CollectingSink sink;
    execute(sql, {}, &sink);
    // No rows give a null, the same as a row whose first value is NULL; a test that must tell them
    // apart should count rows.
    if (sink.rows.empty()) return std::monostate{};
    return sink.rows.front().front();
  }

  // Holds what went through execute, including failed statements and the tests' own scalar
  // queries, but not what exec sends, such as BEGIN or CREATE TABLE.
  std::vector<std::string> executed;
  std::vector<CreatedDatabase> databases;
  std::vector<TableDef> tables;
  std::vector<Call> systemCalls;
  std::map<std::string, RoutineDef> procedures, functions;
  std::vector<TriggerDef> triggers;
  std::vector<ViewDef> views;
  std::vector<GrantDef> grants;

 private:
  static const char* sqliteType(FieldType t) {
    switch (t) {
      case FieldType::Short:
      case FieldType::Integer:
      case FieldType::AutoInc:
      case FieldType::Logical: return "INTEGER";
      case FieldType::Numeric:
      case FieldType::Double: return "REAL";
      default: return "TEXT";
    }
  }
  static void bind(sqlite3_stmt* st, int index, const engine::Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
      sqlite3_bind_int64(st, index, *i);
    } else if (const auto* d = std::get_if<double>(&v)) {
      sqlite3_bind_double(st, index, *d);
    } else if (const auto* s = std::get_if<std::string>(&v)) {
      // SQLITE_TRANSIENT has SQLite take its own copy, so the bound text does not depend on how
      // long the caller's value lives.
      sqlite3_bind_text(st, index, s->c_str(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(st, index);
    }
  }
  static engine::Value column(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
      case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(st, c));
      case SQLITE_FLOAT: return sqlite3_column_double(st, c);
      case SQLITE_NULL: return std::monostate{};
      default: return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
    }
  }
  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      // The message is SQLite's memory, so it is copied before being freed.
      std::string text = message ? message : "?";
      sqlite3_free(message);
      throw engine::store::errorFromSqlite(sqlite3_extended_errcode(db_), text);
    }
  }
  // The engine's own reading of a SQLite failure: key violations, and codes that functions and
  // triggers carried through SQLite in their message.
  [[noreturn]] void fail(sqlite3_stmt* st) {
    // Message and code are read before the finalize, since a later SQLite call may overwrite them.
    // The extended code is needed because the basic one is the same for every constraint failure.
    std::string message = sqlite3_errmsg(db_);
    int extended = sqlite3_extended_errcode(db_);
    sqlite3_finalize(st);
    throw engine::store::errorFromSqlite(extended, message);
  }

  engine::functions::FunctionEnvironment environment_;
  sqlite3* db_ = nullptr;
};

}  // namespace engine::script::testing
