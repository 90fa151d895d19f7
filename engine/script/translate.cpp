#include "engine/script/translate.h"

#include <algorithm>
#include <map>

#include "engine/functions/library.h"
#include "engine/script/nesting.h"
#include "engine/script/script_error.h"
#include "engine/script/types.h"

namespace engine::script {

namespace {

bool isFrameTable(const Token& t) {
  return t.is("__input") || t.is("__new") || t.is("__old");
}

class Translator {
 public:
  Translator(std::string_view source, const std::vector<Token>& tokens, SqlText& out)
      : source_(source), tokens_(tokens), out_(out) {}

  // Writes tokens[begin, end) to `text`.
  void emitRange(std::size_t begin, std::size_t end, std::string& text) {
    // CAST, CONVERT and POSITION inside each other recurse here.
    const Token& first = tokens_[std::min(begin, tokens_.size() - 1)];
    NestingGuard level(nesting_, first.line, first.column);
    // A LIMIT taken from TOP waits for the end of its SELECT: the ")" that closes the
    // parenthesis it stands in, or the end of the range.
    std::map<int, std::string> pendingLimit;
    int depth = 0;
    for (std::size_t i = begin; i < end; ++i) {
      const Token& t = tokens_[i];
      if (t.kind == TokenKind::Word && i + 1 < end && tokens_[i + 1].isSymbol("(")) {
        if (t.is("CAST") || t.is("CONVERT") || t.is("POSITION")) {
          std::size_t close = matchingParen(tokens_, i + 1);
          if (close < end &&
              (t.is("POSITION") ? emitPosition(i, close, text) : emitConversion(i, close, text))) {
            i = close;
            continue;
          }
        }
        // Functions whose names are keywords of SQLite (LEFT, RIGHT, INSERT, ISNULL) are
        // registered under a second name.
        const engine::functions::FunctionInfo* f = engine::functions::findScalarFunction(t.text);
        if (f && !f->sqliteName.empty() && equalsIgnoreCase(f->name, t.text)) {
          separate(i, begin, text);
          text += f->sqliteName;
          continue;
        }
      }
      if (isIntervalWord(i)) {
        separate(i, begin, text);
        text += quoteLiteral(toUpperAscii(t.text));
        continue;
      }
      if (t.isSymbol("(")) ++depth;
      if (t.isSymbol(")")) {
        auto it = pendingLimit.find(depth);
        if (it != pendingLimit.end()) {
          text += it->second;
          pendingLimit.erase(it);
        }
        --depth;
      }
      separate(i, begin, text);
      emitToken(t, text);
      if (t.is("SELECT")) {
        std::size_t j = i + 1;
        if (j < end && (tokens_[j].is("DISTINCT") || tokens_[j].is("ALL"))) {
          separate(j, begin, text);
          emitToken(tokens_[j], text);
          ++j;
        }
        if (j + 1 < end && tokens_[j].is("TOP")) {
          std::string count = valueText(tokens_[j + 1]);
          std::string limit = " LIMIT " + count;
          j += 2;
          if (j + 2 < end && tokens_[j].is("START") && tokens_[j + 1].is("AT")) {
            limit += " OFFSET (" + valueText(tokens_[j + 2]) + ") - 1";
            j += 3;
          }
          pendingLimit[depth] = limit;
        }
        i = j - 1;
      }
    }
    auto it = pendingLimit.find(0);
    if (it != pendingLimit.end()) text += it->second;
  }

 private:
  // The text of a TOP count: a number or a parameter.
  std::string valueText(const Token& t) {
    if (t.kind == TokenKind::Number) return t.text;
    if (t.kind == TokenKind::Parameter || t.kind == TokenKind::Variable) {
      addRef(bindingName(t));
      return bindingName(t);
    }
    throw scriptError(code::SyntaxError, t.line, t.column,
                      "expected a number after TOP, found '" + t.text + "'");
  }

  // One blank where the source had white space or a comment between two tokens.
  void separate(std::size_t i, std::size_t begin, std::string& text) {
    if (i == begin || text.empty()) return;
    const Token& prev = tokens_[i - 1];
    if (prev.offset + prev.length < tokens_[i].offset && text.back() != ' ') text += ' ';
  }

  void emitToken(const Token& t, std::string& text) {
    switch (t.kind) {
      case TokenKind::Parameter:
      case TokenKind::Variable: {
        std::string name = bindingName(t);
        addRef(name);
        text += name;
        return;
      }
      case TokenKind::Word:
        if (isFrameTable(t)) {
          std::string name = toLowerAscii(t.text);
          if (std::find(out_.frameTables.begin(), out_.frameTables.end(), name) ==
              out_.frameTables.end()) {
            out_.frameTables.push_back(name);
          }
          text += name;
          return;
        }
        text += t.text;
        return;
      default:
        text += t.source(source_);
        return;
    }
  }

