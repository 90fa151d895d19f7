/*
 * Reads type names from the token stream into field declarations and renders those declarations
 * again, as the dialect's own text or as SQLite expressions. readType looks the word up in a fixed
 * table, whose argument count decides whether a parenthesis is read, and moves the caller's
 * position once the whole type has been accepted. The declaration it fills is what typeName and
 * sqliteConvert work from. Nothing here keeps state between calls.
 */
#include "engine/script/types.h"

#include <string_view>

#include "engine/script/script_error.h"

namespace engine::script {

namespace {

struct TypeWord {
  std::string_view word;
  FieldType type;
  int arguments;  // 0 none, 1 length, 2 width and decimals (the decimals may be left out)
};

// SQL_* names are the forms CONVERT() takes; the others are the declaration names.
constexpr TypeWord kTypeWords[] = {
    {"char", FieldType::Char, 1},          {"character", FieldType::Char, 1},
    {"varchar", FieldType::Char, 1},       {"cichar", FieldType::CIChar, 1},
    {"cicharacter", FieldType::CIChar, 1}, {"short", FieldType::Short, 0},
    {"shortint", FieldType::Short, 0},     {"smallint", FieldType::Short, 0},
    {"integer", FieldType::Integer, 0},    {"int", FieldType::Integer, 0},
    {"numeric", FieldType::Numeric, 2},    {"decimal", FieldType::Numeric, 2},
    {"double", FieldType::Double, 0},      {"memo", FieldType::Memo, 0},
    {"string", FieldType::Memo, 0},        {"date", FieldType::Date, 0},
    {"logical", FieldType::Logical, 0},    {"boolean", FieldType::Logical, 0},
    {"timestamp", FieldType::Timestamp, 0}, {"autoinc", FieldType::AutoInc, 0},
    {"sql_char", FieldType::Memo, 0},      {"sql_varchar", FieldType::Memo, 0},
    {"sql_integer", FieldType::Integer, 0}, {"sql_smallint", FieldType::Short, 0},
    {"sql_numeric", FieldType::Numeric, 2}, {"sql_decimal", FieldType::Numeric, 2},
    {"sql_double", FieldType::Double, 0},  {"sql_float", FieldType::Double, 0},
    {"sql_date", FieldType::Date, 0},      {"sql_timestamp", FieldType::Timestamp, 0},
    {"sql_bit", FieldType::Logical, 0},
};

int readCount(const std::vector<Token>& tokens, std::size_t& pos, const char* what) {
  const Token& t = tokens[pos];
  // Six digits at most keep std::stoi within an int: 999999 passes, 1000000 is refused. The digit
  // test also turns away a number with a point, such as 5.5.
  if (t.kind != TokenKind::Number || t.text.find_first_not_of("0123456789") != std::string::npos ||
      t.text.size() > 6) {
    throw scriptError(code::SyntaxError, t.line, t.column,
                      std::string("expected the ") + what + " of the type, found '" + t.text + "'");
  }
  ++pos;
  return std::stoi(t.text);
}

void expectSymbol(const std::vector<Token>& tokens, std::size_t& pos, const char* symbol) {
  const Token& t = tokens[pos];
  if (!t.isSymbol(symbol)) {
    throw scriptError(code::SyntaxError, t.line, t.column,
                      std::string("expected '") + symbol + "' in the type, found '" + t.text + "'");
  }
  ++pos;
}

}  // namespace

bool isTextType(FieldType t) {
  return t == FieldType::Char || t == FieldType::CIChar || t == FieldType::Memo;
}

std::optional<FieldDef> readType(const std::vector<Token>& tokens, std::size_t& pos) {
  const Token& word = tokens[pos];
  if (word.kind != TokenKind::Word) return std::nullopt;
  const TypeWord* found = nullptr;
  // The words in the table are unique, so running on after a match changes nothing; with a
  // duplicate, the later entry would win.
  for (const TypeWord& w : kTypeWords) {
    if (equalsIgnoreCase(word.text, w.word)) found = &w;
  }
  if (!found) return std::nullopt;
  // Work goes on in a copy, so the caller's position stays on the word when an error is thrown
  // below. tokens[p] is read without a bounds check: the vector must hold a token after the type
  // word.
  std::size_t p = pos + 1;
  FieldDef def;
  def.type = found->type;
  bool hasArguments = tokens[p].isSymbol("(");
  // SQL_CHAR and SQL_VARCHAR do not come through here, since the table makes them Memo without
  // arguments: CONVERT(x, SQL_CHAR) needs no length, while a bare Char is an error.
  if (found->arguments == 1) {
    if (!hasArguments) {
      throw scriptError(code::SyntaxError, word.line, word.column,
                        "type " + word.text + " needs a length, as in " + word.text + "(10)");
    }
    ++p;
    def.length = readCount(tokens, p, "length");
    expectSymbol(tokens, p, ")");
    if (def.length < 1) {
      throw scriptError(code::SyntaxError, word.line, word.column,
                        "the length of type " + word.text + " must be at least 1");
    }
  } else if (found->arguments == 2 && hasArguments) {
    ++p;
    def.length = readCount(tokens, p, "width");
    if (tokens[p].isSymbol(",")) {
      ++p;
      def.decimals = readCount(tokens, p, "decimals");
    }
    expectSymbol(tokens, p, ")");
    // Numeric(10,5) passes; Numeric(5,5) fails because 5 >= 5, so at least one digit remains
    // before the point.
    if (def.length < 1 || def.decimals >= def.length) {
      throw scriptError(code::SyntaxError, word.line, word.column,
                        "type " + word.text + "(" + std::to_string(def.length) + "," +
                            std::to_string(def.decimals) +
                            ") needs a width from 1 and fewer decimals than its width");
    }
  } else if (found->arguments == 2) {
    def.length = 32;  // an undeclared Numeric: wide enough for any exact value the runtime makes
    def.decimals = 15;
  }
  // For a type without arguments p is just past the word, so the "(" in Integer(4) is left for the
  // caller to deal with.
  pos = p;
  return def;
}

std::string typeName(const FieldDef& type) {
  switch (type.type) {
    case FieldType::Char:
    case FieldType::CIChar:
      return std::string(engine::typeName(type.type)) + "(" + std::to_string(type.length) + ")";
    case FieldType::Numeric:
      return "Numeric(" + std::to_string(type.length) + "," + std::to_string(type.decimals) + ")";
    default:
      return engine::typeName(type.type);
  }
}

// Char, CIChar and Memo share one name, so the length is lost here and sqliteConvert has to apply
// it separately.
const char* convertTypeName(FieldType t) {
  switch (t) {
    case FieldType::Char:
    case FieldType::CIChar:
    case FieldType::Memo: return "SQL_CHAR";
    case FieldType::Short: return "SQL_SMALLINT";
    case FieldType::Integer:
    case FieldType::AutoInc: return "SQL_INTEGER";
    case FieldType::Numeric: return "SQL_NUMERIC";
    case FieldType::Double: return "SQL_DOUBLE";
    case FieldType::Date: return "SQL_DATE";
    case FieldType::Logical: return "SQL_BIT";
    case FieldType::Timestamp: return "SQL_TIMESTAMP";
  }
  return "SQL_CHAR";
}

// `e` is pasted in unchanged, so it must already be SQLite text. Char(5) gives substr(CONVERT(e,
// 'SQL_CHAR'), 1, 5): the cut follows the conversion, so it counts characters of the resulting
// text even when e is a number. Numeric(10,5) gives ROUND(CONVERT(e, 'SQL_NUMERIC'), 5), in which
// the width plays no part.
std::string sqliteConvert(const std::string& e, const FieldDef& type, bool declaredSize) {
  std::string call = "CONVERT(" + e + ", '" + convertTypeName(type.type) + "')";
  // Sizes in `type` are ignored in this case, so the 32 and 15 that readType fills in for a bare
  // Numeric round nothing.
  if (!declaredSize) return call;
  if (type.type == FieldType::Char || type.type == FieldType::CIChar) {
    return "substr(" + call + ", 1, " + std::to_string(type.length) + ")";
  }
  if (type.type == FieldType::Numeric) {
    return "ROUND(" + call + ", " + std::to_string(type.decimals) + ")";
  }
  return call;
}

}  // namespace engine::script
