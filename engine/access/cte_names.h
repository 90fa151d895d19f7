// The names a statement declares for common table expressions (WITH name AS (...)).
//
// SQLite's authorizer names the view or trigger a read happens inside, and names a common
// table expression in the same place. The rights treat the body of a view or trigger as the
// dictionary's, so they must know which of those names the user's own statement declared:
// a read inside one of them is the user's own read.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/access/sql_tokens.h"

namespace engine::access {

// Every name, in lower case (ASCII, as SQLite compares names), that stands where a common
// table expression is declared: `name [(columns)] AS [[NOT] MATERIALIZED] (`, anywhere in the
// statement's tokens (splitSql: split as SQLite splits it, comments, quotes, brackets and
// parameters alike, so a declaration cannot hide from this scan and still reach SQLite). A
// name found in another place that happens to have this shape is kept as well: more names
// only mean more reads checked against the user.
std::set<std::string> declaredTableExpressionNames(const std::vector<SqlToken>& tokens);

}  // namespace engine::access
