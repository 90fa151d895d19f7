/*
 * Brings a value into the form its field stores, or throws an Error naming table and field.
 * normalizeForField settles null first and then switches on the field type, leaving number
 * parsing, date shapes, integer ranges and text length to the helpers above it. Numeric values are
 * rounded to their scale before they are compared with the limits that numericMax and numericMin
 * derive from the field's width. A second overload trims Char text in place to spare a copy. No
 * state is kept between calls.
 */
#include "engine/base/field_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/base/error.h"
#include "engine/base/text.h"

namespace engine {

namespace {

std::string fieldLabel(const std::string& table, const FieldDef& f) {
  return table + "." + f.name;
}

// Number of code points in UTF-8 text: a Char(n) field holds n characters, not n bytes.
std::size_t characterCount(std::string_view s) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte "é" counts
  // once.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The whole trimmed text has to be a number: "12x" fails because parsing stops before the end.
// from_chars also reads "inf" and "nan", so callers test the result with isfinite.
bool parseNumber(const std::string& text, double& out) {
  std::string_view t = trimBlanks(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars accepts no leading plus sign, so "+5" is parsed from the 5 on.
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

bool isDate(std::string_view s) {
  // The length test stands first because it keeps the fixed positions below inside the text.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return false;
  int month = (s[5] - '0') * 10 + (s[6] - '0');
  int day = (s[8] - '0') * 10 + (s[9] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool isTimestamp(std::string_view s) {
  return s.size() >= 19 && isDate(s.substr(0, 10)) && (s[10] == ' ' || s[10] == 'T') &&
         s[13] == ':' && s[16] == ':';
}

// Returns the error instead of throwing it, so the throw stays visible at the call; the label
// "table.field" is also the error's object.
Error refused(int code, const std::string& table, const FieldDef& f, const std::string& why) {
  return Error(code, "field " + fieldLabel(table, f) + ": " + why, fieldLabel(table, f));
}

// Null has to be dealt with before this call: a value that is neither integer nor double is read
// as text, and std::get throws on anything else. Both limits are inclusive.
Value normalizeInteger(const std::string& table, const FieldDef& f, const Value& v,
                       std::int64_t lo, std::int64_t hi) {
  double d = 0;
  std::int64_t i = 0;
  if (auto* pi = std::get_if<std::int64_t>(&v)) {
    i = *pi;
  } else if (auto* pd = std::get_if<double>(&v)) {
    d = roundHalfAwayFromZero(*pd, 0);
    // Tested while still a double, since casting one outside the integer's range is undefined; NaN
    // needs isfinite because it passes both comparisons. Rounding comes first, so with a limit of
    // 32767, 32767.4 is accepted and 32767.5 is refused.
    if (!std::isfinite(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
      throw refused(code::ValueOutOfRange, table, f, "number out of range");
    i = static_cast<std::int64_t>(d);
  } else {
    const std::string& s = std::get<std::string>(v);
    if (!parseNumber(s, d))
      throw refused(code::WrongValueType, table, f, "\"" + s + "\" is not a number");
    // Parsed text goes round once more as a double, so "2.5" is rounded to 3 and range-checked
    // like a number.
    return normalizeInteger(table, f, Value{d}, lo, hi);
  }
  if (i < lo || i > hi)
    throw refused(code::ValueOutOfRange, table, f,
                  std::to_string(i) + " is out of range " + std::to_string(lo) + ".." +
                      std::to_string(hi));
  return i;
}

}  // namespace

double roundHalfAwayFromZero(double x, int scale) {
  if (!std::isfinite(x)) return x;
  if (scale < 0) scale = 0;
  // Fast path: a value already at its scale (the usual case for stored values) stays as it is.
  static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                  1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (scale <= 15) {
    double scaled = x * powers[scale];
    if (std::fabs(scaled) < 1e15) {
      double whole = std::nearbyint(scaled);
      // The division confirms the near match: x is kept only if the whole number divided by the
      // power gives exactly x, as 267 / 100 does for 2.67.
      if (std::fabs(scaled - whole) < 1e-7 && whole / powers[scale] == x) return x;
    }
  }
  // The shortest text that reads back as x is the decimal number the caller meant.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  // Fixed notation too long for the buffer, such as that of 1e100, leaves x unchanged.
  if (r.ec != std::errc()) return x;
  std::string digits(buf, r.ptr);
  // The sign is set aside so that rounding works on the magnitude: -2.5 at scale 0 becomes 3, then
  // -3.
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  std::size_t point = digits.find('.');
  if (point == std::string::npos) return x;  // already an integer
  // Index of the first dropped digit. For 2.675 at scale 2 the point is at 1 and keep is 4, so
  // digits[4] = '5' rounds "2.67" up to "2.68".
  std::size_t keep = point + 1 + static_cast<std::size_t>(std::max(scale, 0));
  if (digits.size() <= keep) return x;
  bool up = digits[keep] >= '5';
  std::string kept = digits.substr(0, keep);
  // At scale 0 the point itself is dropped too.
  if (scale <= 0) kept = digits.substr(0, point);
  if (up) {
    // Add one unit in the last kept place, carrying to the left.
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0; --i) {
      if (kept[i] == '.') continue;
      if (kept[i] == '9') {
        kept[i] = '0';
      } else {
        ++kept[i];
        break;
      }
    }
    // The carry ran past the first digit, so the number grows by one place: 9.5 at scale 0 goes
    // from "9" to "0" and then to "10".
    if (i < 0) kept.insert(kept.begin(), '1');
  }
  double out = std::strtod(kept.c_str(), nullptr);
  return negative ? -out : out;
}

// 10^n from a table for the widths fields have: every numeric write asks for two of them.
static double powerOfTen(int n) {
  // Powers up to 1e22 are exact as doubles, so the reciprocal taken for a negative exponent is
  // rounded only once.
  static const double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19,
                                 1e20, 1e21, 1e22};
  if (n >= 0 && n <= 22) return table[n];
  if (n < 0 && n >= -22) return 1.0 / table[-n];
  return std::pow(10.0, n);
}

double numericMax(int width, int scale) {
  // A scale above 0 costs one more place for the decimal point. Numeric(5, 2) has 2 integer
  // digits, which gives 100 - 0.01 = 99.99.
  int intDigits = width - (scale > 0 ? scale + 1 : 0);
  return powerOfTen(intDigits) - powerOfTen(-scale);
}

double numericMin(int width, int scale) {
  int intDigits = width - (scale > 0 ? scale + 1 : 0) - 1;  // one place for the sign
  // With no place left for a sign the minimum is 0, so negative numbers are refused. Numeric(5, 2)
  // keeps one integer digit and reaches down to -9.99.
  if (intDigits < 0) return 0;
  return -(powerOfTen(intDigits) - powerOfTen(-scale));
}

// Text (trailing blanks already dropped) no longer than the field, in characters.
static void requireFits(const std::string& table, const FieldDef& f, const std::string& text) {
  const std::size_t n = characterCount(text);
  // A length of 0 means no limit; the Memo conversion below relies on this.
  if (f.length > 0 && n > static_cast<std::size_t>(f.length))
    throw refused(code::ValueTooLong, table, f,
                  "text of " + std::to_string(n) + " characters is longer than " +
                      std::to_string(f.length));
}

// Only text for a Char or CIChar field is reused; everything else, null included, goes to the
// const overload. The caller's string is trimmed before the length check, so it stays trimmed even
// when the value is refused.
Value normalizeForField(const std::string& table, const FieldDef& f, Value&& v) {
  auto* text = std::get_if<std::string>(&v);
  if (!text || (f.type != FieldType::Char && f.type != FieldType::CIChar))
    return normalizeForField(table, f, static_cast<const Value&>(v));
  text->resize(trimTrailingBlanks(*text).size());
  requireFits(table, f, *text);
  return std::move(v);
}

Value normalizeForField(const std::string& table, const FieldDef& f, const Value& v) {
  // Has to come before the switch, whose cases assume a value is present. An AutoInc field lets
  // null through even if canBeNull is false.
  if (isNull(v)) {
    if (!f.canBeNull && f.type != FieldType::AutoInc)
      throw refused(code::NullNotAllowed, table, f, "must not be empty (null)");
    return v;
  }
  switch (f.type) {
    case FieldType::Char:
    case FieldType::CIChar: {
      std::string s;
      if (auto* ps = std::get_if<std::string>(&v)) {
        s = std::string(trimTrailingBlanks(*ps));
      } else if (auto* pi = std::get_if<std::int64_t>(&v)) {
        s = std::to_string(*pi);
      } else {
        char buf[64];
        // Without a format or precision, to_chars writes the shortest text that reads back as the
        // same double, so 0.1 becomes "0.1".
        auto r = std::to_chars(buf, buf + sizeof buf, std::get<double>(v));
        s.assign(buf, r.ptr);
      }
      requireFits(table, f, s);
      return s;
    }
    case FieldType::Memo:
      if (auto* ps = std::get_if<std::string>(&v)) return *ps;
      // A number for a Memo is turned into text by the Char case, through a temporary field with
      // no length limit.
      return normalizeForField(table, FieldDef{f.name, FieldType::Char, 0, 0, true, {}}, v);
    case FieldType::Short:
      return normalizeInteger(table, f, v, -32768, 32767);
    case FieldType::Integer:
    case FieldType::AutoInc:
      return normalizeInteger(table, f, v, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max());
    case FieldType::Numeric:
    case FieldType::Double: {
      double d = 0;
      if (auto* pi = std::get_if<std::int64_t>(&v)) {
        d = static_cast<double>(*pi);
      } else if (auto* pd = std::get_if<double>(&v)) {
        d = *pd;
      } else if (!parseNumber(std::get<std::string>(v), d)) {
        throw refused(code::WrongValueType, table, f,
                      "\"" + std::get<std::string>(v) + "\" is not a number");
      }
      if (!std::isfinite(d)) throw refused(code::ValueOutOfRange, table, f, "not a finite number");
      if (f.type == FieldType::Double) return d;
      // Rounding precedes the width check because it can add a digit: in Numeric(5, 2), 99.994
      // fits as 99.99, while 99.995 becomes 100.00 and is refused.
      d = roundHalfAwayFromZero(d, f.decimals);
      if (d > numericMax(f.length, f.decimals) || d < numericMin(f.length, f.decimals))
        throw refused(code::ValueOutOfRange, table, f,
                      "number too wide for Numeric(" + std::to_string(f.length) + ", " +
                          std::to_string(f.decimals) + ")");
      return d;
    }
    case FieldType::Logical: {
      // Any nonzero number is stored as 1, so a Logical field holds just 0 or 1.
      if (auto* pi = std::get_if<std::int64_t>(&v)) return std::int64_t{*pi != 0};
      if (auto* pd = std::get_if<double>(&v)) return std::int64_t{*pd != 0};
      // Text is matched without regard to ASCII case or surrounding blanks; words outside the two
      // lists are refused, the empty text among them.
      std::string s = toLowerAscii(trimBlanks(std::get<std::string>(v)));
      if (s == "true" || s == "t" || s == "1" || s == "y") return std::int64_t{1};
      if (s == "false" || s == "f" || s == "0" || s == "n") return std::int64_t{0};
      throw refused(code::WrongValueType, table, f, "\"" + s + "\" is not a logical value");
    }
    case FieldType::Date: {
      // Dates and timestamps are accepted as text only and stored as given; a number is refused.
      auto* ps = std::get_if<std::string>(&v);
      if (!ps || !isDate(*ps))
        throw refused(code::WrongValueType, table, f, "not a date (YYYY-MM-DD)");
      return *ps;
    }
    case FieldType::Timestamp: {
      auto* ps = std::get_if<std::string>(&v);
      if (!ps || !isTimestamp(*ps))
        throw refused(code::WrongValueType, table, f, "not a timestamp (YYYY-MM-DD HH:MM:SS)");
      return *ps;
    }
  }
  return v;
}

}  // namespace engine
