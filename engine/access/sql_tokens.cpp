/*
 * Cuts SQL text into the tokens that the scans for replacing statements and table expression names
 * work on. A single pass picks a branch by the first character, and each branch moves the position
 * past what it consumed. White space and comments yield nothing; numbers, parameters and blobs
 * leave a token without text, so neighbours do not appear adjacent. The order of the branches
 * matters, since several starting characters would also pass as part of a word.
 */
#include "engine/access/sql_tokens.h"

#include <cstddef>

#include "engine/base/text.h"

namespace engine::access {

namespace {

// SQLite's character classes, as its tokenizer uses them.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isIdChar(unsigned char c) {
  return c >= 0x80 || c == '_' || c == '$' || isDigit(c) || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

class Splitter {
 public:
  explicit Splitter(std::string_view sql) : s_(sql) {}

  std::vector<SqlToken> run() {
    std::vector<SqlToken> out;
    out.reserve(s_.size() / 5 + 1);  // about a token for every five characters
    // A zero byte ends the scan, even when the view goes on after it.
    while (i_ < s_.size() && at(i_) != 0) {
      std::size_t start = i_;
      unsigned char c = at(i_);
      if (isSpace(c)) {
        while (isSpace(at(i_))) ++i_;
      } else if (c == '-' && at(i_ + 1) == '-') {
        while (i_ < s_.size() && at(i_) != 0 && at(i_) != '\n') ++i_;
      } else if (c == '/' && at(i_ + 1) == '*' && at(i_ + 2) != 0) {
        skipBlockComment();
      } else if (c == '\'' || c == '"' || c == '`') {
        // Strings become names as well, but without the bare flag, so isBareWord can tell
        // 'REPLACE' from the keyword.
        out.push_back({SqlTokenKind::Name, quoted(c)});
      } else if (c == '[') {
        std::size_t end = i_ + 1;
        while (end < s_.size() && at(end) != 0 && at(end) != ']') ++end;
        // Brackets have no escape: the first closing one ends the name, and an unclosed name runs
        // to the end.
        out.push_back({SqlTokenKind::Name, std::string(s_.substr(i_ + 1, end - i_ - 1))});
        i_ = at(end) == ']' ? end + 1 : end;
      } else if (isDigit(c) || (c == '.' && isDigit(at(i_ + 1)))) {
        number();
        out.push_back({SqlTokenKind::Other, {}});
      } else if (c == '?') {
        for (++i_; isDigit(at(i_));) ++i_;
        out.push_back({SqlTokenKind::Other, {}});
      } else if (c == '$' || c == '@' || c == ':' || c == '#') {
        parameter();
        out.push_back({SqlTokenKind::Other, {}});
      } else if ((c == 'x' || c == 'X') && at(i_ + 1) == '\'') {
        // Tested before isIdChar, or x'41' would split into a word x and a string.
        for (i_ += 2; at(i_) != 0 && at(i_) != '\''; ++i_) {
        }
        if (at(i_) != 0) ++i_;
        out.push_back({SqlTokenKind::Other, {}});
      } else if (c == 0xEF && at(i_ + 1) == 0xBB && at(i_ + 2) == 0xBF) {
        // Also ahead of isIdChar, which would accept 0xEF as the start of a word.
        i_ += 3;  // a byte order mark is white space
      } else if (isIdChar(c)) {
        while (isIdChar(at(i_))) ++i_;
        out.push_back({SqlTokenKind::Name, std::string(s_.substr(start, i_ - start)), true});
      } else {
        ++i_;
        out.push_back({c == '(' || c == ')' ? SqlTokenKind::Symbol : SqlTokenKind::Other, std::string(1, c)});
      }
    }
    return out;
  }

 private:
  unsigned char at(std::size_t k) const {
    // Zero past the end lets the branches look ahead without bounds checks and stops the character
    // loops there.
    return k < s_.size() ? static_cast<unsigned char>(s_[k]) : 0;
  }

  void skipBlockComment() {
    std::size_t k = i_ + 2;
    while (at(k) != 0 && !(at(k) == '*' && at(k + 1) == '/')) ++k;
    i_ = at(k) != 0 ? k + 2 : k;
  }

  // A quoted string or name; a doubled delimiter stands for itself.
  std::string quoted(unsigned char delimiter) {
    std::string text;
    for (++i_; at(i_) != 0; ++i_) {
      if (at(i_) == delimiter) {
        // In 'it''s' the first of the two quotes is skipped and the second kept, giving it's; a
        // single one ends the loop.
        if (at(i_ + 1) != delimiter) break;
        ++i_;
      }
      text.push_back(static_cast<char>(at(i_)));
    }
    if (at(i_) != 0) ++i_;
    return text;
  }

  void number() {
    if (at(i_) == '0' && (at(i_ + 1) == 'x' || at(i_ + 1) == 'X') && isHexDigit(at(i_ + 2))) {
      for (i_ += 3; isHexDigit(at(i_));) ++i_;
      return;
    }
    while (isDigit(at(i_))) ++i_;
    if (at(i_) == '.')
      for (++i_; isDigit(at(i_));) ++i_;
    // `1e+5` is one number, but in `1e+x` no digit follows the sign, so the last loop takes the e
    // and the plus becomes a token of its own.
    if ((at(i_) == 'e' || at(i_) == 'E') &&
        (isDigit(at(i_ + 1)) || ((at(i_ + 1) == '+' || at(i_ + 1) == '-') && isDigit(at(i_ + 2)))))
      for (i_ += 2; isDigit(at(i_));) ++i_;
    while (isIdChar(at(i_))) ++i_;  // SQLite takes "12abc" as one (illegal) token
  }

  // $name, @name, :name, #name; "name(...)" and "a::b" belong to the parameter as well.
  void parameter() {
    std::size_t letters = 0;
    for (++i_; at(i_) != 0; ++i_) {
      unsigned char c = at(i_);
      if (isIdChar(c)) {
        ++letters;
      } else if (c == '(' && letters > 0) {
        // `$a(b)` is consumed whole, up to the parenthesis, a space or the end. With no letters
        // yet, as in `@(`, the parenthesis is left to be a symbol.
        do ++i_;
        while (at(i_) != 0 && !isSpace(at(i_)) && at(i_) != ')');
        if (at(i_) == ')') ++i_;
        return;
      } else if (c == ':' && at(i_ + 1) == ':') {
        // Passes the first colon; the loop's own step passes the second.
        ++i_;
      } else {
        return;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::vector<SqlToken> splitSql(std::string_view sql) { return Splitter(sql).run(); }

bool isBareWord(const SqlToken& t, std::string_view word) {
  // The flag keeps quoted text out, so "replace" in quotes is not the keyword.
  return t.kind == SqlTokenKind::Name && t.bare && equalsIgnoreCase(t.text, word);
}

}  // namespace engine::access
