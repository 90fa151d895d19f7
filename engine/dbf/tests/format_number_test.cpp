// Numbers written into N fields and numeric index keys: the digits must be those the
// format's printf-style rendering gives, for every width and scale a table can declare.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "engine/dbf/field_codec.h"

namespace {

// What the text must be: the number rounded half away from zero to `decimals` places (the
// nudge as formatNumber applies it), printed by printf, right-aligned in `width`.
std::optional<std::string> printed(double value, int width, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double scaled = value * scale;
  scaled = std::round(scaled + (scaled >= 0 ? 1 : -1) * std::abs(scaled) * 1e-15);
  const double rounded = scaled == 0 ? 0.0 : scaled / scale;
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, rounded);
  if (n > width) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

TEST(FormatNumber, GivesPrintfDigitsForEveryScaleAndSign) {
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> magnitude(-9, 15);
  for (int decimals = 0; decimals <= 18; ++decimals) {
    for (int i = 0; i < 4000; ++i) {
      double value = std::pow(10.0, magnitude(random)) * (i % 2 ? -1 : 1);
      if (i % 7 == 0) value = std::round(value * 1000) / 1000 + 0.0005;  // halves of a place
      for (int width : {1, 5, 10, 20, 30}) {
        SCOPED_TRACE(std::to_string(value) + " " + std::to_string(width) + "." +
                     std::to_string(decimals));
        ASSERT_EQ(printed(value, width, decimals),
                  engine::dbf::formatNumber(value, width, decimals));
      }
    }
  }
}

}  // namespace
