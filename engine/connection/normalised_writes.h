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

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/schema.h"

namespace engine::connection {

// The fields of dictionary table `table` of the attached database `schema` ("main" or a link's
// alias), as its catalog declares them; nullopt when that database has no such table.
using TableFieldsLookup = std::function<std::optional<std::vector<FieldDef>>(
    const std::string& schema, const std::string& table)>;

// SQL of one SQLite statement with its writes into dictionary tables (of the main dictionary
// or an attached link, their fields found by `fieldsOf`) normalised; any other statement
// comes back as it is.
std::string normaliseWrites(const std::string& sql, const TableFieldsLookup& fieldsOf);
// The same with the fields read from the catalogs of the connection `db` for this statement.
std::string normaliseWrites(sqlite3* db, const std::string& sql);

}  // namespace engine::connection
