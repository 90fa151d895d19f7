// Statements that may delete rows without saying DELETE: the REPLACE conflict resolution of
// `REPLACE INTO`, `INSERT OR REPLACE` and `UPDATE OR REPLACE` deletes every row that stands
// in the way of the new one. SQLite neither reports that delete to the authorizer nor, with
// recursive triggers off, fires delete triggers for it, so the engine finds such statements
// in their text.
#pragma once

#include <vector>

#include "engine/access/sql_tokens.h"

namespace engine::access {

// Whether a statement, split by splitSql, resolves a conflict by REPLACE anywhere in it (its
// triggers' statements take the outer statement's resolution, so one is enough). Words inside
// strings, quoted names and comments do not count; `OR replace(...)`, the text function, does
// not either.
bool mayReplaceRows(const std::vector<SqlToken>& tokens);

}  // namespace engine::access
