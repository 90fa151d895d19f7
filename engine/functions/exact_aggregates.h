// SUM, TOTAL and AVG of SQL computed exactly: each value is taken as the exact decimal the
// runtime would take (a double at its shortest decimal form), so a sum of money does not
// depend on the number of rows or their order, and 0.1 + 0.2 is 0.3.
#pragma once

#include <sqlite3.h>

namespace engine::functions {

// Replaces SQLite's SUM, TOTAL and AVG (also as window functions) on this connection.
// Null and empty-set rules are SQLite's: SUM and AVG of no values are null, TOTAL is 0.0.
// SUM of integers alone is an integer and fails with "integer overflow" beyond 64 bits; SUM
// otherwise crosses back as a function result does (an integer when the exact sum has no
// decimals, else the nearest double). TOTAL and AVG are doubles, the nearest to the exact
// result. Values beyond what an exact decimal holds (infinities, more than 38 digits) make
// the result SQLite's floating-point sum. Throws engine::Error when SQLite refuses them.
void registerExactAggregates(sqlite3* db);

}  // namespace engine::functions
