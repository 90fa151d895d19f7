// The engine's library of built-in scalar functions, one implementation shared by two callers:
// SQLite, through registerScalarFunctions (sqlite_functions.h), and the procedural runtime,
// which calls them by name with its own values (decimals included) through call().
//
// docs/sql.md lists every function with its arguments, null behaviour and errors.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/functions/environment.h"
#include "engine/functions/scalar_value.h"

namespace engine::functions {

// The longest text the engine builds in one value: the results of REPEAT, SPACE and CONCAT,
// and every text of the procedural runtime (variables, joins). Beyond it a value is a
// mistake, not data, and stopping it early keeps a runaway loop from taking all memory.
inline constexpr std::size_t MaxTextBytes = 100'000'000;

using Arguments = std::span<const ScalarValue>;
using Implementation = ScalarValue (*)(Arguments args, const FunctionEnvironment& env);

struct FunctionInfo {
  std::string name;  // as the dialect writes it, upper case
  int minArgs = 0;
  int maxArgs = 0;  // -1: any number from minArgs on
  // A null argument gives null without running the function. Functions about nulls
  // (IFNULL, COALESCE, ...) see their nulls.
  bool nullGivesNull = true;
  // Reads the date format, the dictionary path or the clock: its result may change between
  // two calls with equal arguments, so SQLite must never take it for deterministic.
  bool readsEnvironment = false;
  // SQLite's own function of this name behaves the same way: it is left in place there, and
  // the implementation here serves the procedural runtime alone.
  bool sameInSqlite = false;
  // The name SQLite knows the function by when the dialect's name is a keyword of SQLite's
  // grammar (LEFT, RIGHT, INSERT, ISNULL): the dialect's translator writes calls this way.
  std::string sqliteName;
  Implementation implementation = nullptr;
};

// Every built-in function, in the order docs/sql.md lists them.
const std::vector<FunctionInfo>& scalarFunctions();
// Looked up without regard to case; nullptr when there is none.
const FunctionInfo* findScalarFunction(std::string_view name);

// How many arguments the function takes, in words: "takes 1 argument", "takes 2 to 3
// arguments", "takes at least 1 argument".
std::string argumentCountText(const FunctionInfo& function);

// Runs a function. Throws engine::Error: UnknownFunction, FunctionArgumentCount, or the function's
// own failure, its message beginning with the function's name and its object the name.
ScalarValue call(std::string_view name, Arguments args, const FunctionEnvironment& env);
ScalarValue call(const FunctionInfo& function, Arguments args, const FunctionEnvironment& env);

}  // namespace engine::functions
