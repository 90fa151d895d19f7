// The values scalar functions take and give: engine::Value widened by exact decimals, so that
// the procedural runtime can hand its decimals over without a detour through doubles.
// Dates and timestamps are their ISO texts (see calendar.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/base/value.h"
#include "engine/functions/calendar.h"
#include "engine/functions/date_format.h"
#include "engine/functions/decimal.h"

namespace engine::functions {

using ScalarValue = std::variant<std::monostate, std::int64_t, double, std::string, Decimal>;

inline bool isNull(const ScalarValue& v) { return std::holds_alternative<std::monostate>(v); }

ScalarValue fromValue(const engine::Value& v);
// A decimal crosses as an integer when it is whole and has no decimals, else as a double.
engine::Value toValue(const ScalarValue& v);

// The engine's text form of a value. Numbers are written plainly, without an exponent:
// integers as digits, decimals with their own scale ("12.50000"), doubles by their shortest
// exact form ("0.07", "-0.5", "12"). Null gives the empty text.
std::string textOf(const ScalarValue& v);

// A number as an exact decimal: doubles by their shortest form, texts read exactly.
// Throws ConversionFailed when a text is no number.
Decimal decimalOf(const ScalarValue& v);
// A number as a 64-bit integer, decimals cut off towards zero. Throws ConversionFailed for a
// text that is no number, NumericOverflow when it does not fit.
std::int64_t integerOf(const ScalarValue& v);

// A date or timestamp: an ISO text, or a text in the date format (optionally with a time).
// nullopt for null, blank text and the empty date (year 0); throws ConversionFailed naming
// the text for anything else that is no valid date, numbers included.
std::optional<DateTime> dateTimeOf(const ScalarValue& v, const DateFormat& format);

}  // namespace engine::functions
