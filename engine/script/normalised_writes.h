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

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/schema.h"

namespace engine::script {

// The fields of the dictionary table `table` in the database `schema` ("main" or a link's
// alias), in table order; nullopt when it is no dictionary table there (a free table, a view,
// a catalog table).
using FieldLookup = std::function<std::optional<std::vector<FieldDef>>(const std::string& schema,
                                                                       const std::string& table)>;

// SQL of one SQLite statement with its writes into dictionary tables normalised; any other
// statement comes back as it is. `normalised(field, value)` is the SQL of `value` normalised
// for `field`.
std::string normaliseWrites(const std::string& sql, const FieldLookup& fields,
                            const std::function<std::string(const FieldDef&, const std::string&)>&
                                normalised);

}  // namespace engine::script
