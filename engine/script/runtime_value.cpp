/*
 * Moves values between the engine's form and the runtime's, fits them to declared types, and
 * carries out the comparison, logic, arithmetic, joining and LIKE of scripts. Numbers travel as
 * exact decimals, and operations that need a number from either side go through `toDecimal`, which
 * reads text and throws when it cannot. Null has to be handled before that step, because
 * `toDecimal` turns it into 0; `coerce`, `compare` and `arithmetic` therefore test for null first.
 * No function here keeps state between calls.
 */
#include "engine/script/runtime_value.h"

#include <cstdint>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/functions/library.h"
#include "engine/functions/utf8.h"
#include "engine/script/script_error.h"
#include "engine/script/types.h"

namespace engine::script {

// Whatever is neither a number nor text comes out as null.
RtValue fromEngineValue(const engine::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return engine::Decimal(*i);
  if (const auto* d = std::get_if<double>(&v)) return engine::Decimal::fromDouble(*d);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return std::monostate{};
}

engine::Value toEngineValue(const RtValue& v) {
  if (const auto* d = std::get_if<engine::Decimal>(&v)) {
    // Only a decimal of scale 0 that fits 64 bits goes out as an integer. A 5 becomes the integer
    // 5, while 5.00 with scale 2 becomes the double 5.0; a whole number too large for 64 bits also
    // goes out as a double and may lose digits.
    if (std::optional<std::int64_t> i = d->toInt64(); i && d->scale() == 0) return *i;
    return d->toDouble();
  }
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return std::monostate{};
}

engine::Decimal toDecimal(const RtValue& v, const std::string& what) {
  if (const auto* d = std::get_if<engine::Decimal>(&v)) return *d;
  if (const auto* s = std::get_if<std::string>(&v)) {
    std::optional<engine::Decimal> d = engine::Decimal::parse(*s);
    if (!d) {
      throw engine::Error(code::ConversionFailed,
                          what + ": '" + *s + "' is not a number", what);
    }
    return *d;
  }
  // Null counts as 0 here, so a caller that must keep null apart has to test for it before
  // calling.
  return engine::Decimal(0);
}

std::string toText(const RtValue& v) {
  if (const auto* d = std::get_if<engine::Decimal>(&v)) return d->toText();
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

namespace {

// Whole digits a Numeric(width, scale) holds for a value of the given sign: the width counts
// the digits, the point and a minus sign.
int wholeDigitsAllowed(const FieldDef& type, bool negative) {
  // Numeric(9,3) leaves 9 - 3 - 1 = 5 whole digits for a positive value and 4 for a negative one;
  // with no decimals there is no point to subtract.
  return type.length - type.decimals - (type.decimals > 0 ? 1 : 0) - (negative ? 1 : 0);
}

RtValue checkedInteger(const engine::Decimal& d, std::int64_t low, std::int64_t high,
                       const FieldDef& type, const std::string& what) {
  // Rounding comes before the range check, so for a Short 32767.4 becomes 32767 and fits, while
  // 32767.5 becomes 32768 and is refused. The message quotes the value as it was before rounding.
  engine::Decimal whole = d.round(0);
  std::optional<std::int64_t> i = whole.toInt64();
  if (!i || *i < low || *i > high) {
    throw engine::Error(code::NumericOverflow,
                        what + ": " + d.toText() + " does not fit " + typeName(type), what);
  }
  return engine::Decimal(*i);
}

}  // namespace

RtValue coerce(const RtValue& v, const FieldDef& type, const std::string& what) {
  // Without this early return a null would turn into 0 for the number types and into padded blanks
  // for a Char.
  if (isNull(v)) return v;
  switch (type.type) {
    case FieldType::Char:
    case FieldType::CIChar:
      return engine::functions::fitToWidth(toText(v), static_cast<std::size_t>(type.length));
    case FieldType::Memo:
    case FieldType::Date:
    case FieldType::Timestamp:
      // These types keep their text as it stands, neither padded nor cut; only its length in bytes
      // is limited.
      if (const auto* s = std::get_if<std::string>(&v)) checkTextLength(s->size(), what);
      return toText(v);
    case FieldType::Short:
      return checkedInteger(toDecimal(v, what), -32768, 32767, type, what);
    case FieldType::Integer:
    case FieldType::AutoInc:
      return checkedInteger(toDecimal(v, what), INT32_MIN, INT32_MAX, type, what);
    // The words true, t, false and f are taken in either case, with blanks around them ignored.
    // Other text has to read as a number or the conversion throws; a number other than zero
    // becomes 1.
    case FieldType::Logical: {
      if (const auto* s = std::get_if<std::string>(&v)) {
        std::string_view t = engine::trimBlanks(*s);
        if (engine::equalsIgnoreCase(t, "true") || engine::equalsIgnoreCase(t, "t")) return engine::Decimal(1);
        if (engine::equalsIgnoreCase(t, "false") || engine::equalsIgnoreCase(t, "f")) return engine::Decimal(0);
      }
      return engine::Decimal(toDecimal(v, what).isZero() ? 0 : 1);
    }
    case FieldType::Numeric: {
      // The scale is applied first because rounding can add a whole digit: for Numeric(5,2), which
      // holds 2 whole digits, 99.996 becomes 100.00 and is refused.
      engine::Decimal d = toDecimal(v, what).withScale(type.decimals);
      if (d.wholeDigits() > wholeDigitsAllowed(type, d.sign() < 0)) {
        throw engine::Error(code::NumericOverflow,
                            what + ": " + d.toText() + " does not fit " + typeName(type), what);
      }
      return d;
    }
    case FieldType::Double:
      return toDecimal(v, what);
  }
  return v;
}

// Text that is neither a truth word nor a number is false here, where `coerce` to Logical would
// throw.
std::optional<bool> truth(const RtValue& v) {
  if (isNull(v)) return std::nullopt;
  if (const auto* d = std::get_if<engine::Decimal>(&v)) return !d->isZero();
  const std::string& s = std::get<std::string>(v);
  std::string_view t = engine::trimBlanks(s);
  if (engine::equalsIgnoreCase(t, "true")) return true;
  if (engine::equalsIgnoreCase(t, "false")) return false;
  std::optional<engine::Decimal> d = engine::Decimal::parse(s);
  return d && !d->isZero();
}

RtValue fromTruth(std::optional<bool> b) {
  if (!b) return std::monostate{};
  return engine::Decimal(*b ? 1 : 0);
}

std::optional<int> compare(const RtValue& a, const RtValue& b) {
  if (isNull(a) || isNull(b)) return std::nullopt;
  const auto* da = std::get_if<engine::Decimal>(&a);
  const auto* db = std::get_if<engine::Decimal>(&b);
  // Brings the result of `<=>` down to the -1, 0 or 1 that callers are promised.
  auto order = [](auto cmp) { return cmp < 0 ? -1 : (cmp > 0 ? 1 : 0); };
  if (da && db) return order(*da <=> *db);
  if (da || db) {
    // Exactly one side is a number here, so the other must hold text and `std::get` cannot throw.
    const std::string& text = da ? std::get<std::string>(b) : std::get<std::string>(a);
    std::optional<engine::Decimal> n = engine::Decimal::parse(text);
    // A parameter given as the text "True" or "False" compares with TRUE and FALSE.
    std::string_view word = engine::trimBlanks(text);
    if (engine::equalsIgnoreCase(word, "true")) n = engine::Decimal(1);
    if (engine::equalsIgnoreCase(word, "false")) n = engine::Decimal(0);
    // 5 against '5.0' is settled here as equal; 5 against 'abc' has no number to use and falls
    // through to the comparison as text.
    if (n) {
      return da ? order(*da <=> *n) : order(*n <=> *db);
    }
  }
  std::string ta = toText(a), tb = toText(b);
  // Trailing blanks are dropped so that a padded Char equals its unpadded text: 'A    ' and 'A'
  // give 0. The rest compares byte by byte, so case matters, unlike in `like`.
  int c = engine::trimTrailingBlanks(ta).compare(engine::trimTrailingBlanks(tb));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

RtValue arithmetic(char op, const RtValue& a, const RtValue& b) {
  if (isNull(a) || isNull(b)) return std::monostate{};
  // Joining needs text on both sides: '1' + '2' gives '12', but '1' + 2 reads the text as a number
  // and gives 3.
  if (op == '+' && std::holds_alternative<std::string>(a) && std::holds_alternative<std::string>(b)) {
    return concatenate(a, b);
  }
  engine::Decimal x = toDecimal(a, "left operand of " + std::string(1, op));
  engine::Decimal y = toDecimal(b, "right operand of " + std::string(1, op));
  switch (op) {
    case '+': return x + y;
    case '-': return x - y;
    case '*': return x * y;
    case '/': return x / y;
    case '%': return x % y;
  }
  return std::monostate{};
}

RtValue concatenate(const RtValue& a, const RtValue& b) {
  if (isNull(a) || isNull(b)) return std::monostate{};
  std::string head = toText(a);
  std::string tail = toText(b);
  // The sum is checked before the joined text is reserved, so an oversized join fails with
  // TextTooLong instead of claiming the memory first.
  checkTextLength(head.size() + tail.size(), "a joined text");
  head.reserve(head.size() + tail.size());
  head += tail;
  return head;
}

void appendText(std::string& text, std::string_view tail, const std::string& what) {
  // Checked before the append, so `text` is unchanged when this throws.
  checkTextLength(text.size() + tail.size(), what);
  text.append(tail);
}

void checkTextLength(std::size_t bytes, const std::string& what) {
  // The limit counts bytes, not characters, and a text of exactly that size still passes.
  if (bytes <= engine::functions::MaxTextBytes) return;
  throw engine::Error(code::TextTooLong,
                      what + ": a text of " + std::to_string(bytes) + " bytes is longer than the " +
                          std::to_string(engine::functions::MaxTextBytes) + " a value may hold",
                      what);
}

namespace {

// Bytes of multi-byte UTF-8 characters lie outside A-Z and stay as they are, so 'Č' and 'č' do not
// match.
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The bytes of the character that starts at `at`.
std::size_t characterBytes(std::string_view text, std::size_t at) {
  return engine::functions::byteOffsetOf(text.substr(at), 1);
}

}  // namespace

// Without recursion and without trying every split: each "%" that comes later replaces the
// earlier one's choices, so the work is at most text length times pattern length, whatever
// the number of "%" a hostile pattern holds.
bool like(const std::string& text, const std::string& pattern) {
  constexpr std::size_t none = std::string::npos;
  std::size_t t = 0, p = 0;
  std::size_t afterPercent = none;  // in the pattern, after the last "%" met
  std::size_t percentText = 0;      // in the text, where that "%" run now ends
  while (t < text.size()) {
    // Tested before the literal comparison, so a "%" in the pattern is a wildcard even where the
    // text itself has a "%".
    if (p < pattern.size() && pattern[p] == '%') {
      afterPercent = ++p;
      percentText = t;
    } else if (p < pattern.size() && pattern[p] == '_') {
      t += characterBytes(text, t);  // one character: a whole UTF-8 sequence
      ++p;
    } else if (p < pattern.size() && foldAscii(pattern[p]) == foldAscii(text[t])) {
      ++t;
      ++p;
    } else if (afterPercent != none) {
      // The last "%" takes one more character and the rest of the pattern starts again.
      percentText += characterBytes(text, percentText);
      // With 'mississippi' LIKE '%issip%i', "issi" matches from offset 1 and then "p" meets "s" at
      // offset 5; the "%" now ends at offset 2 and matching resumes there. Moving by whole
      // characters keeps "_" from starting inside a UTF-8 sequence.
      t = percentText;
      p = afterPercent;
    } else {
      // No "%" has been met, so there is no earlier choice left to change.
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  // The text is used up; trailing "%" match the empty run, and anything else left in the pattern
  // means no match.
  return p == pattern.size();
}

}  // namespace engine::script
