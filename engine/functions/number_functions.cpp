// Number functions. They compute on exact decimals: a double argument is taken at its shortest
// decimal form, so ROUND(2.675, 2) is 2.68 although the double lies a little below 2.675.
// Integers stay integers where the result is whole.

#include <algorithm>
#include <cmath>

#include "engine/functions/builtins.h"

namespace engine::functions::builtins {

namespace {

// Further than this the result no longer changes (or no longer fits): keeps the digit loops short.
int placesArg(Arguments a, std::size_t i) {
  if (a.size() <= i) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(integerOf(a[i]), -80, 80));
}

// A result keeps the kind of its argument: an integer stays an integer while it fits, a
// double a double (so that a REAL column in SQLite gets a REAL back), others are decimals.
ScalarValue sameKindAs(const ScalarValue& argument, const Decimal& result) {
  if (std::holds_alternative<std::int64_t>(argument)) {
    if (auto i = result.toInt64()) return ScalarValue(*i);
  }
  if (std::holds_alternative<double>(argument)) return ScalarValue(result.toDouble());
  return ScalarValue(result);
}

template <Decimal (Decimal::*Mode)(int) const>
ScalarValue roundWith(Arguments a, const FunctionEnvironment&) {
  const int places = placesArg(a, 1);
  if (std::holds_alternative<std::int64_t>(a[0]) && places >= 0) return a[0];
  return sameKindAs(a[0], (decimalOf(a[0]).*Mode)(places));
}

template <Decimal (Decimal::*Mode)(int) const>
ScalarValue toWhole(Arguments a, const FunctionEnvironment&) {
  if (std::holds_alternative<std::int64_t>(a[0])) return a[0];
  const Decimal whole = (decimalOf(a[0]).*Mode)(0);
  if (auto i = whole.toInt64()) return ScalarValue(*i);
  return ScalarValue(whole);
}

ScalarValue mod(Arguments a, const FunctionEnvironment&) {
  const auto* x = std::get_if<std::int64_t>(&a[0]);
  const auto* y = std::get_if<std::int64_t>(&a[1]);
  if (x != nullptr && y != nullptr) {
    if (*y == 0) throw Error(code::DivisionByZero, "division by zero");
    if (*y == -1) return ScalarValue(std::int64_t{0});  // INT64_MIN % -1 would trap
    return ScalarValue(*x % *y);
  }
  const Decimal r = decimalOf(a[0]) % decimalOf(a[1]);
  return sameKindAs(std::holds_alternative<double>(a[1]) ? a[1] : a[0], r);
}

std::optional<std::int64_t> exactIntegerPower(std::int64_t base, std::int64_t exponent) {
  std::int64_t result = 1;
  for (std::int64_t i = 0; i < exponent; ++i) {
    if (__builtin_mul_overflow(result, base, &result)) return std::nullopt;
    if (result == 0 || result == 1) break;  // stays so
  }
  return result;
}

// Exact where it can be (a whole exponent from 0 to 64), a double otherwise.
ScalarValue power(Arguments a, const FunctionEnvironment&) {
  const Decimal exponent = decimalOf(a[1]);
  const auto whole = exponent.toInt64();
  if (whole && *whole >= 0 && *whole <= 64) {
    if (const auto* base = std::get_if<std::int64_t>(&a[0])) {
      if (auto r = exactIntegerPower(*base, *whole)) return ScalarValue(*r);
    }
    if (!std::holds_alternative<double>(a[0])) {
      try {
        Decimal r(1);
        const Decimal base = decimalOf(a[0]);
        for (std::int64_t i = 0; i < *whole; ++i) r = r * base;
        return ScalarValue(r);
      } catch (const Error& e) {
        if (e.code() != code::NumericOverflow) throw;
      }
    }
  }
  const double r = std::pow(decimalOf(a[0]).toDouble(), exponent.toDouble());
  if (std::isnan(r)) {
    throw Error(code::FunctionArgumentInvalid,
                "a negative number has no power " + exponent.toText());
  }
  if (std::isinf(r)) throw Error(code::NumericOverflow, "the power is too large");
  return ScalarValue(r);
}

ScalarValue absolute(Arguments a, const FunctionEnvironment&) {
  if (const auto* i = std::get_if<std::int64_t>(&a[0])) {
    if (*i != INT64_MIN) return ScalarValue(*i < 0 ? -*i : *i);
  }
  if (const auto* d = std::get_if<double>(&a[0])) return ScalarValue(std::fabs(*d));
  return ScalarValue(decimalOf(a[0]).abs());
}

ScalarValue sign(Arguments a, const FunctionEnvironment&) {
  return ScalarValue(static_cast<std::int64_t>(decimalOf(a[0]).sign()));
}

}  // namespace

void addNumberFunctions(std::vector<FunctionInfo>& t) {
  t.push_back(function("ROUND", 1, 2, roundWith<&Decimal::round>));
  t.push_back(function("TRUNCATE", 1, 2, roundWith<&Decimal::truncate>));
  t.push_back(function("FLOOR", 1, 1, toWhole<&Decimal::floor>));
  t.push_back(function("CEILING", 1, 1, toWhole<&Decimal::ceiling>));
  t.push_back(function("CEIL", 1, 1, toWhole<&Decimal::ceiling>));
  t.push_back(function("MOD", 2, 2, mod));
  t.push_back(function("POWER", 2, 2, power));
  t.push_back(function("ABS", 1, 1, absolute));
  t.push_back(function("SIGN", 1, 1, sign));
}

}  // namespace engine::functions::builtins
