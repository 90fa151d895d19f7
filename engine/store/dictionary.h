// A data dictionary: one store file (SQLite, rollback journal) holding the catalog and the rows
// of every table, and beside it the .adt/.adi file pair of each table.
//
// A Dictionary object is one logged-in session on such a file. It owns the SQLite connection
// (collations and the engine's SQL functions registered on it) and keeps the table files in
// step with the store's transactions: files written or removed inside a transaction are
// restored when it rolls back.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/cursor.h"
#include "engine/base/error.h"
#include "engine/base/schema.h"
#include "engine/store/collation.h"
#include "engine/store/file_journal.h"
#include "engine/store/writer_turn.h"
#include "platform/filelock.h"

namespace engine::store {

class Dictionary {
 public:
  // CREATE DATABASE: a new dictionary file (and missing directories) with the administrator
  // "AdsSys" and the default properties. Refuses an existing file. Encryption is not offered.
  static void create(const std::filesystem::path& file, const std::string& adminPassword,
                     bool encrypt);

  // Logs in. Wrong user or password: LoginFailed; after Max_Failed_Attempts failures in a
  // row the user is locked for a while (UserLocked), the right password included.
  static std::unique_ptr<Dictionary> open(const std::filesystem::path& file,
                                          const std::string& user, const std::string& password);

  ~Dictionary();
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  sqlite3* db() const { return db_; }
  const std::filesystem::path& file() const { return file_; }
  std::filesystem::path directory() const { return file_.parent_path(); }
  const std::string& user() const { return user_; }
  bool isAdministrator() const { return isAdmin_; }

  // --- properties (sp_ModifyDatabase)
  void modifyDatabase(const std::string& name, const std::string& value);
  // The value of a property; "ADMIN_PASSWORD" is never readable.
  std::string property(const std::string& name);

  // --- users
  void createUser(const std::string& name, const std::string& password,
                  const std::string& description);

  // --- tables
  void createTable(const TableDef& def);
  // Deletes the table: its catalog description, its SQL table and its files, after the
  // removal steps of the layers above the store (addTableRemovalStep), in one change.
  void deleteTable(const std::string& name);
  // What the layers above the store keep about a table (integrity rules, stored triggers,
  // grants) goes with it: each such layer adds a step, which deleteTable runs inside its
  // transaction before the table goes.
  using TableRemovalStep = std::function<void(sqlite3* db, const std::string& table)>;
  void addTableRemovalStep(TableRemovalStep step);
  bool hasTable(const std::string& name);
  std::vector<std::string> tableNames();
  // The catalog's definition (fields and indexes); TableNotFound when there is none.
  TableDef tableDef(const std::string& name);
  // sp_CreateIndex90.
  void createIndex(const std::string& table, const std::string& indexFile, const std::string& tag,
                   const std::string& expression, const std::string& condition, int options,
                   int pageSize, const std::string& collation);
  // sp_ModifyTableProperty.
  void modifyTableProperty(const std::string& table, const std::string& name,
                           const std::string& value, const std::string& validation,
                           const std::string& failTable);
  std::string tableProperty(const std::string& table, const std::string& name);
  // sp_ModifyFieldProperty.
  void modifyFieldProperty(const std::string& table, const std::string& field,
                           const std::string& name, const std::string& value,
                           const std::string& validation, const std::string& failTable);

  std::filesystem::path adtPath(const std::string& table) const;
  std::filesystem::path adiPath(const std::string& table) const;

  // Opens a table as a cursor after checking its files against the catalog, taking a shared
  // or exclusive lock on its .adt, and comparing its index collation with the current one.
  std::unique_ptr<Cursor> openTable(const std::string& name, OpenMode mode,
                                    CollationMismatch onMismatch);
  // Rebuilds the indexes of one table, or of every table, and stamps their .adi with the
  // collation in effect. A rebuild that makes two unique keys equal fails with 7057 and
  // leaves the indexes as they were; one whose indexes then disagree with the records
  // (store/index_check.h) fails with 5174 and leaves a stamp that every open refuses (5175).
  void reindexTable(const std::string& name);
  void reindexAll();

  // --- transactions (refused when nested; the table files follow the outcome). A transaction
  // begins as a write, in turn with the dictionary's other writers (writer_turn.h).
  void beginTransaction();
  void commit();
  void rollback();
  bool inTransaction() const;
  // Runs `write` inside the open transaction, or else in one of its own begun in turn and
  // committed after it (rolled back when it throws). Every write outside an explicit
  // transaction goes through here, so that no writer takes SQLite's lock out of turn.
  void writeInTurn(const std::function<void()>& write);

  FileJournal& journal() { return journal_; }
  // Ends a change made outside an explicit transaction: its files are now final.
  void settleFiles();
  // Called as the store commits: flushes the files of the transaction. False, keeping the
  // reason for the commit's error, when one cannot be flushed (the store then rolls back).
  bool flushFilesForCommit() noexcept;

 private:
  Dictionary(sqlite3* db, std::filesystem::path file, platform::FileLock lock);
  void login(const std::string& user, const std::string& password);
  void writeAdi(const std::string& table, const CollationStamp& stamp = currentCollationStamp());
  void atomically(const char* name, const std::function<void()>& change);
  // Runs `sql`, which commits; a commit refused because a file could not be flushed fails
  // with that file's error rather than the store's.
  void runCommit(const std::string& sql);

  sqlite3* db_;
  std::filesystem::path file_;
  platform::FileLock lock_;
  WriterTurn turn_;
  std::string user_;
  bool isAdmin_ = false;
  FileJournal journal_;
  std::optional<Error> refusedCommit_;
  std::vector<TableRemovalStep> removalSteps_;
};

// Opens a store connection with the engine's collations, SQL functions and settings
// (rollback journal, waits for busy locks). Throws 7008 when the file cannot be opened.
// `waitForLocks` false: a lock another connection holds fails at once (SQLITE_BUSY) instead of
// being waited for.
sqlite3* openStore(const std::filesystem::path& file, bool create, bool waitForLocks = true);
// Registers the engine's collations and SQL functions on any connection of the engine.
void prepareConnection(sqlite3* db);

}  // namespace engine::store
