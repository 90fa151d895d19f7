/*
 * Answers whether SQL may call a function by asking two sources in turn: the engine's own table,
 * then a fixed list of SQLite names. The list is copied once into a hash set, on the first query.
 * A name found in neither gives false, so a function that SQLite adds stays out until it is listed
 * here.
 */
#include "engine/functions/function_surface.h"

#include <string>
#include <unordered_set>

#include "engine/base/text.h"
#include "engine/functions/library.h"

namespace engine::functions {

const std::vector<std::string_view>& sqliteFunctionsOffered() {
  static const std::vector<std::string_view> names = {
      // aggregates
      "count", "sum", "total", "avg", "min", "max", "group_concat",
      // window functions
      "row_number", "rank", "dense_rank", "percent_rank", "cume_dist", "ntile", "lag", "lead",
      "first_value", "last_value", "nth_value",
      // text, null handling and values
      "char", "coalesce", "glob", "hex", "ifnull", "iif", "instr", "like", "ltrim", "printf",
      "format", "quote", "random", "randomblob", "replace", "rtrim", "trim", "typeof", "unicode",
      "zeroblob", "likelihood", "likely", "unlikely", "changes", "total_changes",
      "last_insert_rowid",
      // dates
      "date", "time", "datetime", "julianday", "strftime", "unixepoch", "current_date",
      "current_time", "current_timestamp",
      // mathematics
      "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "cos", "cosh", "degrees", "exp",
      "ln", "log", "log10", "log2", "pi", "pow", "radians", "sin", "sinh", "sqrt", "tan", "tanh",
      "trunc"};
  return names;
}

bool isOfferedFunction(std::string_view name) {
  static const std::unordered_set<std::string> offered = [] {
    std::unordered_set<std::string> s;
    // Entries go in as written while lookups are lowered, so a list entry with a capital letter
    // would never match.
    for (std::string_view n : sqliteFunctionsOffered()) s.emplace(n);
    return s;
  }();
  // The engine's table also answers to its SQLite-side names, so "__isnull" passes as well as
  // "ISNULL".
  return findScalarFunction(name) != nullptr || offered.count(toLowerAscii(name)) != 0;
}

}  // namespace engine::functions
