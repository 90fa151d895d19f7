// Turns a statement (or an expression) of the dialect into SQLite's language:
//   SELECT [DISTINCT] TOP n [START AT m] ...  ->  SELECT [DISTINCT] ... LIMIT n [OFFSET m-1]
//   CAST(x AS Char(5)), CONVERT(x, SQL_INTEGER)  ->  SQLite casts (see types.h)
//   :Name, @Name  ->  :name, @name (lower case; the names that appear are collected)
// Everything else passes through as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/lexer.h"

namespace engine::script {

struct SqlText {
  std::string sql;
  // Parameters and variables the text refers to, each once, as they stand in `sql`
  // (":name" or "@name").
  std::vector<std::string> refs;
  // The one-row tables of a routine's frame that the text reads ("__input", "__new", "__old").
  std::vector<std::string> frameTables;
};

// Translates tokens[begin, end) of `source`.
SqlText translate(std::string_view source, const std::vector<Token>& tokens, std::size_t begin,
                  std::size_t end);

// The key under which a parameter or variable token is bound: ":name" or "@name", lower case.
std::string bindingName(const Token& t);

// Index of the ")" that closes the "(" at tokens[open], or throws a syntax error.
std::size_t matchingParen(const std::vector<Token>& tokens, std::size_t open);

}  // namespace engine::script
