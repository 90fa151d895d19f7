// Writers of one dictionary take turns.
//
// SQLite lets a waiting connection retry its lock now and then; a process that commits short
// transactions one after another takes the lock again between two retries of the other, and
// the other's short write fails after the busy timeout although it only ever waited for
// someone else's short writes. So every write transaction of the engine starts in turn: the
// writer first takes the turn (a lock on one byte of the dictionary file, far from SQLite's
// lock bytes), then SQLite's write lock (BEGIN IMMEDIATE), and then gives the turn on. A
// writer that waits holds the turn, so the one that just committed cannot start again before
// it: the two alternate. Readers do not take turns.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

namespace engine::store {

// How long a statement waits for a lock another connection holds before it fails.
inline constexpr std::chrono::seconds kLockWait{30};

// Installs the engine's busy handler on `db`: short, even waits up to kLockWait.
void waitWhileBusy(sqlite3* db);

class WriterTurn {
 public:
  // `fd` is an open descriptor of the dictionary `file`, kept open by the caller; a descriptor
  // opened only for reading gives no turns (the dictionary cannot be written then anyway).
  WriterTurn(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {}

  // Begins a write transaction on `db` in turn. Throws when the turn or SQLite's lock does
  // not come within kLockWait. On a dictionary that cannot be written the transaction begins
  // as a plain one, and the write itself reports why.
  void beginWrite(sqlite3* db);

 private:
  int fd_;
  std::filesystem::path file_;
};

}  // namespace engine::store
