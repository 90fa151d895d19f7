// SQL functions the store's own constraints and triggers call; registered on every connection.
#pragma once

#include <sqlite3.h>

namespace engine::store {

// _dd_round(x, scale): x rounded half away from zero to scale decimals (see field_values.h).
// Also registers the scalar-function library of the dialect.
void registerEngineFunctions(sqlite3* db);

}  // namespace engine::store
