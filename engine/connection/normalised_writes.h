// Puts the normalisation of dictionary fields into the statements that write them. Every value
// an INSERT or REPLACE (its upsert included) or an UPDATE assigns to a field of a dictionary
// table is wrapped in its field's normalisation (text right-trimmed, numbers rounded to the
// field's scale), so the row arrives at the table's row check as the field stores it.
//
// Doing this in the statement, not in a trigger of the table, keeps writes that come normalised
// (the table component, table copies) free of a trigger program per row. The row check refuses
// a value that is not normalised, so a write path that escaped this rewrite fails instead of
// storing a value the field would not keep.
#pragma once

#include <sqlite3.h>

#include <string>

namespace engine::connection {

// SQL of one SQLite statement of the connection `db` with its writes into dictionary tables
// (of the main dictionary or an attached link, found in that dictionary's catalog) normalised;
// any other statement comes back as it is.
std::string normaliseWrites(sqlite3* db, const std::string& sql);

}  // namespace engine::connection
