// Small text helpers the engine uses everywhere: names compared without regard to case,
// trailing blanks, and quoting of names and literals for generated SQL.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// ASCII case folding: names of tables, fields, tags and properties are ASCII.
std::string toLowerAscii(std::string_view s);
std::string toUpperAscii(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Without trailing blanks (spaces only: the blank that pads fixed-width text).
std::string_view trimTrailingBlanks(std::string_view s);
// Without surrounding white space.
std::string_view trimBlanks(std::string_view s);

// A double as a person reads it: at most 15 significant digits (the digits a double holds for
// certain), plain notation without trailing zeros, so 0.1 * 3 is "0.3" and not
// "0.30000000000000004". Magnitudes from 1e38 up and below 1e-38 keep an exponent. Text that
// must read back as the same double (a dump, a default, a report) uses the shortest exact form
// instead.
std::string readableNumber(double value);

// "name" with embedded quotes doubled: safe to splice into SQL as an identifier.
std::string quoteName(std::string_view name);
// 'text' with embedded quotes doubled: safe to splice into SQL as a literal.
std::string quoteLiteral(std::string_view text);

}  // namespace engine
