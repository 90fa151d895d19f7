// Errors of the SQL dialect that name where in the script they arose. The dialect's codes
// (2101-2111) are in engine/base/error_codes.h; failures of SQLite and of the dictionary keep the
// codes the host gives them, conversions and arithmetic those of the function library.
#pragma once

#include <string>

#include "engine/base/error.h"

namespace engine::script {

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
