/*
 * Translates between the fixed-width bytes of a dBASE record and engine values, and between dBASE
 * field descriptions and engine field definitions. Decoding reports bad bytes as FieldFormatError
 * and encoding reports unsuitable values as Error; both messages say only what is wrong, and the
 * caller adds table, record and field. Memo fields take their own route: memoBlock() reads the
 * pointer, while decodeMemo() and encodeMemo() handle the text. The functions keep no state
 * between calls.
 */
#include "engine/dbf/field_codec.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/base/error.h"

namespace engine::dbf {
namespace {

// NUL bytes count as blanks too, so a numeric, date or memo pointer field filled with zeros reads
// as empty.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// An empty text is not a number, hence the check at the end. Callers rely on a true result before
// they call std::stoi.
bool allDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

Value decodeNumber(const DbfField& field, std::string_view raw) {
  const std::string_view text = trimBlanks(raw);
  if (text.empty()) return {};
  // Only what the DOS programs write: an optional minus, digits, at most one point.
  std::size_t i = text[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      throw FieldFormatError("\"" + std::string(raw) + "\" is not a number");
    }
  }
  if (!digits) throw FieldFormatError("\"" + std::string(raw) + "\" is not a number");
  // Whole numbers stay exact as integers. A value too long for 64 bits, such as twenty nines,
  // fails here and falls through to the double below; so does "12." because of its point.
  if (field.decimals == 0 && !point) {
    std::int64_t n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec == std::errc()) return n;
  }
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

bool validDate(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  // Gregorian leap years: 2000 has a 29 February, 1900 does not.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

Value decodeDate(std::string_view raw) {
  if (trimBlanks(raw).empty()) return {};
  // Length and digits are checked first, so the conversions below cannot throw. "19991231" becomes
  // "1999-12-31"; "00000000" passes this check but is refused by validDate() because its year is
  // 0.
  if (raw.size() != 8 || !allDigits(raw))
    throw FieldFormatError("\"" + std::string(raw) + "\" is not a date YYYYMMDD");
  const int y = std::stoi(std::string(raw.substr(0, 4)));
  const int m = std::stoi(std::string(raw.substr(4, 2)));
  const int d = std::stoi(std::string(raw.substr(6, 2)));
  if (!validDate(y, m, d)) throw FieldFormatError("\"" + std::string(raw) + "\" is not a date");
  return std::string(raw.substr(0, 4)) + "-" + std::string(raw.substr(4, 2)) + "-" +
         std::string(raw.substr(6, 2));
}

Value decodeLogical(std::string_view raw) {
  // Only the first byte counts. '?' is a logical field not yet filled in and reads as null, like a
  // blank.
  switch (raw.empty() ? ' ' : raw[0]) {
    case 'T': case 't': case 'Y': case 'y': return std::int64_t{1};
    case 'F': case 'f': case 'N': case 'n': return std::int64_t{0};
    case ' ': case '?': return {};
    default: throw FieldFormatError("\"" + std::string(raw) + "\" is not a logical value");
  }
}

[[noreturn]] void doesNotFit(int errorCode, const std::string& what) {
  throw Error(errorCode, what);
}

// Text counts as a number only when all of it, apart from blanks around it, is read: " 12.5 "
// gives 12.5, "12a" and "" give nullopt. Text such as "inf" gets through here and is stopped by
// formatNumber().
std::optional<double> numberOf(const Value& v) {
  if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (auto d = std::get_if<double>(&v)) return *d;
  if (auto s = std::get_if<std::string>(&v)) {
    const std::string_view t = trimBlanks(*s);
    double d = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size() && !t.empty()) return d;
  }
  return std::nullopt;
}

// Besides error messages, this supplies the stored text when a number goes into a C or memo field,
// so changing the format changes data: the double 2.5 is stored as "2.500000".
std::string describeValue(const Value& v) {
  if (auto s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
  if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (auto d = std::get_if<double>(&v)) return std::to_string(*d);
  return "null";
}

// Turns the platform's exception into an engine Error, the type DosTable catches to add the field
// name.
std::string toOem(std::string_view text, platform::CodePage cp) {
  try {
    return platform::utf8ToOem(text, cp);
  } catch (const platform::CodePageError& e) {
    throw Error(code::TextNotRepresentable, e.what());
  }
}

}  // namespace

Value decodeField(const DbfField& field, std::string_view raw, platform::CodePage cp) {
  switch (field.type) {
    case 'C': {
      // Only trailing blanks go; leading ones are part of the text. A blank field gives an empty
      // string, not null as the other types do.
      std::string_view text = raw;
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      return platform::oemToUtf8(text, cp);
    }
    case 'N':
    case 'F': return decodeNumber(field, raw);
    case 'D': return decodeDate(raw);
    case 'L': return decodeLogical(raw);
    default: throw FieldFormatError("memo fields are not decoded here");
  }
}

std::optional<std::uint32_t> memoBlock(std::string_view raw) {
  const std::string_view text = trimBlanks(raw);
  if (text.empty()) return std::nullopt;
  std::uint32_t block = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), block);
  // The second test refuses trailing characters: "12x" would otherwise be read as block 12.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size())
    throw FieldFormatError("memo pointer \"" + std::string(raw) + "\" is not a block number");
  // Block 0 is the header of the .dbt, so no memo can start there.
  if (block == 0) return std::nullopt;
  return block;
}

