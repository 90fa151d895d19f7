/*
 * Turns script text into tokens in one forward pass. A Lexer is built for a single call of run,
 * which first looks through the whole text for NUL bytes, then alternates between skipping blanks
 * and comments and scanning one token, and closes the list with an End token. The offset, the line
 * number and the start of the line have to move together, because every token and every error
 * takes its place from them.
 */
#include "engine/script/lexer.h"

#include "engine/script/script_error.h"
#include "platform/gcc12_string_warnings.h"

namespace engine::script {

namespace {

// Bytes from 0x80 up count as letters, so a name with multi-byte UTF-8 characters stays one word;
// their encoding is not checked. The parameter is unsigned because a plain char may be negative
// and would fail that comparison.
bool isNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

class Lexer {
 public:
  Lexer(std::string_view text, SourcePosition start)
      : text_(text), firstLine_(start.line), firstColumn_(start.column), line_(start.line) {}

  std::vector<Token> run() {
    refuseNulCharacter();
    std::vector<Token> tokens;
    // About one token for every five characters of SQL: a script's statements grow the
    // vector seldom, without holding much more than they use.
    tokens.reserve(text_.size() / 5 + 2);
    for (;;) {
      skipBlanksAndComments();
      Token t;
      t.line = line_;
      t.column = column();
      t.offset = pos_;
      if (pos_ >= text_.size()) {
        // The End token stands just past the last character with length 0, so even an empty text
        // yields one token.
        tokens.push_back(t);
        return tokens;
      }
      scan(t);
      t.length = pos_ - t.offset;
      tokens.push_back(std::move(t));
    }
  }

 private:
  // Gives '\0' past the end, so callers can look ahead without a bounds check. As run has refused
  // NUL characters by then, '\0' can only mean the end.
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  int column() const { return columnAt(pos_, lineStart_); }
  // The first line of the text continues a line of the input, which may not begin at column 1.
  int columnAt(std::size_t at, std::size_t lineStart) const {
    // A lineStart of 0 means the first line, since any line break moves it to 1 or more. With a
    // start column of 10, offset 3 is column 13 on the first line; three characters into a later
    // line it is column 4.
    return static_cast<int>(at - lineStart) + (lineStart == 0 ? firstColumn_ : 1);
  }

  void advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      lineStart_ = pos_ + 1;
    }
    ++pos_;
  }

  [[noreturn]] void fail(int line, int col, const std::string& what) const {
    throw scriptError(code::SyntaxError, line, col, what);
  }

  // SQLite reads a statement's text only up to a NUL byte, so one inside a literal or a name
  // would cut the statement short there: refused here, wherever it stands, as bad text.
  void refuseNulCharacter() const {
    std::size_t at = text_.find('\0');
    if (at == std::string_view::npos) return;
    // Nothing has been scanned yet, so the line and its start are worked out here from the text
    // itself.
    std::size_t lineStart = text_.rfind('\n', at);
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    int line = firstLine_;
    for (std::size_t i = 0; i < lineStart; ++i) line += text_[i] == '\n' ? 1 : 0;
    fail(line, columnAt(at, lineStart),
         "a NUL character (byte 0) cannot stand in a script; CHAR(0) makes one");
  }

