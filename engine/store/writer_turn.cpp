#include "engine/store/writer_turn.h"

#include <thread>

#include "engine/base/error.h"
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
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if ((rc & 0xFF) == SQLITE_READONLY) rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throwSqlite(db, rc);
}

}  // namespace engine::store