std::string decodeMemo(std::string_view oem, platform::CodePage cp) {
  std::string out;
  out.reserve(oem.size() + oem.size() / 4);
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < oem.size(); ++i) {
    // The pair is looked for in the raw bytes, before conversion, because 0x8D alone is an
    // ordinary character of the code page and must be kept as one. Writing `i + 1 < oem.size()`
    // also keeps an empty memo from wrapping the unsigned size.
    if (oem[i] == '\x8D' && oem[i + 1] == '\x0A') {
      platform::appendOemAsUtf8(oem.substr(start, i - start), cp, out);
      out += '\r';
      // The next piece starts at the 0x0A, which is then copied after the '\r' just added.
      start = i + 1;
    }
  }
  platform::appendOemAsUtf8(oem.substr(start), cp, out);
  return out;
}

std::optional<std::string> formatNumber(double value, int width, int decimals) {
  if (!std::isfinite(value) || width < 1 || decimals < 0) return std::nullopt;
  static const double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double scale = decimals <= 15 ? powers[decimals] : std::pow(10.0, decimals);
  // Rounding half away from zero on the scaled value; the nudge keeps values stored a hair
  // below a half (0.125, 2.675) rounding as their decimal text says.
  double scaled = value * scale;
  // For 1.005 with 2 decimals the product is 100.49999999999999; the nudge adds about 1e-13 and
  // lifts it past 100.5, so it rounds to 101 and is written as "1.01".
  scaled = std::round(scaled + (scaled >= 0 ? 1 : -1) * std::abs(scaled) * 1e-15);
  // -0.00 is written as 0.00.
  const double rounded = scaled == 0 ? 0.0 : scaled / scale;
  if (std::abs(scaled) < 1e15 && decimals <= 15) {
    // The usual case, written from the whole number `scaled` itself: printf would give the
    // same digits (scaled / scale is within far less than half a last place of them), at many
    // times the cost, and every numeric key of an index check formats a number.
    auto digits = static_cast<std::uint64_t>(std::abs(scaled));
    // Below 1e15 there are at most 15 digits, and with 15 decimals a point, a leading zero and a
    // sign make 18 characters, so the buffer has room.
    char buf[32];
    char* p = buf + sizeof buf;
    // Digits are written from the right end of the buffer. With 2 decimals, 5 gives "05" here,
    // then the point, and the loop below runs at least once to put the zero in front: "0.05".
    for (int i = 0; i < decimals; ++i, digits /= 10) *--p = static_cast<char>('0' + digits % 10);
    if (decimals > 0) *--p = '.';
    do {
      *--p = static_cast<char>('0' + digits % 10);
      digits /= 10;
    } while (digits);
    if (scaled < 0) *--p = '-';
    const auto n = static_cast<int>(buf + sizeof buf - p);
    if (n > width) return std::nullopt;
    std::string text(static_cast<std::size_t>(width - n), ' ');
    text.append(p, static_cast<std::size_t>(n));
    return text;
  }
  // The width is only a minimum for printf, so a longer result means that the number does not fit.
  // The first call measures; the second needs one more byte for the closing NUL, which is then
  // dropped.
  const int n = std::snprintf(nullptr, 0, "%*.*f", width, decimals, rounded);
  if (n < 0 || n > width) return std::nullopt;
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%*.*f", width, decimals, rounded);
  text.pop_back();
  return text;
}

