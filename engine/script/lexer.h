// Splits the text of a script into tokens. Comments ("//" and "--" to the end of the line,
// "/* ... */") and white space are dropped; every token remembers where it stands so that
// errors can name line and column and routine bodies can be kept as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/source_position.h"
#include "engine/base/text.h"

namespace engine::script {

enum class TokenKind {
  Word,           // a bare identifier or keyword
  QuotedName,     // "quoted identifier"  (text without the quotes, "" undoubled)
  BracketedName,  // [bracketed identifier] (text without the brackets)
  String,         // 'string literal'     (text without the quotes, '' undoubled)
  Number,         // 12, 1.5, .5, 1e3
  Parameter,      // :name  (text = name without the colon)
  Variable,       // @name  (text = name with the "@")
  Symbol,         // operators and punctuation: ( ) , . = <> != <= >= || + - * / % < > ...
  Semicolon,
  End,            // after the last token
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  int line = 1;
  int column = 1;
  std::size_t offset = 0;  // of the first character in the source
  std::size_t length = 0;  // of the token in the source, quotes included

  // A bare word equal to `keyword` without regard to case.
  bool is(std::string_view keyword) const;
  bool isSymbol(std::string_view symbol) const { return kind == TokenKind::Symbol && text == symbol; }
  // The token as it stands in the source.
  std::string_view source(std::string_view text) const { return text.substr(offset, length); }
};

// Throws engine::Error (code::SyntaxError) for an unterminated string, name or comment.
std::vector<Token> tokenize(std::string_view text, SourcePosition start = {});

}  // namespace engine::script
