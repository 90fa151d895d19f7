// Opening a SQLite connection the way every store of the engine is opened: settings, busy
// waits, rollback journal, and the engine's collations and SQL functions.
#include "engine/store/dictionary.h"

#include "engine/base/error.h"
#include "engine/functions/library.h"
#include "engine/store/collation.h"
#include "engine/store/sql_functions.h"
#include "engine/store/sqlite.h"

namespace engine::store {

namespace {

// Set before SQLite initialises: the engine never asks for SQLite's memory statistics, and
// keeping them takes a process-wide lock around every allocation.
[[maybe_unused]] const int kSqliteConfigured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

}  // namespace

void prepareConnection(sqlite3* db) {
  registerCollations(db);
  registerEngineFunctions(db);
}

sqlite3* openStore(const std::filesystem::path& file, bool create, bool waitForLocks) {
  sqlite3* db = nullptr;
  // A connection belongs to one thread at a time, so SQLite's per-call locking of it is
  // pure cost (a lock and unlock around every step, bind and value call).
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw Error(code::FileCannotBeOpened,
                "dictionary " + file.string() + " cannot be opened: " + message, file.string());
  }
  try {
    sqlite3_extended_result_codes(db, 1);
    // Texts and blobs alike hold at most what the engine's text functions build (SQLite's own
    // bound is ten times that): a zeroblob(1e9) is refused, not carried through memory.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, static_cast<int>(functions::MaxTextBytes));
    if (waitForLocks) waitWhileBusy(db);
    // A rollback journal, not WAL: a commit that spans attached dictionaries is atomic only
    // with a rollback journal.
    exec(db, "PRAGMA journal_mode = DELETE");
    prepareConnection(db);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  return db;
}

}  // namespace engine::store
