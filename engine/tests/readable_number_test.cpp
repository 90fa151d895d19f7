// Doubles as a person reads them: at most 15 significant digits, plain notation.
#include <gtest/gtest.h>

#include "engine/base/text.h"

namespace engine {
namespace {

TEST(ReadableNumber, FifteenSignificantDigitsInPlainNotation) {
  const std::pair<double, const char*> cases[] = {
      {0.1 * 3, "0.3"},
      {0.1 + 0.2 + 0.3, "0.6"},
      {244784061.848, "244784061.848"},
      {244784061.84800324, "244784061.848003"},  // a binary sum's drift stays visible
      {-2.5, "-2.5"},
      {0.0, "0"},
      {-0.0, "0"},
      {12.0, "12"},
      {1e20, "100000000000000000000"},
      {123456789012345678.0, "123456789012346000"},
      {1.5e-7, "0.00000015"},
      {0.000123456789012345678, "0.000123456789012346"},
      {99999999999999.99, "100000000000000"},
      {999999999999999.9, "1000000000000000"},
      {1e40, "1e+40"},
      {-1e-40, "-1e-40"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(readableNumber(value), expected) << expected;
}

}  // namespace
}  // namespace engine
