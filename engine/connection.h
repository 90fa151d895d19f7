// A connection of the engine: either logged in to a dictionary, or bound to a directory of free
// tables (no dictionary: CREATE DATABASE and free-table SQL only).
//
// It is the script runner's host: every query and data change of a script runs here, on the
// SQLite connection that carries the engine's collations and functions, and dictionary
// statements (CREATE DATABASE, CREATE TABLE, system procedures, routines) reach the store.
//
// Rights, links, integrity rules and trigger switching come from engine/access, engine/links and
// engine/integrity. Triggers are native SQLite triggers that hand their rows to the stored
// body through `__run_trigger` (engine/script/native_triggers.h).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/functions/environment.h"
#include "engine/script/host.h"
#include "engine/statement_cache.h"
#include "engine/store/dictionary.h"

namespace engine::script {
class Interpreter;
struct StoredTrigger;
}
namespace engine::access {
class ConnectionGuard;  // rights, links and integrity rules of the connection
}

namespace engine {

class Connection : public script::ScriptHost {
 public:
  // Logs in to the dictionary `file`.
  static std::unique_ptr<Connection> toDictionary(const std::filesystem::path& file,
                                                  const std::string& user,
                                                  const std::string& password);
  // A connection to the directory `dir` (which must exist).
  static std::unique_ptr<Connection> toDirectory(const std::filesystem::path& dir);

  ~Connection() override;

  bool isDictionary() const { return dictionary_ != nullptr; }
  // The dictionary; null for a directory connection.
  store::Dictionary* dictionary() const { return dictionary_.get(); }
  // The dictionary file, or the directory.
  const std::filesystem::path& path() const { return path_; }
  // The directory that holds the dictionary, or the directory itself.
  std::filesystem::path directory() const;
  sqlite3* db() const { return db_; }

  // Runs a script of the dialect with named parameters (names without ":").
  void runScript(const std::string& text, const std::vector<std::pair<std::string, Value>>& params,
                 script::RowSink* sink);
  // The last script ended with RETURN at its own level (see runScript).
  bool scriptReturned() const;

  // Messages for the DOS tables of a directory connection that could not be read; empty for
  // a dictionary connection.
  const std::vector<std::string>& freeTableWarnings() const { return freeTableWarnings_; }

  // Opens a table of the dictionary for a table component, with the user's rights checked
  // as SQL checks them (engine/access/rights_checked_cursor.h).
  std::unique_ptr<Cursor> openTable(const std::string& name, OpenMode mode,
                                    CollationMismatch onMismatch);

  // Frees cached statements that are not running.
  void closeCachedStatements();
  // Statements kept for reuse: at most StatementCache::kDefaultCapacity that are not running.
  std::size_t cachedStatements() const { return statements_.size(); }

  // Prepares one statement of SQLite's language with the user's rights checked; the caller
  // finalizes it (nullptr for only a comment or white space). A table name SQL does not know
  // that names a DOS table file ("k118kaev.dbf", a path; on a directory connection also a
  // table created since connecting) is made readable first.
  sqlite3_stmt* prepareStatement(const std::string& sql);

  // Rows changed so far by the INSERT, UPDATE and DELETE statements of the user's scripts
  // themselves (sqlite3_changes of each): not rows that triggers, routines or definitions wrote.
  std::int64_t changedRows() const { return changedRows_; }

  // SELECT ... INTO table statements run so far, and the rows they copied.
  std::int64_t tableCopies() const { return tableCopies_; }
  std::int64_t copiedRecords() const { return copiedRecords_; }

  // --- script::ScriptHost
  void execute(const std::string& sqliteSql, const script::Params& params,
               script::RowSink* sink) override;
  void beginTransaction() override;
  void commit() override;
  void rollback() override;
  bool inTransaction() override;
  std::int64_t selectIntoTable(const std::string& table, const std::string& sqliteSelect,
                               const script::Params& params) override;  // engine/select_into.h
  void createDatabase(const std::string& path, const std::string& password,
                      bool encrypt) override;
  void createTable(const TableDef& def) override;
  void callSystemProcedure(const std::string& name, const std::vector<Value>& args,
                           script::RowSink* sink) override;
  void createProcedure(const script::RoutineDef& def) override;
  void createFunction(const script::RoutineDef& def) override;
  void createTrigger(const script::TriggerDef& def) override;
  void createView(const script::ViewDef& def) override;
  void grant(const script::GrantDef& def) override;
  std::optional<script::RoutineDef> findProcedure(const std::string& name) override;
  std::optional<script::RoutineDef> findFunction(const std::string& name) override;
  void enterRoutine(const std::string& name, bool isTrigger) override;  // rights: engine/access
  void leaveRoutine() override;
  // The date format and dictionary path of this connection, also inside routine expressions.
  const functions::FunctionEnvironment& functionEnvironment() override { return environment_; }

 private:
  std::shared_ptr<const script::StoredTrigger> storedTrigger(const std::string& name);
  Connection() = default;
  void prepare();
  store::Dictionary& requireDictionary(const char* what);
  void storeRoutine(const script::RoutineDef& def, const char* kind);
  std::optional<script::RoutineDef> loadRoutine(const std::string& name, const char* kind);
  void registerStoredFunction(const script::RoutineDef& def);
  void settle();
  // Steps `stmt` to its end, handing its rows to `sink` (may be null).
  void stepAll(sqlite3_stmt* stmt, script::RowSink* sink);

  std::unique_ptr<store::Dictionary> dictionary_;
  sqlite3* ownDb_ = nullptr;  // the in-memory store of a directory connection
  std::vector<std::string> freeTableWarnings_;  // DOS tables a directory connection left out
  // Stored triggers by lower-case name, filled as they first fire.
  std::unordered_map<std::string, std::shared_ptr<const script::StoredTrigger>> triggers_;
  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
  functions::FunctionEnvironment environment_;
  std::unique_ptr<script::Interpreter> interpreter_;
  std::unique_ptr<access::ConnectionGuard> guard_;  // rights, links, integrity: engine/access
  StatementCache statements_;  // by cache key (see guard_)
  // Procedures by lower-case name, read from the catalog once: EXECUTE PROCEDURE runs for
  // every row a trigger books. The dialect cannot change or drop a procedure once stored.
  std::unordered_map<std::string, script::RoutineDef> procedures_;
  std::vector<std::unique_ptr<script::RoutineDef>> functionDefs_;
  std::int64_t tableCopies_ = 0;
  std::int64_t copiedRecords_ = 0;
  std::int64_t changedRows_ = 0;
  int executing_ = 0;     // statements being stepped, one inside another
  int routineDepth_ = 0;  // routines and triggers running
};

}  // namespace engine