  // CAST(expr AS type) or CONVERT(expr, type): the engine's CONVERT function with the type as
  // text. Returns false for a type the dialect does not know (CAST(x AS TEXT)), which then
  // passes through to SQLite unchanged.
  bool emitConversion(std::size_t word, std::size_t close, std::string& text) {
    bool isCast = tokens_[word].is("CAST");
    // The separator is the last "AS" (CAST) or "," (CONVERT) on the top level of the parentheses.
    std::size_t split = 0;
    int depth = 0;
    for (std::size_t k = word + 2; k < close; ++k) {
      if (tokens_[k].isSymbol("(")) ++depth;
      if (tokens_[k].isSymbol(")")) --depth;
      if (depth == 0 && (isCast ? tokens_[k].is("AS") : tokens_[k].isSymbol(","))) split = k;
    }
    if (split == 0) return false;
    std::string converted;
    const Token& typeWord = tokens_[split + 1];
    std::size_t typeEnd = split + 1;
    std::optional<FieldDef> type = readType(tokens_, typeEnd);
    std::string inner;
    if (type && typeEnd == close) {
      emitRange(word + 2, split, inner);
      converted = sqliteConvert(inner, *type, typeEnd - (split + 1) > 1);
    } else if (split + 2 == close && typeWord.kind == TokenKind::Word &&
               typeWord.text.size() > 4 && equalsIgnoreCase(typeWord.text.substr(0, 4), "SQL_")) {
      // Other SQL_ types (SQL_BIGINT, SQL_WCHAR, ...) are CONVERT's to judge.
      emitRange(word + 2, split, inner);
      converted = "CONVERT(" + inner + ", " + quoteLiteral(toUpperAscii(typeWord.text)) + ")";
    } else {
      return false;
    }
    separate(word, 0, text);
    text += converted;
    return true;
  }

  // POSITION(a IN b) is the function POSITION(a, b).
  bool emitPosition(std::size_t word, std::size_t close, std::string& text) {
    int depth = 0;
    for (std::size_t k = word + 2; k < close; ++k) {
      if (tokens_[k].isSymbol("(")) ++depth;
      if (tokens_[k].isSymbol(")")) --depth;
      if (depth == 0 && tokens_[k].is("IN")) {
        std::string needle, haystack;
        emitRange(word + 2, k, needle);
        emitRange(k + 1, close, haystack);
        separate(word, 0, text);
        text += tokens_[word].text + "(" + needle + ", " + haystack + ")";
        return true;
      }
    }
    return false;
  }

  // The interval of TIMESTAMPADD and TIMESTAMPDIFF is a text for the engine's functions.
  bool isIntervalWord(std::size_t i) const {
    const Token& t = tokens_[i];
    if (t.kind != TokenKind::Word) return false;
    if (t.text.size() > 8 && equalsIgnoreCase(t.text.substr(0, 8), "SQL_TSI_")) return true;
    return i >= 2 && tokens_[i - 1].isSymbol("(") &&
           (tokens_[i - 2].is("TIMESTAMPADD") || tokens_[i - 2].is("TIMESTAMPDIFF")) &&
           tokens_[i + 1].isSymbol(",");
  }

  void addRef(const std::string& name) {
    if (std::find(out_.refs.begin(), out_.refs.end(), name) == out_.refs.end()) {
      out_.refs.push_back(name);
    }
  }

  std::string_view source_;
  const std::vector<Token>& tokens_;
  SqlText& out_;
  int nesting_ = 0;
};

}  // namespace

std::string bindingName(const Token& t) {
  if (t.kind == TokenKind::Parameter) return ":" + toLowerAscii(t.text);
  return toLowerAscii(t.text);  // a variable keeps its "@"
}

std::size_t matchingParen(const std::vector<Token>& tokens, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < tokens.size(); ++i) {
    if (tokens[i].isSymbol("(")) ++depth;
    if (tokens[i].isSymbol(")") && --depth == 0) return i;
    if (tokens[i].kind == TokenKind::End) break;
  }
  const Token& t = tokens[open];
  throw scriptError(code::SyntaxError, t.line, t.column, "'(' is not closed");
}

SqlText translate(std::string_view source, const std::vector<Token>& tokens, std::size_t begin,
                  std::size_t end) {
  SqlText out;
  Translator(source, tokens, out).emitRange(begin, end, out.sql);
  return out;
}

}  // namespace engine::script
