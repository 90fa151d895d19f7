// The text of a statement split into tokens as SQLite's tokenizer splits it: comments, quotes,
// brackets, numbers and parameters alike, so that a word found here is a word SQLite reads
// and one hidden from this scan cannot reach SQLite either.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine::access {

enum class SqlTokenKind { Name, Symbol, Other };

struct SqlToken {
  SqlTokenKind kind;
  std::string text;    // a name dequoted; a symbol as written
  bool bare = false;   // a name written without quotes or brackets: it may be a keyword
};

// The significant tokens of `sql` up to its end or its first NUL. Names (quoted or not, and
// string literals, which SQLite may read as names) and the symbols "(" and ")" carry their
// text; every other token is Other, so that it separates names as it does for SQLite.
std::vector<SqlToken> splitSql(std::string_view sql);

// Whether `t` is the bare word `word` (ASCII case ignored).
bool isBareWord(const SqlToken& t, std::string_view word);

}  // namespace engine::access
