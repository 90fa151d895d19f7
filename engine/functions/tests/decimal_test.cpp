/*
 * Pins down the exact decimal type: parsing, text output, conversion to and from doubles,
 * arithmetic, comparison and rounding. Most checks compare toText() and not the value, because
 * equality ignores the scale and would miss a lost or added trailing zero. The recurring limit is
 * 38 significant digits: a result beyond it gives up decimals by rounding, and throws
 * NumericOverflow when its whole part alone does not fit.
 */
#include "engine/functions/decimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/base/error.h"

namespace engine {
namespace {

Decimal d(const char* text) { return Decimal::fromText(text); }

// Returns 0 when nothing is thrown, so a missing exception fails the comparison with the expected
// code.
int errorCodeOf(auto&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.code();
  }
  return 0;
}

TEST(DecimalTest, ParsesAndWritesTextExactly) {
  // Trailing zeros belong to the value's scale and survive, while leading zeros, a plus sign and
  // the sign of zero do not. An exponent is resolved: 1e3 becomes 1000. The last row has 39
  // decimals, one more than can be kept, so its 4 rounds away and leaves 38 zeros.
  const std::pair<const char*, const char*> cases[] = {
      {"0", "0"},           {"-0", "0"},          {"  12.340 ", "12.340"},  {"+.5", "0.5"},
      {"-.5", "-0.5"},      {"1e3", "1000"},      {"1.5e-3", "0.0015"},      {"007.10", "7.10"},
      {"0.000", "0.000"},   {"-1.2301", "-1.2301"},
      {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
      // 39 significant digits: the last decimal is rounded off, half away from zero.
      {"1.23456789012345678901234567890123456785", "1.2345678901234567890123456789012345679"},
      {"0.000000000000000000000000000000000000004", "0.00000000000000000000000000000000000000"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(d(in).toText(), out) << in;
}

TEST(DecimalTest, RefusesTextThatIsNoNumber) {
  for (const char* bad : {"", " ", "-", ".", "1.2.3", "12a", "e5", "1e", "1 2", "0x10"}) {
    EXPECT_FALSE(Decimal::parse(bad).has_value()) << bad;
  }
  EXPECT_EQ(errorCodeOf([] { Decimal::fromText("abc"); }), code::ConversionFailed);
  // 1e38 is a 1 with 38 zeros, 39 digits in all, and has no decimals to give up.
  EXPECT_EQ(errorCodeOf([] { Decimal::fromText("1e38"); }), code::NumericOverflow);
}

TEST(DecimalTest, DoublesKeepTheirShortestForm) {
  EXPECT_EQ(Decimal::fromDouble(0.07).toText(), "0.07");
  // The sum of the two doubles is not the double nearest to 0.3, and its shortest form shows that;
  // the decimal sum in ArithmeticIsExact gives 0.3.
  EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2).toText(), "0.30000000000000004");
  EXPECT_EQ(Decimal::fromDouble(-2.5).toText(), "-2.5");
  EXPECT_EQ(Decimal::fromDouble(1e-7).toText(), "0.0000001");
  EXPECT_EQ(Decimal::fromDouble(123456789.0).toText(), "123456789");
  EXPECT_DOUBLE_EQ(d("0.07").toDouble(), 0.07);
  EXPECT_EQ(errorCodeOf([] { Decimal::fromDouble(1.0 / 0.0); }), code::ConversionFailed);
}

// fromDouble and toDouble take short cuts for common values; they must give exactly what the
// text round trip gives (the shortest text that reads back, and the correctly rounded double).
TEST(DecimalTest, DoubleConversionsAgreeWithTheTextRoundTrip) {
  // The fixed seed makes every run test the same values, so a failure can be reproduced.
  std::mt19937_64 random(20181231);
  // Chosen edges: signed zeros, values around 1e15, integers near the limit of a double's 53-bit
  // precision (9007199254740993 is 2^53 + 1 and has no double of its own), and the smallest and
  // largest positive doubles.
  std::vector<double> values = {0.0, -0.0, 1.15, 0.1, 0.7, 2.675, 1e15, 999999999999999.0,
                                1e15 - 0.5, 123456.78901234, -0.00000001, 4503599627370497.0,
                                9007199254740993.0, 1e-9, 5e-324, 1.7976931348623157e308};
  for (int i = 0; i < 20000; ++i) {
    std::int64_t digits = static_cast<std::int64_t>(random() % 100000000000000000ULL);
    int scale = static_cast<int>(random() % 12);
    // These two lines produce typical amounts of up to nine digits and longer ones of up to
    // seventeen, each with at most eleven decimals.
    values.push_back(static_cast<double>(digits % 1000000000) / std::pow(10.0, scale));
    values.push_back(-static_cast<double>(digits) / std::pow(10.0, scale));
    std::uint64_t bits = random();
    double any;
    // Random bit patterns reach magnitudes the scaled numbers do not. Infinities and NaN are left
    // out because they have no decimal form.
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) values.push_back(any);
  }
  for (double v : values) {
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    std::string shortest(buf, end);
    if (shortest.find('e') != std::string::npos) continue;  // beyond 38 digits either way
    Decimal fromText = Decimal::fromText(shortest);
    // Comparing the texts checks the scale along with the value.
    ASSERT_EQ(Decimal::fromDouble(v).toText(), fromText.toText()) << shortest;
    double back = 0;
    std::string text = fromText.toText();
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(fromText.toDouble(), back) << text;
  }
}

TEST(DecimalTest, ArithmeticIsExact) {
  // Sums and differences take the larger scale of the two operands, so 1.10 - 1.1 is 0.00.
  // Products add the scales: five and three decimals give the eight of 38.58021875.
  EXPECT_EQ((d("0.1") + d("0.2")).toText(), "0.3");
  EXPECT_EQ((d("1.10") - d("1.1")).toText(), "0.00");
  EXPECT_EQ((d("-5") + d("2.25")).toText(), "-2.75");
  EXPECT_EQ((d("12.34567") * d("3.125")).toText(), "38.58021875");
  EXPECT_EQ((d("-0.5") * d("0.5")).toText(), "-0.25");
  // Sums of prices times quantities, to the last decimal.
  Decimal total;
  // Each product is exactly 0.23331, so a thousand of them make 233.31000; the same loop in
  // doubles could drift.
  for (int i = 0; i < 1000; ++i) total = total + d("0.07") * d("3.333");
  EXPECT_EQ(total.toText(), "233.31000");
}

TEST(DecimalTest, DivisionFollowsTheStatedPrecision) {
  // An endless quotient is rounded to 18 decimals, hence the final 7 of 2 / 3. A quotient that
  // ends earlier loses its trailing zeros, but not below the operands' larger scale: 1 / 0.001
  // stays 1000.000.
  EXPECT_EQ((d("10") / d("4")).toText(), "2.5");
  EXPECT_EQ((d("1.00") / d("4")).toText(), "0.25");
  EXPECT_EQ((d("1") / d("3")).toText(), "0.333333333333333333");
  EXPECT_EQ((d("2") / d("3")).toText(), "0.666666666666666667");
  EXPECT_EQ((d("-7") / d("2")).toText(), "-3.5");
  EXPECT_EQ((d("1") / d("0.001")).toText(), "1000.000");
  EXPECT_EQ((d("0.000000000000000000001") / d("3")).toText(), "0.000000000000000000000");
  // A quotient whose whole part fills the 38 digits keeps no decimals.
  EXPECT_EQ((d("99999999999999999999999999999999999999") / d("3")).toText(),
            "33333333333333333333333333333333333333");
  EXPECT_EQ(errorCodeOf([] { d("1") / d("0.00"); }), code::DivisionByZero);
  // The quotient is ten times the largest 38-digit number and needs 39 whole digits.
  EXPECT_EQ(errorCodeOf([] { d("99999999999999999999999999999999999999") / d("0.1"); }),
            code::NumericOverflow);
}

TEST(DecimalTest, ResultsBeyond38DigitsRoundOffDecimalsOrOverflow) {
  // This value uses all 38 digits, 20 before the point and 18 after it.
  const Decimal big = d("99999999999999999999.999999999999999999");
  // 149999999999999999999.9999999999999999985 has 40 digits: two decimals round off.
  EXPECT_EQ((big * d("1.5")).toText(), "150000000000000000000.00000000000000000");
  EXPECT_EQ((d("12345678901234567890.123456789012345678") * d("1.1")).toText(),
            "13580246791358024679.135802467913580246");
  // The square has about 40 whole digits, so rounding off decimals cannot save it.
  EXPECT_EQ(errorCodeOf([&] { big * big; }), code::NumericOverflow);
  EXPECT_EQ(errorCodeOf([] {
              d("99999999999999999999999999999999999999") + d("1");
            }),
            code::NumericOverflow);
}

TEST(DecimalTest, RemainderHasTheSignOfTheDividend) {
  EXPECT_EQ((d("7.5") % d("2")).toText(), "1.5");
  EXPECT_EQ((d("-7.5") % d("2")).toText(), "-1.5");
  // The quotient is cut off towards zero at -23, and 7 - (-23 * -0.3) = 0.1. The divisor's sign
  // has no influence on the result.
  EXPECT_EQ((d("7") % d("-0.3")).toText(), "0.1");
  EXPECT_EQ(errorCodeOf([] { d("1") % d("0"); }), code::DivisionByZero);
}

TEST(DecimalTest, ComparesByValueWhateverTheScale) {
  EXPECT_EQ(d("1.5"), d("1.500"));
  EXPECT_LT(d("-2"), d("-1.99"));
  EXPECT_GT(d("0.0001"), d("0"));
  // Writing both numbers at a common scale would take 76 digits, so the comparison has to work
  // beyond the range of the type itself.
  EXPECT_LT(d("-99999999999999999999999999999999999999"), d("0.00000000000000000000000000000000000001"));
}

TEST(DecimalTest, RoundingModes) {
  // One input and one number of places with the expected text for each of the four modes.
  struct Case {
    const char* value;
    int places;
    const char *half, *trunc, *floor, *ceiling;
  };
  // Ties go away from zero, so -2.5 rounds to -3. Floor and ceiling follow the number line, which
  // makes -0.004 floor to -0.01, while a result of zero carries no minus sign. Negative places
  // work left of the point: at -3 the ceiling of 0.5 is 1000.
  const Case cases[] = {
      {"2.5", 0, "3", "2", "2", "3"},
      {"-2.5", 0, "-3", "-2", "-3", "-2"},
      {"1.2301", 2, "1.23", "1.23", "1.23", "1.24"},
      {"-1.2301", 2, "-1.23", "-1.23", "-1.24", "-1.23"},
      {"0.07", 2, "0.07", "0.07", "0.07", "0.07"},
      {"1.239", 2, "1.24", "1.23", "1.23", "1.24"},
      {"2.675", 2, "2.68", "2.67", "2.67", "2.68"},
      {"-0.004", 2, "0.00", "0.00", "-0.01", "0.00"},
      {"1250", -2, "1300", "1200", "1200", "1300"},
      {"-1250", -2, "-1300", "-1200", "-1300", "-1200"},
      {"0.5", -3, "0", "0", "0", "1000"},
      {"9.999", 2, "10.00", "9.99", "9.99", "10.00"},
  };
  for (const Case& c : cases) {
    const Decimal v = d(c.value);
    EXPECT_EQ(v.round(c.places).toText(), c.half) << c.value;
    EXPECT_EQ(v.truncate(c.places).toText(), c.trunc) << c.value;
    EXPECT_EQ(v.floor(c.places).toText(), c.floor) << c.value;
    EXPECT_EQ(v.ceiling(c.places).toText(), c.ceiling) << c.value;
  }
  // Asking for more decimals than the value has changes nothing.
  EXPECT_EQ(d("1.5").round(4).toText(), "1.5");
  // Rounding up carries through all 38 nines and would give a 39-digit number.
  EXPECT_EQ(errorCodeOf([] { d("99999999999999999999999999999999999999.5").round(0); }),
            code::NumericOverflow);
}

TEST(DecimalTest, WithScaleAndWholeParts) {
  // Unlike round, withScale also pads with zeros, so 12.5 at five places reads 12.50000. Going to
  // a smaller scale rounds half away from zero.
  EXPECT_EQ(d("12.5").withScale(5).toText(), "12.50000");
  EXPECT_EQ(d("12.345").withScale(2).toText(), "12.35");
  // What counts is whether the value is whole, not its scale: -3.000 converts and 3.5 does not. A
  // whole number beyond 64 bits gives no value instead of throwing.
  EXPECT_EQ(d("-3.000").toInt64(), -3);
  EXPECT_FALSE(d("3.5").toInt64().has_value());
  EXPECT_FALSE(d("99999999999999999999").toInt64().has_value());
  EXPECT_EQ(d("-123.45").wholeDigits(), 3);
  // A lone zero before the point is not counted as a digit.
  EXPECT_EQ(d("0.45").wholeDigits(), 0);
  // 37 whole digits and 5 decimals would need 42 digits. The requested scale is not silently
  // reduced to make the value fit.
  EXPECT_EQ(errorCodeOf([] { d("1234567890123456789012345678901234567").withScale(5); }),
            code::NumericOverflow);
}

}  // namespace
}  // namespace engine
