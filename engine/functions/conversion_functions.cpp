// CONVERT(value, type): the dialect's CONVERT(value, SQL_DATE) and CAST(value AS SQL_DATE),
// with the type written as text ('SQL_DATE') because SQLite would read a bare SQL_DATE as a
// column. Blank text converts to null for every type but text, as the empty date does.

#include <limits>

#include "engine/base/text.h"
#include "engine/functions/builtins.h"

namespace engine::functions::builtins {

namespace {

enum class Target { Text, Date, Timestamp, Integer, SmallInt, BigInt, Numeric, Double, Logical };

// Upper-cases the name before dropping the prefix, so 'sql_integer' and 'INTEGER' both find
// Target::Integer. The rest must match an entry exactly: 'VARCHAR(20)' matches none and throws.
Target targetArg(const ScalarValue& v) {
  std::string name = toUpperAscii(trimBlanks(textOf(v)));
  if (name.starts_with("SQL_")) name.erase(0, 4);
  static const std::pair<const char*, Target> kNames[] = {
      {"CHAR", Target::Text},         {"VARCHAR", Target::Text},    {"LONGVARCHAR", Target::Text},
      {"WCHAR", Target::Text},        {"WVARCHAR", Target::Text},   {"WLONGVARCHAR", Target::Text},
      {"CICHAR", Target::Text},       {"MEMO", Target::Text},       {"DATE", Target::Date},
      {"TIMESTAMP", Target::Timestamp}, {"INTEGER", Target::Integer}, {"INT", Target::Integer},
      {"SMALLINT", Target::SmallInt}, {"SHORT", Target::SmallInt},  {"BIGINT", Target::BigInt},
      {"NUMERIC", Target::Numeric},   {"DECIMAL", Target::Numeric}, {"DOUBLE", Target::Double},
      {"FLOAT", Target::Double},      {"REAL", Target::Double},     {"BIT", Target::Logical},
      {"LOGICAL", Target::Logical}};
  for (const auto& [n, target] : kNames) {
    if (name == n) return target;
  }
  throw Error(code::FunctionArgumentInvalid, "'" + textOf(v) + "' is no type CONVERT knows");
}

// Both bounds are allowed: for a Short 32767 passes and 32768 throws. Nothing is clamped or
// wrapped.
std::int64_t checkedRange(std::int64_t v, std::int64_t min, std::int64_t max, const char* type) {
  if (v < min || v > max) {
    throw Error(code::NumericOverflow, std::to_string(v) + " does not fit in " + type);
  }
  return v;
}

// Numbers and texts follow different rules. Any non-zero number is 1, even 0.5, while a text must
// be one of the listed words, so the number 2 gives 1 but the text "2" throws.
std::int64_t logicalOf(const ScalarValue& v) {
  if (!std::holds_alternative<std::string>(v)) return decimalOf(v).isZero() ? 0 : 1;
  const std::string t = toUpperAscii(trimBlanks(std::get<std::string>(v)));
  for (const char* yes : {"T", "TRUE", "Y", "YES", "1"}) {
    if (t == yes) return 1;
  }
  for (const char* no : {"F", "FALSE", "N", "NO", "0"}) {
    if (t == no) return 0;
  }
  throw Error(code::ConversionFailed, "'" + std::get<std::string>(v) + "' is not a logical value");
}

ScalarValue convert(Arguments a, const FunctionEnvironment& env) {
  // Resolved before the value is looked at, so an unknown type is an error even when the value is
  // null.
  const Target target = targetArg(a[1]);
  const ScalarValue& v = a[0];
  if (isNull(v)) return ScalarValue{};
  // Must stay ahead of the blank test below, which would turn a blank text into null for this
  // target too.
  if (target == Target::Text) return ScalarValue(textOf(v));
  if (const auto* s = std::get_if<std::string>(&v); s != nullptr && trimBlanks(*s).empty()) {
    return ScalarValue{};
  }
  switch (target) {
    case Target::Date: {
      // The settings' date format is needed here because the value may be a text written in it; a
      // result without a date becomes null.
      auto d = dateTimeOf(v, env.dateFormat());
      if (!d) return ScalarValue{};
      return ScalarValue(isoDate(*d));
    }
    case Target::Timestamp: {
      auto d = dateTimeOf(v, env.dateFormat());
      if (!d) return ScalarValue{};
      // A value without a time is written with 00:00:00, so "2024-05-01" becomes "2024-05-01
      // 00:00:00", while the Date target drops a time that is there.
      return ScalarValue(isoTimestamp(*d));
    }
    case Target::Integer:
      // The value is first read as 64 bits and then checked, so one too large for 32 bits raises
      // NumericOverflow instead of being cut off.
      return ScalarValue(checkedRange(integerOf(v), std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max(), "an Integer"));
    case Target::SmallInt:
      return ScalarValue(checkedRange(integerOf(v), std::numeric_limits<std::int16_t>::min(),
                                      std::numeric_limits<std::int16_t>::max(), "a Short"));
    case Target::BigInt: return ScalarValue(integerOf(v));
    case Target::Numeric: return ScalarValue(decimalOf(v));
    case Target::Double:
      // A double is returned unchanged, without a detour through Decimal, which has no form for
      // infinite values.
      if (const auto* d = std::get_if<double>(&v)) return ScalarValue(*d);
      return ScalarValue(decimalOf(v).toDouble());
    case Target::Logical: return ScalarValue(logicalOf(v));
    // Already answered before the switch; the case is here so that the switch names every Target.
    case Target::Text: break;
  }
  return ScalarValue(textOf(v));
}

}  // namespace

void addConversionFunctions(std::vector<FunctionInfo>& t) {
  // convert reads a[0] and a[1] without looking at the count, so both limits have to stay at 2.
  FunctionInfo f = function("CONVERT", 2, 2, convert);
  f.nullGivesNull = false;  // a null type name is still an error
  f.readsEnvironment = true;
  t.push_back(f);
}

}  // namespace engine::functions::builtins
