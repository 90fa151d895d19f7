/*
 * Finds common table expressions by shape alone: at each name it looks ahead over an optional
 * column list, AS and the materialization hint for an opening parenthesis. No grammar is followed,
 * so nested declarations are found too.
 */
#include "engine/access/cte_names.h"

#include <cstddef>

#include "engine/base/text.h"

namespace engine::access {

std::set<std::string> declaredTableExpressionNames(const std::vector<SqlToken>& tokens) {
  std::set<std::string> names;
  auto symbol = [&](std::size_t k, char c) {
    return k < tokens.size() && tokens[k].kind == SqlTokenKind::Symbol && tokens[k].text[0] == c;
  };
  auto word = [&](std::size_t k, std::string_view w) {
    // Quoted too: more names found only means more reads checked against the user.
    return k < tokens.size() && tokens[k].kind == SqlTokenKind::Name &&
           equalsIgnoreCase(tokens[k].text, w);
  };
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind != SqlTokenKind::Name) continue;
    std::size_t next = k + 1;
    if (symbol(next, '(')) {  // the column list
      int depth = 0;
      for (; next < tokens.size(); ++next) {
        if (symbol(next, '(')) ++depth;
        // In `t(a, b) AS (` depth returns to 0 after b, and next then moves on to AS. An unclosed
        // list runs past the end, where word and symbol answer false.
        if (symbol(next, ')') && --depth == 0) break;
      }
      ++next;
    }
    if (!word(next, "AS")) continue;
    ++next;
    if (word(next, "NOT")) ++next;
    if (word(next, "MATERIALIZED")) ++next;
    if (symbol(next, '(')) names.insert(toLowerAscii(tokens[k].text));
  }
  return names;
}

}  // namespace engine::access
