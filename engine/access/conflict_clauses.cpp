/*
 * Scans the tokens pairwise for the two spellings of the replacing resolution and stops at the
 * first match.
 */
#include "engine/access/conflict_clauses.h"

namespace engine::access {

bool mayReplaceRows(const std::vector<SqlToken>& tokens) {
  auto bare = [&](std::size_t k, std::string_view word) {
    return k < tokens.size() && isBareWord(tokens[k], word);
  };
  auto opens = [&](std::size_t k) {
    return k < tokens.size() && tokens[k].kind == SqlTokenKind::Symbol && tokens[k].text == "(";
  };
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (bare(k, "REPLACE") && bare(k + 1, "INTO")) return true;
    // `a OR replace(b, 'x', 'y')` has a parenthesis at k + 2, so it is taken as the function call.
    if (bare(k, "OR") && bare(k + 1, "REPLACE") && !opens(k + 2)) return true;
  }
  return false;
}

}  // namespace engine::access
