// SQL functions the store's own constraints and triggers call; registered on every connection.
#pragma once

#include <sqlite3.h>

namespace engine::store {

// _dd_round(x, scale): x rounded half away from zero to scale decimals (see field_values.h).
// _dd_rtrim(x): x without trailing blanks.
// _dd_fits(rule, values...): the row check of a table (table_ddl.cpp); fails the statement with
// the engine error that names table and field of the first value that does not fit.
// _dd_unnormalised(rule, values...): 1 when the normalising trigger would change a value.
// The store uses names of its own so that the dialect's functions, which replace some of
// SQLite's built-ins, cannot change what its checks and triggers mean.
void registerEngineFunctions(sqlite3* db);

}  // namespace engine::store
