// Error codes of the free-table layer, beside the engine's own in engine/error.h (which it
// also raises: 5004, 5174, 7008, the value errors 7200-7203, 7221 table in use, 7243 field
// not found, 7247 cursor state). Each one has a row in docs/errors.md.
#pragma once

#include "engine/error.h"

namespace engine::code {

inline constexpr int DosTableDamaged = 7401;         // .dbf header or records contradict the file
inline constexpr int DosMemoDamaged = 7402;          // .dbt memo pointer or text outside the file
inline constexpr int IndexExpressionUnsupported = 7403;  // .ntx key outside the supported subset
inline constexpr int TextNotRepresentable = 7404;    // text has a character the code page lacks
inline constexpr int InvalidTableDefinition = 7405;  // fields a dBASE table cannot hold
inline constexpr int DosFileWriteFailed = 7406;      // writing a .dbf, .dbt or .ntx failed

}  // namespace engine::code
