// Values inside the procedural runtime: null, an exact decimal, or text. Numbers of every
// declared type (Short, Integer, Numeric, Double, Logical as 1/0) are exact decimals here and
// become SQLite integers or doubles only when they are bound into a statement.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "engine/base/schema.h"
#include "engine/base/value.h"
#include "engine/functions/decimal.h"

namespace engine::script {

using RtValue = std::variant<std::monostate, engine::Decimal, std::string>;

inline bool isNull(const RtValue& v) { return std::holds_alternative<std::monostate>(v); }

RtValue fromEngineValue(const engine::Value& v);
engine::Value toEngineValue(const RtValue& v);

// The value as a variable or parameter of `type` holds it: text is padded or cut to a Char's
// width, numbers are rounded half away from zero to the type's scale and refused (naming
// `what`) when they do not fit, text meant as a number must read as one.
RtValue coerce(const RtValue& v, const FieldDef& type, const std::string& what);

// A number from a value: text is read as a number; throws ConversionFailed naming `what`.
engine::Decimal toDecimal(const RtValue& v, const std::string& what);
// Text of a value as SQL writes it ("12.50", "abc"); null gives the empty text.
std::string toText(const RtValue& v);

// Three-valued logic: nullopt is "unknown".
std::optional<bool> truth(const RtValue& v);
RtValue fromTruth(std::optional<bool> b);

// -1, 0, 1, or nullopt when either side is null. Numbers compare as numbers, text compares
// without its trailing blanks; a number and a text compare as numbers when the text reads as
// one (or is "True" or "False", taken as 1 and 0), otherwise as text.
std::optional<int> compare(const RtValue& a, const RtValue& b);

// Arithmetic with null giving null; "+" of two texts joins them.
RtValue arithmetic(char op, const RtValue& a, const RtValue& b);

// a || b: null when either is null, else the two texts joined.
RtValue concatenate(const RtValue& a, const RtValue& b);
// Appends `tail` to `text` where it lies (amortised constant time per byte).
void appendText(std::string& text, std::string_view tail, const std::string& what);
// Throws code::TextTooLong, naming `what`, for a text longer than functions::MaxTextBytes.
// Joins check the length before they allocate anything.
void checkTextLength(std::size_t bytes, const std::string& what);

// SQL LIKE: "%" any run, "_" one character, ASCII letters without regard to case.
bool like(const std::string& text, const std::string& pattern);

}  // namespace engine::script
