// Appends every record of a cursor to a dictionary table in one piece, for table copies.
//
// Appending record by record keeps the table's indexes up to date after every row and runs
// the store's normalising trigger for each; for a whole table both cost far more than the
// rows themselves. The bulk append sets the table's indexes and the store's own triggers
// aside, loads the rows with one prepared insert, and builds the indexes again, all inside one
// savepoint: when anything fails, the table is as it was before, rows and indexes alike.
//
// Values are normalised and checked as every write is (field_values.h), here before they are
// written, which is why the store's triggers may stand aside; the row check (CHECK) stays,
// and the dictionary's own triggers (stored triggers, integrity rules) fire for every row.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/cursor.h"
#include "engine/base/schema.h"

namespace engine::store {

class Dictionary;

// Appends the records of `source`, from its first in its current order, to table `def`.
// `sourceFieldOf[i]` is the source field that fills field i of `def`, or -1: then the field gets
// its default (AutoInc its next number). A value that does not fit fails the whole append
// with the field's error, prefixed by the record number and the source table's name; a unique
// index that the new rows give equal keys fails it with 7057 naming the keys. Returns the
// number of records appended. Leaves the source past its last record. `progress`, when set,
// hears of the records inserted so far every kCopyProgressInterval records; `copiedRow`, when
// set, each record's values as they are inserted (CopiedRow), before the indexes are built
// again. A source that reads on its own (Cursor::readsOnItsOwn) is read, converted and handed
// to `copiedRow` on a helper thread, a little ahead of the inserts; `recordNumberOf` and
// `copiedRow` then run there too.
std::int64_t bulkAppend(Dictionary& dictionary, const TableDef& def, Cursor& source,
                        const std::vector<int>& sourceFieldOf, const RecordNumberOf& recordNumberOf,
                        const CopyProgress& progress = {}, const CopiedRow& copiedRow = {});

}  // namespace engine::store
