/*
 * Works on text byte by byte in ASCII terms, so the multi-byte letters of UTF-8 pass through
 * unchanged. The trimming functions return views into the caller's buffer, which must outlive
 * them, while the case, quoting and number functions build new strings. Both quoting functions
 * share one helper and differ in the quote character alone.
 */
#include "engine/base/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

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

std::string_view trimTrailingBlanks(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string_view trimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

static std::string quoteWith(std::string_view s, char q) {
  std::string out;
  out.reserve(s.size() + 2);
  out += q;
  for (char c : s) {
    // A quote inside the text is written twice, so with ' the text it's becomes 'it''s'.
    if (c == q) out += q;
    out += c;
  }
  out += q;
  return out;
}

std::string quoteName(std::string_view name) { return quoteWith(name, '"'); }
std::string quoteLiteral(std::string_view text) { return quoteWith(text, '\''); }

std::string readableNumber(double value) {
  if (value == 0) return "0";  // -0 too
  char buf[64];
  // NaN and the infinities have no digits to place, so they must leave here, before the code below
  // looks for an exponent.
  if (!std::isfinite(value) || std::fabs(value) >= 1e38 || std::fabs(value) < 1e-38) {
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
  }
  // "-d.dddddddddddddde+XX": the 15 significant digits rounded once, then placed.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = sci.find('e');
  int exponent = 0;
  // std::from_chars accepts a minus sign but not a plus, so a plus is stepped over. The exponent
  // comes from the rounded text because rounding can carry into it.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = value < 0 ? "-" : "";
  // 0.002 has the digit 2 and exponent -3: two zeros follow the point.
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    return out + digits;
  }
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  // 1500 has digits 15 and exponent 3, so whole is 4 and two zeros are appended; 12.5 has digits
  // 125 and whole 2, and is split after 12.
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace engine
