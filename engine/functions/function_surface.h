// The functions SQL may call: the engine's built-in functions (library.h) and the part of
// SQLite's own functions that docs/sql.md lists. Everything else the linked SQLite offers
// (its full-text, R-tree and JSON functions, its introspection, extension loading) stays
// out of reach, whoever the user: a function that hands out addresses or installs pointers
// cannot be made safe by rights.
#pragma once

#include <string_view>
#include <vector>

namespace engine::functions {

// SQLite's functions SQL may call, lower case, in the order docs/sql.md lists them.
const std::vector<std::string_view>& sqliteFunctionsOffered();

// Whether SQL may call `name` (any case): a built-in function or an offered one of SQLite's.
bool isOfferedFunction(std::string_view name);

}  // namespace engine::functions
