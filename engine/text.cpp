/*
 * Folds case, trims blanks and quotes text for SQL, working byte by byte. Folding and quoting
 * build new strings, while the trims return views into the caller's characters, valid only as long
 * as those are.
 */
#include "engine/text.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

// ASCII letters only, whatever the process locale: names and keywords are ASCII, and a byte
// of a UTF-8 letter must never be changed.
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

std::string toLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

std::string toUpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upperAscii(c);
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

// Only spaces are removed, so a trailing tab or newline stays; a text of nothing but spaces
// becomes empty.
std::string_view trimTrailingBlanks(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Trims whatever isspace accepts, at both ends. The casts are needed because isspace is undefined
// for a negative char, which UTF-8 bytes can be.
std::string_view trimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Doubles each q inside the text so that it cannot end the quoted part early: with a single quote,
// O'Neil becomes 'O''Neil'.
static std::string quoteWith(std::string_view s, char q) {
  std::string out;
  out.reserve(s.size() + 2);
  out += q;
  for (char c : s) {
    if (c == q) out += q;
    out += c;
  }
  out += q;
  return out;
}

std::string quoteName(std::string_view name) { return quoteWith(name, '"'); }
std::string quoteLiteral(std::string_view text) { return quoteWith(text, '\''); }

}  // namespace engine
