#include "engine/store/writer_turn.h"

#include <thread>

#include "engine/base/error.h"
#include "engine/store/catalog.h"
#include "engine/store/sqlite.h"
#include "platform/filelock.h"

namespace engine::store {

namespace {

// Beyond SQLite's lock bytes (from 1 GiB on, 512 bytes), which a dictionary never reaches.
constexpr long long kTurnByte = 0x40000000LL + 0x10000;

using Clock = std::chrono::steady_clock;

// The waits of one connection are one after another on its thread.
thread_local Clock::time_point waitingSince;

int busyHandler(void*, int attempts) {
  if (attempts == 0) waitingSince = Clock::now();
  if (Clock::now() - waitingSince >= kLockWait) return 0;
  // Short, even sleeps: the lock is often free for only a moment between two transactions.
  std::this_thread::sleep_for(std::chrono::microseconds(attempts < 100 ? 500 : 2000));
  return 1;
}

// BEGIN IMMEDIATE takes the write lock of every database of the connection. Once a linked
// dictionary is attached, every commit would then be a commit of several files (a
// super-journal, synced with its directory, beside the journal), and the linked dictionary's
// own writers would wait for writes that never touch it. On such a connection the transaction
// begins deferred and takes the write lock of this dictionary alone, by writing its
// application id over itself: a write with no read before it, so that a busy lock is waited
// for as BEGIN IMMEDIATE waits. A linked dictionary is locked when a statement writes to it.
int beginWriteOnMainOnly(sqlite3* db) {
  int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  const std::string claim = "PRAGMA main.application_id = " + std::to_string(kApplicationId);
  rc = sqlite3_exec(db, claim.c_str(), nullptr, nullptr, nullptr);
  // A dictionary that cannot be written keeps the plain transaction, as below.
  if (rc == SQLITE_OK || (rc & 0xFF) == SQLITE_READONLY) return SQLITE_OK;
  return rc;
}

bool hasAttachedDatabases(sqlite3* db) { return sqlite3_db_name(db, 2) != nullptr; }

}  // namespace

void waitWhileBusy(sqlite3* db) { sqlite3_busy_handler(db, busyHandler, nullptr); }

void WriterTurn::beginWrite(sqlite3* db) {
  const auto deadline = Clock::now() + kLockWait;
  bool holding = false;
  for (;;) {
    platform::ByteLock r = platform::tryLockByte(fd_, kTurnByte);
    if (r == platform::ByteLock::Taken) {
      holding = true;
      break;
    }
    if (r == platform::ByteLock::Unavailable) break;
    if (Clock::now() >= deadline)
      throw Error(code::SqlError,
                  "dictionary " + file_.string() + " is locked: other users have been writing for " +
                      std::to_string(kLockWait.count()) + " s",
                  file_.string());
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  struct Release {
    int fd;
    bool holding;
    ~Release() {
      if (holding) platform::unlockByte(fd, kTurnByte);
    }
  } release{fd_, holding};
  if (hasAttachedDatabases(db)) {
    const int rc = beginWriteOnMainOnly(db);
    if (rc == SQLITE_OK) return;
    const int extended = sqlite3_extended_errcode(db);
    const Error failure = errorFromSqlite(extended ? extended : rc, sqlite3_errmsg(db));
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw failure;
  }
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if ((rc & 0xFF) == SQLITE_READONLY) rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throwSqlite(db, rc);
}

}  // namespace engine::store
