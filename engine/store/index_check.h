// The check of a table's indexes against its records, made after every rebuild.
//
// Each index is walked in its stored order and every key compared with the one before it
// under the comparison in effect (the fields' collations), and the index entries are
// compared with the records through an order-independent sum of hashes of (row, key): an
// index out of order, or one that misses a record or holds one too many, is an error rather
// than a rebuilt index. The records are read once for all indexes of the table.
#pragma once

#include <sqlite3.h>

#include "engine/schema.h"

namespace engine::store {

// Throws 5174 (index must be rebuilt) naming the table, the index tag and what is wrong.
void checkIndexesAgainstRecords(sqlite3* db, const TableDef& def);

}  // namespace engine::store
