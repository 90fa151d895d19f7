#include "tools/brvsql/secret_statements.h"

#include <array>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/script/lexer.h"
#include "engine/text.h"

namespace brvsql {

namespace {

using engine::script::Token;
using engine::script::TokenKind;

// In lower case, as the tokens are compared.
constexpr std::array<std::string_view, 5> kPasswordMarks = {
    "password", "sp_createuser", "sp_createlink", "sp_modifydatabase", "sp_modifyuserproperty"};

// Tokens with text of their own; symbols and numbers cannot name a password.
bool hasText(TokenKind kind) {
  switch (kind) {
    case TokenKind::Word:
    case TokenKind::QuotedName:
    case TokenKind::BracketedName:
    case TokenKind::String:
    case TokenKind::Parameter:
    case TokenKind::Variable:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool mayCarryPassword(std::string_view text) {
  std::vector<Token> tokens;
  try {
    tokens = engine::script::tokenize(text);
  } catch (const engine::Error&) {
    return true;
  }
  for (const Token& token : tokens) {
    if (!hasText(token.kind)) continue;
    const std::string lower = engine::toLowerAscii(token.text);
    for (std::string_view mark : kPasswordMarks) {
      if (lower.find(mark) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace brvsql
