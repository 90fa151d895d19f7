/*
 * Converts between what SQLite stores, the five-way ScalarValue, and the types the functions
 * compute with: text, exact decimal, 64-bit integer and date. The switches on index() depend on
 * the order of the alternatives in the ScalarValue declaration, with the decimal falling to the
 * default branch, so reordering the variant means changing them all. Integers are derived through
 * decimalOf, and textOf also supplies the wording of the error messages.
 */
#include "engine/functions/scalar_value.h"

#include <charconv>

#include "engine/base/error.h"
#include "engine/base/text.h"

namespace engine::functions {

ScalarValue fromValue(const engine::Value& v) {
  return std::visit([](const auto& x) -> ScalarValue { return x; }, v);
}

engine::Value toValue(const ScalarValue& v) {
  // The decimal 12 becomes the integer 12, but 12.00 has scale 2 and becomes the double 12.0. A
  // decimal of scale 0 that exceeds 64 bits also ends as a double.
  switch (v.index()) {
    case 0: return {};
    case 1: return std::get<std::int64_t>(v);
    case 2: return std::get<double>(v);
    case 3: return std::get<std::string>(v);
    default: {
      const Decimal& d = std::get<Decimal>(v);
      if (d.scale() == 0) {
        if (auto i = d.toInt64()) return *i;
      }
      return d.toDouble();
    }
  }
}

namespace {

std::string doubleText(double d) {
  try {
    return Decimal::fromDouble(d).toText();
  } catch (const Error&) {
    // Beyond 38 digits or not finite: the shortest general form is the best there is.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
  }
}

}  // namespace

std::string textOf(const ScalarValue& v) {
  switch (v.index()) {
    case 0: return {};
    case 1: return std::to_string(std::get<std::int64_t>(v));
    case 2: return doubleText(std::get<double>(v));
    case 3: return std::get<std::string>(v);
    default: return std::get<Decimal>(v).toText();
  }
}

Decimal decimalOf(const ScalarValue& v) {
  switch (v.index()) {
    case 0: return Decimal();
    case 1: return Decimal(std::get<std::int64_t>(v));
    case 2: return Decimal::fromDouble(std::get<double>(v));
    case 3: return Decimal::fromText(std::get<std::string>(v));
    default: return std::get<Decimal>(v);
  }
}

std::int64_t integerOf(const ScalarValue& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  // Truncation comes before the range check, so 12.7 gives 12 and -12.7 gives -12, and only the
  // whole part has to fit.
  const Decimal whole = decimalOf(v).truncate(0);
  if (auto i = whole.toInt64()) return *i;
  throw Error(code::NumericOverflow, "'" + textOf(v) + "' does not fit in a 64-bit integer");
}

std::optional<DateTime> dateTimeOf(const ScalarValue& v, const DateFormat& format) {
  if (isNull(v)) return std::nullopt;
  const std::string* text = std::get_if<std::string>(&v);
  if (text == nullptr) {
    throw Error(code::ConversionFailed, "the number " + textOf(v) + " is not a date");
  }
  const std::string_view trimmed = trimBlanks(*text);
  if (trimmed.empty()) return std::nullopt;
  DateTime dt;
  // ISO is tried first and therefore works under every configured format. The format gets its turn
  // only on NotThisForm; an Invalid from the ISO reader is final.
  DateReading r = readIsoDate(trimmed, dt);
  if (r == DateReading::NotThisForm) r = format.read(trimmed, dt);
  switch (r) {
    case DateReading::Ok: return dt;
    case DateReading::Empty: return std::nullopt;
    case DateReading::Invalid:
      throw Error(code::ConversionFailed, "'" + *text + "' is not a valid date");
    case DateReading::NotThisForm: break;
  }
  throw Error(code::ConversionFailed, "'" + *text + "' is not a date in the format " +
                                          format.pattern() + " or YYYY-MM-DD");
}

}  // namespace engine::functions
