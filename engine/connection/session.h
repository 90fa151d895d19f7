// The connection itself: what stands behind engine::Connection (connection.h) and serves the
// script runner as its host. Every query and data change of a script runs here, on the SQLite
// connection that carries the engine's collations and functions, and dictionary statements
// (CREATE DATABASE, CREATE TABLE, system procedures, routines) reach the store.
//
// The session assembles the dictionary services per connection from small pieces beside it:
// the SQL functions it registers (function_registry.h); the links to other dictionaries
// (engine/links), the rewrite that normalises written values (normalised_writes.h), the user's
// rights (rights_guard.h) and the DOS tables a statement names (free_table_discovery.h),
// through which every statement of the user's SQL is prepared, in that order;
// the statement cache, the steps of running a statement (statement_steps.h), the system
// procedures (system_procedures.h) and the transactions (transactions.h). Routines,
// triggers, views and grants are stored by session_catalog.cpp.
// Triggers are native SQLite triggers that hand their rows to the stored body through
// `__run_trigger` (engine/script/native_triggers.h).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/base/source_position.h"
#include "engine/connection/connection.h"
#include "engine/connection/statement_cache.h"
#include "engine/connection/table_fields_cache.h"
#include "engine/functions/environment.h"
#include "engine/script/host.h"

namespace engine::store {
class Dictionary;
}
namespace engine::script {
class Interpreter;
struct Statement;
struct StoredTrigger;
}
namespace engine::links {
class LinkAttacher;
}

namespace engine::connection {

class FreeTableDiscovery;
class FunctionRegistry;
class RightsGuard;
class Transactions;

class Session final : public Connection, public script::ScriptHost {
 public:
  static std::unique_ptr<Session> toDictionary(const std::filesystem::path& file,
                                               const std::string& user,
                                               const std::string& password);
  static std::unique_ptr<Session> toDirectory(const std::filesystem::path& dir);

  ~Session() override;

  // The dictionary; null for a directory connection.
  store::Dictionary* dictionary() const { return dictionary_.get(); }
  sqlite3* db() const { return db_; }

  // Prepares one statement of SQLite's language with the user's rights checked; the caller
  // finalizes it (nullptr for only a comment or white space). A table name SQL does not know
  // that names a DOS table file ("k118kaev.dbf", a path; on a directory connection also a
  // table created since connecting) is made readable first.
  sqlite3_stmt* prepareStatement(const std::string& sql);
  // The fields of dictionary table `table` of the attached database `schema`, by a query kept
  // prepared; nullopt when that database has no such table or no catalog.
  std::optional<std::vector<FieldDef>> tableFields(const std::string& schema,
                                                   const std::string& table);

  // --- Connection
  bool isDictionary() const override { return dictionary_ != nullptr; }
  const std::filesystem::path& path() const override { return path_; }
  std::filesystem::path directory() const override;
  void runScript(const std::string& text, const std::vector<std::pair<std::string, Value>>& params,
                 RowSink* sink) override {
    runScript(text, params, sink, SourcePosition{});
  }
  // The same for a text cut out of a larger input (a shell's script) at `start`, so that
  // errors name that input's lines.
  void runScript(const std::string& text, const std::vector<std::pair<std::string, Value>>& params,
                 RowSink* sink, SourcePosition start);
  // The same for one statement a shell has parsed from its input already.
  void runStatement(const script::Statement& statement,
                    const std::vector<std::pair<std::string, Value>>& params, RowSink* sink);
  bool scriptReturned() const override;
  const std::vector<std::string>& freeTableWarnings() const override { return freeTableWarnings_; }
  std::unique_ptr<Cursor> openTable(const std::string& name, OpenMode mode,
                                    CollationMismatch onMismatch) override;
  void deleteTable(const std::string& name) override;
  std::string tableProperty(const std::string& table, const std::string& name) override;
  void closeCachedStatements() override;
  std::size_t cachedStatements() const override { return statements_.size(); }
  std::int64_t changedRows() const override { return changedRows_; }
  std::int64_t tableCopies() const override { return tableCopies_; }
  std::int64_t copiedRecords() const override { return copiedRecords_; }

