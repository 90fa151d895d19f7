// The check of a table's indexes against its records, made after every rebuild.
//
// Each index is walked in its stored order and every key compared with the one before it
// under the comparison in effect (the fields' collations), and the index entries are
// compared with the records through an order-independent sum of hashes of (row, key): an
// index out of order, or one that misses a record or holds one too many, is an error rather
// than a rebuilt index. The records are read once for all indexes of the table.
//
// The parts are independent: the sums of the records add up over ranges of rows, and each
// index is walked on its own. On a large table, with the connection outside a transaction,
// they run at once on the calling thread (with the caller's connection) and on helper
// threads, each helper with a read connection of its own opened like every store
// connection, so that a rebuild waits on the check for its parts shared out among the cores
// rather than for their sum. Which part fails first does not change what is reported: the
// record scan's failure first, then the indexes in the table's order, as on one thread.
// Inside a transaction another connection would not see the rebuilt indexes, and on a small
// table a helper's connection costs more than it saves: both stay on the calling thread.
//
// Every part reads one state of the table: outside a transaction the calling thread holds a
// read transaction for the whole check, and each helper begins its own while that one holds
// (a writer cannot commit in rollback-journal mode while a reader holds its lock), so a
// writer that commits meanwhile is seen by no part. A helper that cannot begin its read at
// once (a writer waiting to commit blocks new readers) drops out rather than wait.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>

#include "engine/base/schema.h"

namespace engine::store {

// From about this many rows (the table's highest row number) the check runs in parallel.
inline constexpr std::int64_t kParallelIndexCheckRows = 50000;

struct IndexCheckThreads {
  // A helper thread per this many rows at most; fewer rows: the calling thread alone.
  std::int64_t fromRows = kParallelIndexCheckRows;
  // Helper threads at most, beside the calling thread; by default one per further core.
  unsigned helpers = defaultHelpers();

  static unsigned defaultHelpers();

  // For tests: runs on the calling thread once the check's read has begun, between the
  // record scan and the index walks on one thread, before any part or helper on several.
  std::function<void()> afterReadBegins;
};

// Throws 5174 (index must be rebuilt) naming the table, the index tag and what is wrong.
// Returns the number of threads that read the table for the check (1: the calling thread).
unsigned checkIndexesAgainstRecords(sqlite3* db, const TableDef& def,
                                    const IndexCheckThreads& threads = {});

}  // namespace engine::store
