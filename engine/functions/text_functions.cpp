// Text functions. Positions and lengths count characters of UTF-8 text, from 1.

#include <unicode/ucasemap.h>

#include <algorithm>
#include <memory>

#include "engine/base/text.h"
#include "engine/functions/builtins.h"
#include "engine/functions/utf8.h"

namespace engine::functions::builtins {

namespace {

ScalarValue text(std::string s) { return ScalarValue(std::move(s)); }
ScalarValue integer(std::size_t n) { return ScalarValue(static_cast<std::int64_t>(n)); }

// A negative count means no characters rather than an error. Without the test the cast to an
// unsigned type would turn -1 into a huge count.
std::size_t characterCountArg(const ScalarValue& v) {
  const std::int64_t n = integerOf(v);
  return n <= 0 ? 0 : static_cast<std::size_t>(n);
}

// A result of exactly MaxTextBytes is still allowed. repeated calls this before it builds
// anything; concat and replace call it after adding each piece, so a growing text stops at the
// first piece that crosses the limit.
void checkResultSize(std::size_t bytes) {
  if (bytes > MaxTextBytes) {
    throw Error(code::FunctionArgumentInvalid,
                "the result would be longer than " + std::to_string(MaxTextBytes) + " bytes");
  }
}

// Trailing blanks go before the characters are counted, which is the whole difference from
// charLength.
ScalarValue length(Arguments a, const FunctionEnvironment&) {
  return integer(characterCount(trimTrailingBlanks(textOf(a[0]))));
}

ScalarValue charLength(Arguments a, const FunctionEnvironment&) {
  return integer(characterCount(textOf(a[0])));
}

ScalarValue left(Arguments a, const FunctionEnvironment&) {
  return text(std::string(characterRange(textOf(a[0]), 0, characterCountArg(a[1]))));
}

ScalarValue right(Arguments a, const FunctionEnvironment&) {
  const std::string s = textOf(a[0]);
  const std::size_t total = characterCount(s), n = characterCountArg(a[1]);
  // Must come before the subtraction below: total - n is unsigned and would wrap round when n is
  // larger than total.
  if (n >= total) return text(s);
  return text(std::string(characterRange(s, total - n, n)));
}

// The standard's SUBSTRING: the characters at positions start .. start + length - 1 that
// exist, so a start below 1 shortens the result instead of counting from the end.
ScalarValue substring(Arguments a, const FunctionEnvironment&) {
  const std::string s = textOf(a[0]);
  const std::int64_t limit = static_cast<std::int64_t>(s.size()) + 1;
  const std::int64_t start = std::clamp(integerOf(a[1]), -limit, limit);
  // Without a length the end lies past every character, since a text never has more characters
  // than bytes. The end is exclusive.
  std::int64_t end = limit + 1;
  if (a.size() > 2) {
    const std::int64_t count = integerOf(a[2]);
    if (count < 0) {
      throw Error(code::FunctionArgumentInvalid,
                  "the length " + std::to_string(count) + " is negative");
    }
    end = start + std::min(count, 2 * limit);
  }
  // Positions below 1 use up length but yield nothing. SUBSTRING('abc', 0, 2) has start 0 and end
  // 2, so first is 1 and one character, "a", is taken.
  const std::int64_t first = std::max<std::int64_t>(start, 1);
  // Covers a zero length and a range that ends before position 1. It also keeps the unsigned
  // subtraction below from wrapping.
  if (end <= first) return text("");
  return text(std::string(characterRange(s, static_cast<std::size_t>(first - 1),
                                         static_cast<std::size_t>(end - first))));
}

// Strips, from the chosen ends, every character that occurs in `set` (UTF-8 aware).
std::string trimmed(Arguments a, bool front, bool back) {
  const std::string s = textOf(a[0]);
  const std::string set = a.size() > 1 ? textOf(a[1]) : std::string(" ");
  std::vector<std::string_view> chars;
  // The set is split into whole characters, so a multi-byte one is matched and removed as a unit
  // and never by single bytes. The views point into `set`, which must outlive them. An empty set
  // leaves the text unchanged.
  for (std::size_t i = 0, n = characterCount(set); i < n; ++i) chars.push_back(characterRange(set, i, 1));
  std::string_view rest = s;
  // Gives the byte length of the matching character at the chosen end, or 0 for none, which ends
  // the loops below. It reads `rest` by reference and so sees each shortening.
  auto match = [&](bool atFront) -> std::size_t {
    for (std::string_view c : chars) {
      if (atFront ? rest.starts_with(c) : rest.ends_with(c)) return c.size();
    }
    return 0;
  };
  for (std::size_t n; front && !rest.empty() && (n = match(true)) != 0;) rest.remove_prefix(n);
  for (std::size_t n; back && !rest.empty() && (n = match(false)) != 0;) rest.remove_suffix(n);
  return std::string(rest);
}

ScalarValue trim(Arguments a, const FunctionEnvironment&) {
  return text(trimmed(a, true, true));
}
ScalarValue ltrim(Arguments a, const FunctionEnvironment&) {
  return text(trimmed(a, true, false));
}
ScalarValue rtrim(Arguments a, const FunctionEnvironment&) {
  return text(trimmed(a, false, true));
}

// Full Unicode case mapping: "č" becomes "Č", which SQLite's own UPPER leaves alone.
std::string mapCase(const std::string& s, bool upper) {
  // The empty locale name selects ICU's root locale, so the mapping does not depend on the
  // machine's language settings.
  UErrorCode status = U_ZERO_ERROR;
  // Opening a case map looks up locale data: once per thread, not once per call.
  thread_local std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(
      ucasemap_open("", 0, &status), &ucasemap_close);
  if (!map) throw Error(code::FunctionArgumentInvalid, "case mapping is not available");
  auto mapper = upper ? &ucasemap_utf8ToUpper : &ucasemap_utf8ToLower;
  // Mapping can lengthen a text, so a few spare bytes avoid a second pass in common cases.
  std::string out(s.size() + 8, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // ICU functions do nothing when handed a failed status, so the overflow of the first attempt
    // must be cleared before the second.
    status = U_ZERO_ERROR;
    const int32_t n = mapper(map.get(), out.data(), static_cast<int32_t>(out.size()), s.data(),
                             static_cast<int32_t>(s.size()), &status);
    // On overflow n is the full length needed, so the second attempt has room. This test must
    // precede U_FAILURE, which counts overflow as a failure too.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(n));
      continue;
    }
    if (U_FAILURE(status)) return s;  // invalid UTF-8: leave the text as it is
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return s;
}

ScalarValue upper(Arguments a, const FunctionEnvironment&) { return text(mapCase(textOf(a[0]), true)); }
ScalarValue lower(Arguments a, const FunctionEnvironment&) { return text(mapCase(textOf(a[0]), false)); }

std::int64_t locateFrom(const std::string& needle, const std::string& haystack, std::int64_t start) {
  // A start below 1 counts as 1, which also keeps the value from going negative before the
  // unsigned cast.
  const std::size_t from = byteOffsetOf(haystack, static_cast<std::size_t>(std::max<std::int64_t>(start, 1) - 1));
  if (from > haystack.size()) return 0;
  // The search runs on bytes, and the return value turns the offset back into a 1-based character
  // position by counting what precedes it. An empty needle matches at once, so POSITION('', 'abc')
  // is 1.
  const std::size_t at = haystack.find(needle, from);
  if (at == std::string::npos) return 0;
  return static_cast<std::int64_t>(characterCount(std::string_view(haystack).substr(0, at))) + 1;
}

// POSITION(needle, text): the dialect's POSITION(needle IN text).
ScalarValue position(Arguments a, const FunctionEnvironment&) {
  return ScalarValue(locateFrom(textOf(a[0]), textOf(a[1]), 1));
}

ScalarValue locate(Arguments a, const FunctionEnvironment&) {
  return ScalarValue(locateFrom(textOf(a[0]), textOf(a[1]), a.size() > 2 ? integerOf(a[2]) : 1));
}

std::string repeated(const std::string& s, std::size_t n) {
  // Runs before reserve, so an oversized request fails without allocating. Capping n just above
  // the limit keeps the product from wrapping to a small number, while any non-empty text still
  // exceeds the limit.
  if (n > 0 && !s.empty()) checkResultSize(s.size() * std::min<std::size_t>(n, MaxTextBytes + 1));
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

ScalarValue repeat(Arguments a, const FunctionEnvironment&) {
  return text(repeated(textOf(a[0]), characterCountArg(a[1])));
}

ScalarValue space(Arguments a, const FunctionEnvironment&) {
  return text(repeated(" ", characterCountArg(a[0])));
}

ScalarValue replace(Arguments a, const FunctionEnvironment&) {
  std::string s = textOf(a[0]);
  const std::string from = textOf(a[1]), to = textOf(a[2]);
  // An empty pattern would match at `pos` again and again without moving on, so the loop below
  // would not advance.
  if (from.empty()) return text(s);
  std::string out;
  std::size_t pos = 0;
  // The search continues behind the match in the source, so inserted text is not searched again:
  // replacing 'aa' by 'a' in 'aaa' gives 'aa'.
  for (std::size_t at; (at = s.find(from, pos)) != std::string::npos; pos = at + from.size()) {
    out.append(s, pos, at - pos);
    out += to;
    checkResultSize(out.size());
  }
  out.append(s, pos);
  return text(std::move(out));
}

ScalarValue concat(Arguments a, const FunctionEnvironment&) {
  std::string out;
  for (const ScalarValue& v : a) {
    out += textOf(v);
    checkResultSize(out.size());
  }
  return text(std::move(out));
}

// INSERT(text, start, length, new): `length` characters from `start` replaced by `new`.
ScalarValue insert(Arguments a, const FunctionEnvironment&) {
  const std::string s = textOf(a[0]);
  const std::int64_t start = integerOf(a[1]), count = integerOf(a[2]);
  const std::int64_t total = static_cast<std::int64_t>(characterCount(s));
  // A start one past the last character is valid and appends: start 4 in 'abc' with length 0 and
  // 'd' gives 'abcd'.
  if (start < 1 || start > total + 1) {
    throw Error(code::FunctionArgumentInvalid, "the start " + std::to_string(start) +
                                           " lies outside the text of " + std::to_string(total) +
                                           " characters");
  }
  if (count < 0) {
    throw Error(code::FunctionArgumentInvalid,
                "the length " + std::to_string(count) + " is negative");
  }
  // Character positions become byte offsets here, so the cuts fall between characters. For
  // ('abcdef', 2, 3, 'XY') from is 1 and to is 4, which leaves "a" + "XY" + "ef".
  const std::size_t from = byteOffsetOf(s, static_cast<std::size_t>(start - 1));
  const std::size_t to = byteOffsetOf(s, static_cast<std::size_t>(std::min(start - 1 + count, total)));
  return text(s.substr(0, from) + textOf(a[3]) + s.substr(to));
}

}  // namespace

// The two numbers are the least and greatest argument count, with -1 for no upper bound. push_back
// stores a copy, so sqliteName and sameInSqlite have to be set before it. Synonyms such as UPPER
// and UCASE share one implementation.
void addTextFunctions(std::vector<FunctionInfo>& t) {
  t.push_back(function("LENGTH", 1, 1, length));
  t.push_back(function("CHAR_LENGTH", 1, 1, charLength));
  t.push_back(function("CHARACTER_LENGTH", 1, 1, charLength));
  FunctionInfo leftFn = function("LEFT", 2, 2, left);
  leftFn.sqliteName = "__left";
  t.push_back(leftFn);
  FunctionInfo rightFn = function("RIGHT", 2, 2, right);
  rightFn.sqliteName = "__right";
  t.push_back(rightFn);
  t.push_back(function("SUBSTRING", 2, 3, substring));
  t.push_back(function("SUBSTR", 2, 3, substring));
  const std::pair<const char*, Implementation> trims[] = {
      {"TRIM", trim}, {"LTRIM", ltrim}, {"RTRIM", rtrim}};
  for (const auto& [name, impl] : trims) {
    FunctionInfo f = function(name, 1, 2, impl);
    f.sameInSqlite = true;
    t.push_back(f);
  }
  t.push_back(function("UPPER", 1, 1, upper));
  t.push_back(function("UCASE", 1, 1, upper));
  t.push_back(function("LOWER", 1, 1, lower));
  t.push_back(function("LCASE", 1, 1, lower));
  t.push_back(function("POSITION", 2, 2, position));
  t.push_back(function("LOCATE", 2, 3, locate));
  t.push_back(function("REPEAT", 2, 2, repeat));
  t.push_back(function("SPACE", 1, 1, space));
  FunctionInfo replaceFn = function("REPLACE", 3, 3, replace);
  replaceFn.sameInSqlite = true;
  t.push_back(replaceFn);
  t.push_back(function("CONCAT", 2, -1, concat));
  FunctionInfo insertFn = function("INSERT", 4, 4, insert);
  insertFn.sqliteName = "__insert";
  t.push_back(insertFn);
}

}  // namespace engine::functions::builtins
