// An exact decimal number: a signed coefficient of at most 38 digits and a scale (the number
// of decimals, 0 to 38). The value is coefficient / 10^scale.
//
// The scale is part of the value's form, not of its identity: 1.5 and 1.50 compare equal, but
// toText() writes them as "1.5" and "1.50", the way a Numeric(p,s) column writes its s
// decimals.
//
// Precision rules:
//   a + b, a - b  scale max(sa, sb).
//   a * b         scale sa + sb.
//   a / b         scale max(sa, sb, 18): the quotient is rounded half away from zero at that
//                 decimal, and then trailing zeros beyond max(sa, sb) are dropped, so that
//                 10 / 4 is 2.5 and 1 / 3 is 0.333333333333333333.
// Whenever a result needs more than 38 digits, decimals are rounded off (half away from zero)
// until it fits; when even its whole part has more than 38 digits the operation fails with
// NumericOverflow. Division by zero fails with DivisionByZero.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Decimal {
 public:
  static constexpr int MaxDigits = 38;

  Decimal() = default;  // zero, scale 0
  Decimal(std::int64_t value) : coefficient_(value) {}  // NOLINT: exact, so implicit

  // "  -12.340", "1e-3", "+.5": blanks around, a sign, digits with an optional point and an
  // optional exponent. Digits beyond 38 are rounded off the decimals. nullopt when the text is
  // no number; throws NumericOverflow when its whole part has more than 38 digits.
  static std::optional<Decimal> parse(std::string_view text);
  // The same, throwing ConversionFailed (naming the text) when it is no number.
  static Decimal fromText(std::string_view text);
  // The shortest decimal that reads back as the same double, so 0.07 stays 0.07.
  // Throws ConversionFailed for infinities and NaN, NumericOverflow beyond 38 digits.
  static Decimal fromDouble(double value);

  // Plain notation, never an exponent, with exactly scale() decimals: "-0.50", "12", "0.001".
  std::string toText() const;
  // The nearest double.
  double toDouble() const;
  // The value when it is whole and fits in 64 bits; nullopt otherwise.
  std::optional<std::int64_t> toInt64() const;

  int scale() const { return scale_; }
  int sign() const { return coefficient_ < 0 ? -1 : (coefficient_ > 0 ? 1 : 0); }
  bool isZero() const { return coefficient_ == 0; }
  bool isWhole() const;
  // Digits before the point (0 for |value| < 1).
  int wholeDigits() const;

  Decimal operator-() const;
  Decimal abs() const;
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  friend Decimal operator/(const Decimal& a, const Decimal& b);
  // The remainder of a truncated division: a - b * trunc(a / b), with the sign of a.
  friend Decimal operator%(const Decimal& a, const Decimal& b);

  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }

  // Rounding to `decimals` places (negative: to tens, hundreds, ...). A value that already has
  // no more decimals than asked is returned unchanged, scale included; otherwise the result
  // has scale max(decimals, 0).
  Decimal round(int decimals) const;     // half away from zero: 2.5 -> 3, -2.5 -> -3
  Decimal truncate(int decimals) const;  // towards zero
  Decimal floor(int decimals) const;     // towards negative infinity
  Decimal ceiling(int decimals) const;   // towards positive infinity

  // The same value written with exactly `decimals` places: more decimals are added as zeros,
  // fewer are rounded half away from zero. Throws NumericOverflow when it does not fit.
  Decimal withScale(int decimals) const;

 private:
  enum class Rounding { HalfAwayFromZero, TowardZero, Floor, Ceiling };
  Decimal(__int128 coefficient, int scale) : coefficient_(coefficient), scale_(scale) {}
  Decimal rounded(int decimals, Rounding mode) const;

  __int128 coefficient_ = 0;
  int scale_ = 0;

  friend struct DecimalBuilder;
  friend class DecimalSum;
};

// A running exact sum of many decimals, as SQL's SUM, TOTAL and AVG add a column. Adding a
// value of no more decimals than the sum so far costs one 128-bit addition; only a sum that
// outgrows 38 digits takes the general (rounding) addition.
class DecimalSum {
 public:
  void add(const Decimal& value);
  const Decimal& total() const { return total_; }

 private:
  Decimal total_;
};

}  // namespace engine
