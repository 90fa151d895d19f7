// Error codes of the SQL dialect: parsing, parameters, variables and the procedural runtime.
// Failures of SQLite and of the dictionary keep the codes the host gives them; conversions
// and arithmetic fail with the codes of the function library (engine/functions).
#pragma once

#include <string>

#include "engine/error.h"

namespace engine::script {

namespace code {
inline constexpr int SyntaxError = 2101;         // the script does not parse
inline constexpr int ParameterMissing = 2102;    // a :name of the script has no value
inline constexpr int UnknownVariable = 2103;     // a variable used before it is declared
inline constexpr int UnknownProcedure = 2105;    // EXECUTE PROCEDURE of a name nobody defines
inline constexpr int NotAllowedHere = 2106;      // e.g. a transaction statement inside a routine
inline constexpr int NothingToRaise = 2107;      // RAISE; outside a CATCH block
inline constexpr int NestingTooDeep = 2108;      // routines, blocks or expressions nested too deep
inline constexpr int WrongArgumentCount = 2109;  // a routine called with too few or too many values
inline constexpr int TextTooLong = 2110;         // a text longer than functions::MaxTextBytes
inline constexpr int OutOfMemory = 2111;         // the script needed more memory than there is
}  // namespace code

// An error that names where in the script it arose: "line 3, column 7: ...".
inline engine::Error scriptError(int errorCode, int line, int column, const std::string& message) {
  return engine::Error(errorCode, "line " + std::to_string(line) + ", column " +
                                      std::to_string(column) + ": " + message);
}

// Running out of memory is an error of the script like any other: it has a code, CATCH ALL
// handles it, and it crosses SQLite's callbacks with its code kept.
inline engine::Error outOfMemory() {
  return engine::Error(code::OutOfMemory,
                       "out of memory: the script holds more data than there is memory for");
}

}  // namespace engine::script