  // --- script::ScriptHost (and the transactions and CREATE TABLE of Connection)
  void execute(const std::string& sqliteSql, const script::Params& params,
               script::RowSink* sink) override;
  void beginTransaction() override;
  void commit() override;
  void rollback() override;
  bool inTransaction() override;
  std::int64_t selectIntoTable(const std::string& table, const std::string& sqliteSelect,
                               const script::Params& params) override;  // select_into.h
  void createDatabase(const std::string& path, const std::string& password,
                      bool encrypt) override;
  void createTable(const TableDef& def) override;
  void callSystemProcedure(const std::string& name, const std::vector<Value>& args,
                           script::RowSink* sink) override;  // system_procedures.h
  void createProcedure(const script::RoutineDef& def) override;
  void createFunction(const script::RoutineDef& def) override;
  void createTrigger(const script::TriggerDef& def) override;
  void createView(const script::ViewDef& def) override;
  void grant(const script::GrantDef& def) override;
  std::optional<script::RoutineDef> findProcedure(const std::string& name) override;
  std::optional<script::RoutineDef> findFunction(const std::string& name) override;
  void enterRoutine(const std::string& name, bool isTrigger) override;  // rights
  void leaveRoutine() override;
  // The date format and dictionary path of this connection, also inside routine expressions.
  const functions::FunctionEnvironment& functionEnvironment() override { return environment_; }

  // The dictionary, or an error naming `what` as needing one.
  store::Dictionary& requireDictionary(const std::string& what);
  // After sp_CreateLink: the links are read again.
  void linksChanged();

 private:
  Session() = default;
  void prepare();
  // Before a script or statement of the user: the date format, the parameters.
  void enterScript(const std::vector<std::pair<std::string, Value>>& params);
  std::shared_ptr<const script::StoredTrigger> storedTrigger(const std::string& name);
  std::optional<script::RoutineDef> loadRoutine(const std::string& name, const char* kind);
  void storeRoutine(const script::RoutineDef& def, const char* kind);
  // Lets a change made outside the store's tables (files) settle after a statement.
  void settle();

  std::unique_ptr<store::Dictionary> dictionary_;
  sqlite3* ownDb_ = nullptr;  // the in-memory store of a directory connection
  std::vector<std::string> freeTableWarnings_;  // DOS tables a directory connection left out
  // Stored triggers by lower-case name, filled as they first fire.
  std::unordered_map<std::string, std::shared_ptr<const script::StoredTrigger>> triggers_;
  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
  functions::FunctionEnvironment environment_;
  std::unique_ptr<script::Interpreter> interpreter_;
  std::unique_ptr<FunctionRegistry> functions_;
  // What prepares the user's statements: the links they name are attached, their rights
  // checked (neither on a directory connection), the DOS tables they name made readable.
  std::unique_ptr<RightsGuard> rights_;
  std::unique_ptr<links::LinkAttacher> links_;
  std::unique_ptr<FreeTableDiscovery> freeTables_;
  std::unique_ptr<Transactions> transactions_;
  StatementCache statements_;  // by cache key (RightsGuard::cacheKey)
  // The fields of the tables written, for normalising writes: every INSERT or UPDATE text not
  // prepared before needs its table's fields (a script of INSERT statements, one per row).
  // Forgotten after every statement that may have undone or changed a definition without
  // the schema version showing it (see execute).
  std::unique_ptr<TableFieldsCache> tableFields_;
  // Cached statements that write a catalog table (their own write or a trigger's), by address.
  std::unordered_set<sqlite3_stmt*> catalogWriters_;
  // Procedures by lower-case name, read from the catalog once: EXECUTE PROCEDURE runs for
  // every row a trigger books. The dialect cannot change or drop a procedure once stored.
  std::unordered_map<std::string, script::RoutineDef> procedures_;
  std::int64_t tableCopies_ = 0;
  std::int64_t copiedRecords_ = 0;
  std::int64_t changedRows_ = 0;
  int executing_ = 0;     // statements being stepped, one inside another
  int routineDepth_ = 0;  // routines and triggers running
};

// The session behind a connection: for the engine's own tools and tests, which reach below the
// public interface (the dictionary, the SQLite connection). Every engine::Connection is one.
Session& sessionOf(Connection& connection);

}  // namespace engine::connection
