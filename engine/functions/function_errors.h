// Error codes of the scalar-function library and of exact decimals. Each one has a row in
// docs/errors.md.
#pragma once

namespace engine::functions::code {

inline constexpr int ConversionFailed = 2201;    // a value that is no date, number or type asked
inline constexpr int NumericOverflow = 2202;     // a result wider than 38 digits or its type
inline constexpr int DivisionByZero = 2203;      // division or remainder by zero
inline constexpr int InvalidArgument = 2204;     // an argument outside what the function takes
inline constexpr int UnknownFunction = 2205;     // a name the library does not know
inline constexpr int WrongArgumentCount = 2206;  // too few or too many arguments

}  // namespace engine::functions::code
