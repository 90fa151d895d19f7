/*
 * Checks the number functions by two routes. Most cases run as SQL through the fixture's eval and
 * failureOf, so results arrive as SQLite integers, doubles or nulls. The last test leaves SQLite
 * out: it passes Decimal values straight to the library's call and chains POWER, FLOOR and ROUND
 * as a stored rounding function would.
 */
#include "engine/base/error.h"
#include "engine/functions/library.h"
#include "engine/functions/tests/sql_fixture.h"

namespace engine::functions {
namespace {

class NumberFunctionsTest : public SqlFunctionsTest {};

TEST_F(NumberFunctionsTest, RoundingIsExactAndHalvesGoAwayFromZero) {
  // The argument's kind shows in the result: ROUND of the double 2.5 is expected as 3.0, of the
  // text '2.5' as the integer 3. MOD takes the dividend's sign, so MOD(-7, 3) is -1.
  const std::pair<const char*, engine::Value> cases[] = {
      {"ROUND(2.675, 2)", 2.68},  // SQLite's own gives 2.67 or 2.68 by the double's luck
      {"ROUND(-2.5)", -3.0},  // a double stays a double
      {"ROUND(2.5, 0)", 3.0},
      {"ROUND('2.5', 0)", integer(3)},
      {"ROUND(0.07, 2)", 0.07},
      {"ROUND(1234, -2)", integer(1200)},
      {"ROUND(1250, -2)", integer(1300)},
      {"ROUND(17, 2)", integer(17)},
      {"ROUND('1.005', 2)", 1.01},
      {"TRUNCATE(1.239, 2)", 1.23},
      {"TRUNCATE(-1.239, 2)", -1.23},
      {"FLOOR(-1.5)", integer(-2)},
      {"FLOOR(1.5)", integer(1)},
      {"CEILING(52.285714285714285)", integer(53)},
      {"CEILING(-1.5)", integer(-1)},
      {"CEILING(7)", integer(7)},
      {"MOD(7, 3)", integer(1)},
      {"MOD(-7, 3)", integer(-1)},
      {"MOD(7.5, 2)", 1.5},
      {"MOD(7, 2.0)", 1.0},
      {"POWER(10, 2)", integer(100)},
      {"POWER(2.5, 2)", 6.25},
      {"POWER(4, 0.5)", 2.0},
      {"ABS(-3)", integer(3)},
      {"ABS(-0.07)", 0.07},
      {"SIGN(-0.5)", integer(-1)},
  };
  for (const auto& [expression, expected] : cases) EXPECT_EQ(eval(expression), expected) << expression;
}

TEST_F(NumberFunctionsTest, NullsAndErrors) {
  for (const char* expression : {"ROUND(NULL, 2)", "ROUND(1.5, NULL)", "FLOOR(NULL)",
                                 "CEILING(NULL)", "MOD(NULL, 2)", "POWER(2, NULL)"}) {
    EXPECT_EQ(eval(expression), null) << expression;
  }
  const Failure notNumber = failureOf("SELECT ROUND('abc', 2)");
  EXPECT_EQ(notNumber.code, code::ConversionFailed);
  EXPECT_EQ(notNumber.message, "ROUND: 'abc' is not a number");
  // A zero divisor fails for integers and decimals alike, where SQLite's own % gives null.
  EXPECT_EQ(failureOf("SELECT MOD(1, 0)").code, code::DivisionByZero);
  EXPECT_EQ(failureOf("SELECT MOD(1.5, 0.0)").code, code::DivisionByZero);
  EXPECT_EQ(failureOf("SELECT POWER(-8, 0.5)").code, code::FunctionArgumentInvalid);
}

// The stored rounding function is built from FLOOR and ROUND on the procedural runtime's exact
// decimals: scale s = 10^places; "H": FLOOR(x * s) + 1 when x * s has a fraction, then / s;
// "D": FLOOR(x * s) / s; otherwise ROUND(x, places).
Decimal roundLikeTheStoredFunction(const Decimal& x, char mode, int places) {
  FunctionEnvironment env;
  const Decimal s = places > 0 ? decimalOf(call("POWER", std::vector<ScalarValue>{std::int64_t{10}, std::int64_t{places}}, env)) : Decimal(1);
  const Decimal scaled = x * s;
  const ScalarValue floor = call("FLOOR", std::vector<ScalarValue>{scaled}, env);
  if (mode == 'H') {
    // FLOOR goes down for negatives too, so this difference is never below zero: -1.2301 at 2
    // places scales to -123.01, floors to -124, leaves 0.99, and (-124 + 1) / 100 gives -1.23.
    const bool hasFraction = scaled - decimalOf(floor) > Decimal(0);
    return hasFraction ? (decimalOf(floor) + Decimal(1)) / s : x;
  }
  // Down means towards minus infinity, not zero: -1.231 scales to -123.1, floors to -124 and gives
  // -1.24.
  if (mode == 'D') return decimalOf(floor) / s;
  return decimalOf(call("ROUND", std::vector<ScalarValue>{x, std::int64_t{places}}, env));
}

TEST(StoredRoundingTest, UpDownAndOrdinaryAreExact) {
  struct Case {
    const char* value;
    char mode;
    int places;
    const char* expected;
  };
  // 'X' is neither 'H' nor 'D', so it reaches the plain ROUND. In the last row only 0.000000000001
  // is left after scaling, yet it must still lift the result to 0.001.
  const Case cases[] = {
      {"0.07", 'H', 2, "0.07"},          {"1.2301", 'H', 2, "1.24"},
      {"-1.2301", 'H', 2, "-1.23"},      {"1.239", 'D', 2, "1.23"},
      {"-1.231", 'D', 2, "-1.24"},       {"2.4", 'H', 0, "3"},
      {"2.675", 'X', 2, "2.68"},         {"-2.5", 'X', 0, "-3"},
      {"0.000000000000001", 'H', 3, "0.001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundLikeTheStoredFunction(Decimal::fromText(c.value), c.mode, c.places),
              Decimal::fromText(c.expected))
        << c.value << " " << c.mode << " " << c.places;
  }
}

}  // namespace
}  // namespace engine::functions