std::string encodeField(const DbfField& field, const Value& value, platform::CodePage cp) {
  const auto blank = [&] { return std::string(field.length, ' '); };
  switch (field.type) {
    case 'C': {
      std::string text;
      if (auto s = std::get_if<std::string>(&value)) {
        text = toOem(*s, cp);
      } else if (!isNull(value)) {
        text = describeValue(value);
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // The length is measured in code page bytes and without trailing blanks, so "AB   " fits a
      // field of width 2.
      if (static_cast<int>(text.size()) > field.length)
        doesNotFit(code::ValueTooLong, "text of " + std::to_string(text.size()) + " characters is longer than " +
                   std::to_string(field.length));
      return text + std::string(field.length - text.size(), ' ');
    }
    case 'N':
    case 'F': {
      if (isNull(value)) return blank();
      const auto number = numberOf(value);
      // An empty string is refused here, whereas a date field stores it as blank.
      if (!number) doesNotFit(code::WrongValueType, describeValue(value) + " is not a number");
      auto text = formatNumber(*number, field.length, field.decimals);
      if (!text)
        doesNotFit(code::ValueOutOfRange, describeValue(value) + " does not fit width " + std::to_string(field.length) +
                   " with " + std::to_string(field.decimals) + " decimals");
      return *text;
    }
    case 'D': {
      if (isNull(value)) return blank();
      const auto s = std::get_if<std::string>(&value);
      std::string digits;
      if (s) {
        for (char c : *s)
          if (c != '-') digits += c;
        if (s->empty()) return blank();
      }
      // A value that is not a string leaves `digits` empty and fails the size test. The order
      // matters: std::stoi runs only on eight digits. "1999-12-31" is stored as "19991231".
      if (digits.size() != 8 || !allDigits(digits) ||
          !validDate(std::stoi(digits.substr(0, 4)), std::stoi(digits.substr(4, 2)),
                     std::stoi(digits.substr(6, 2))))
        doesNotFit(code::WrongValueType, describeValue(value) + " is not a date");
      return digits;
    }
    case 'L': {
      if (isNull(value)) return blank();
      // Integers other than 0 are true. Text keeps its own letter in upper case, so "y" is stored
      // as "Y", not "T"; decodeLogical() accepts both.
      if (auto i = std::get_if<std::int64_t>(&value)) return *i ? "T" : "F";
      if (auto s = std::get_if<std::string>(&value); s && s->size() == 1 &&
                                                     std::string_view("TtFfYyNn").find((*s)[0]) !=
                                                         std::string_view::npos)
        return std::string(1, static_cast<char>(std::toupper((*s)[0])));
      doesNotFit(code::WrongValueType, describeValue(value) + " is not a logical value");
    }
    default: doesNotFit(code::WrongValueType, "memo fields are not encoded here");
  }
}

// Null and an empty string both give empty text, for which DosTable writes no memo. The search for
// 0x1A runs on the converted bytes, since those are what the file holds.
std::string encodeMemo(const Value& value, platform::CodePage cp) {
  if (isNull(value)) return {};
  const auto s = std::get_if<std::string>(&value);
  std::string text = s ? toOem(*s, cp) : describeValue(value);
  if (text.find('\x1A') != std::string::npos)
    doesNotFit(code::WrongValueType, "memo text contains the character 0x1A, which a memo file cannot store");
  return text;
}

FieldDef fieldDefOf(const DbfField& field) {
  FieldDef def;
  def.name = field.name;
  def.length = field.length;
  switch (field.type) {
    case 'C': def.type = FieldType::Char; break;
    case 'N':
    case 'F':
      def.type = FieldType::Numeric;
      def.decimals = field.decimals;
      break;
    case 'D': def.type = FieldType::Date; break;
    case 'L': def.type = FieldType::Logical; break;
    case 'M': def.type = FieldType::Memo; break;
  }
  return def;
}

// The mapping loses detail: Short, Integer, AutoInc and Double come back from fieldDefOf() as
// Numeric, CIChar and Timestamp as Char.
DbfField dbfFieldOf(const FieldDef& def) {
  auto invalid = [&](const std::string& what) {
    throw Error(code::InvalidTableDefinition, "field " + def.name + ": " + what, def.name);
  };
  if (def.name.empty() || def.name.size() > 10)
    invalid("a dBASE field name has 1 to 10 characters");
  for (char c : def.name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
      invalid("a dBASE field name holds only letters, digits and '_'");
  DbfField f;
  // Names are stored in upper case, so two declarations differing only in case give the same name;
  // FreeTable::create() relies on this to find duplicates.
  for (char c : def.name) f.name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  switch (def.type) {
    case FieldType::Char:
    case FieldType::CIChar:
      if (def.length < 1 || def.length > 65535) invalid("length must be 1 to 65535");
      f.type = 'C';
      f.length = def.length;
      break;
    // Six characters hold "-32768", and the eleven used for Integer hold "-2147483648".
    case FieldType::Short: f.type = 'N'; f.length = 6; break;
    case FieldType::Integer:
    case FieldType::AutoInc: f.type = 'N'; f.length = 11; break;
    case FieldType::Numeric:
      // Decimals need room for the point and a digit before it: width 3 with 1 decimal holds
      // "9.9", width 2 with 1 decimal is refused.
      if (def.length < 1 || def.length > 255 || def.decimals < 0 ||
          (def.decimals > 0 && def.decimals + 2 > def.length))
        invalid("width " + std::to_string(def.length) + " with " +
                std::to_string(def.decimals) + " decimals is not a dBASE number");
      f.type = 'N';
      f.length = def.length;
      f.decimals = def.decimals;
      break;
    case FieldType::Double: f.type = 'N'; f.length = 20; f.decimals = 6; break;
    case FieldType::Memo: f.type = 'M'; f.length = 10; break;
    case FieldType::Date: f.type = 'D'; f.length = 8; break;
    case FieldType::Logical: f.type = 'L'; f.length = 1; break;
    case FieldType::Timestamp: f.type = 'C'; f.length = 23; break;
  }
  return f;
}

}  // namespace engine::dbf