  void skipBlanksAndComments() {
    while (pos_ < text_.size()) {
      char c = peek();
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
        advance();
      } else if ((c == '/' && peek(1) == '/') || (c == '-' && peek(1) == '-')) {
        while (pos_ < text_.size() && peek() != '\n') advance();
      } else if (c == '/' && peek(1) == '*') {
        // Kept so that the error points to where the comment opens, not to the end of the text.
        int line = line_, col = column();
        advance();
        advance();
        while (pos_ < text_.size() && !(peek() == '*' && peek(1) == '/')) advance();
        if (pos_ >= text_.size()) fail(line, col, "comment \"/*\" is not closed");
        advance();
        advance();
      } else {
        return;
      }
    }
  }

  // Reads up to the closing `close`; a doubled `close` stands for itself when `doubling`.
  std::string quoted(char close, bool doubling, const Token& t, const char* what) {
    advance();  // the opening character
    std::string out;
    for (;;) {
      // The run of characters up to the next `close` is taken whole; only its line breaks
      // move the line.
      const std::size_t end = text_.find(close, pos_);
      if (end == std::string_view::npos)
        fail(t.line, t.column, std::string(what) + " is not closed");
      const std::string_view run = text_.substr(pos_, end - pos_);
      out += run;
      for (std::size_t nl = run.find('\n'); nl != std::string_view::npos;
           nl = run.find('\n', nl + 1)) {
        ++line_;
        // pos_ still stands at the start of the run, and nl counts from there; pos_ may move to
        // end only after this loop.
        lineStart_ = pos_ + nl + 1;
      }
      pos_ = end;
      // For 'it''s' the first run is it, the pair adds one quote, and the next run adds s. In a
      // bracketed name, without doubling, the first "]" always ends it.
      if (doubling && peek(1) == close) {
        out += close;
        pos_ += 2;
        continue;
      }
      ++pos_;
      return out;
    }
  }

  // Name characters hold no line break: the position moves on without counting lines.
  std::string name() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && isNameChar(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  // The first character, at times with the next, decides the kind. A ":" or "@" with no name after
  // it falls through to symbol, which accepts neither and throws.
  void scan(Token& t) {
    unsigned char c = static_cast<unsigned char>(peek());
    if (isNameStart(c)) {
      t.kind = TokenKind::Word;
      t.text = name();
    } else if (isDigit(c) || (c == '.' && isDigit(static_cast<unsigned char>(peek(1))))) {
      t.kind = TokenKind::Number;
      number(t);
    } else if (c == '\'') {
      t.kind = TokenKind::String;
      t.text = quoted('\'', true, t, "string");
    } else if (c == '"') {
      t.kind = TokenKind::QuotedName;
      t.text = quoted('"', true, t, "quoted name");
    } else if (c == '[') {
      t.kind = TokenKind::BracketedName;
      t.text = quoted(']', false, t, "bracketed name");
    } else if (c == ':' && isNameStart(static_cast<unsigned char>(peek(1)))) {
      advance();
      t.kind = TokenKind::Parameter;
      t.text = name();
    } else if (c == '@' && isNameStart(static_cast<unsigned char>(peek(1)))) {
      advance();
      t.kind = TokenKind::Variable;
      t.text = "@" + name();
    } else if (c == ';') {
      t.kind = TokenKind::Semicolon;
      t.text = ";";
      advance();
    } else {
      t.kind = TokenKind::Symbol;
      symbol(t);
    }
  }

  void number(Token& t) {
    std::size_t start = pos_;
    while (isDigit(static_cast<unsigned char>(peek()))) advance();
    // Digits after the point are optional, so "1." is a number; a second point ends it, and
    // "1.2.3" becomes "1.2" and ".3".
    if (peek() == '.') {
      advance();
      while (isDigit(static_cast<unsigned char>(peek()))) advance();
    }
    // An exponent is taken only when a digit follows, directly or after a sign: "2e-5" is one
    // number, while "2e" gives the number 2 and the word e.
    if ((peek() == 'e' || peek() == 'E') &&
        (isDigit(static_cast<unsigned char>(peek(1))) ||
         ((peek(1) == '+' || peek(1) == '-') && isDigit(static_cast<unsigned char>(peek(2)))))) {
      advance();
      // Passes the sign, or the first digit when there is none.
      advance();
      while (isDigit(static_cast<unsigned char>(peek()))) advance();
    }
    t.text = std::string(text_.substr(start, pos_ - start));
  }

  void symbol(Token& t) {
    // Tried before the single characters, or "<=" would come out as "<" and "=".
    static const char* const twoChar[] = {"||", "<=", ">=", "<>", "!=", "==", "<<", ">>"};
    for (const char* s : twoChar) {
      if (peek() == s[0] && peek(1) == s[1]) {
        t.text = s;
        advance();
        advance();
        return;
      }
    }
    char c = peek();
    static const std::string_view single = "(),.=<>+-*/%&|~!?";
    if (single.find(c) == std::string_view::npos) {
      fail(t.line, t.column, "unexpected character '" + std::string(1, c) + "'");
    }
    t.text = std::string(1, c);
    advance();
  }

  std::string_view text_;
  int firstLine_;
  int firstColumn_;
  std::size_t pos_ = 0;
  std::size_t lineStart_ = 0;
  int line_;
};

}  // namespace

bool Token::is(std::string_view keyword) const {
  // Only bare words match, so a quoted or bracketed name spelled like a keyword is not taken for
  // one.
  return kind == TokenKind::Word && equalsIgnoreCase(text, keyword);
}

std::vector<Token> tokenize(std::string_view text, SourcePosition start) {
  return Lexer(text, start).run();
}

}  // namespace engine::script
