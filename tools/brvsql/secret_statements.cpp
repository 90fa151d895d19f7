/*
 * Decides from the dialect's tokens whether a statement may hold a password, and masks its string
 * literals if so. Masking asks mayCarryPassword first, so text without a mark comes back
 * unchanged. Both err towards hiding when the text cannot be tokenized.
 */
#include "tools/brvsql/secret_statements.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/script/lexer.h"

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
      // A mark may stand anywhere inside a token, so ADMIN_PASSWORD matches, and so does a literal
      // holding a whole sp_CreateUser call.
      if (lower.find(mark) != std::string::npos) return true;
    }
  }
  return false;
}

std::string withPasswordsMasked(std::string_view text) {
  if (!mayCarryPassword(text)) return std::string(text);
  std::vector<Token> tokens;
  try {
    tokens = engine::script::tokenize(text);
  } catch (const engine::Error&) {
    return std::string(text.substr(0, std::min(text.find('\''), text.size()))) + "'***";
  }
  std::string out;
  // from is the end of the last literal replaced; text between literals is copied as typed,
  // comments and spacing included.
  std::size_t from = 0;
  for (const Token& token : tokens) {
    if (token.kind != TokenKind::String) continue;
    out.append(text.substr(from, token.offset - from));
    out += "'***'";
    from = token.offset + token.length;
  }
  // substr throws when its start lies beyond the end, hence the cap.
  out.append(text.substr(std::min(from, text.size())));
  return out;
}

}  // namespace brvsql
