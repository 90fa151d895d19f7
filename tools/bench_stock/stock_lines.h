// The receipt and issue lines bench_stock inserts, the same for every side it measures:
// 500 cards at three prices over the twelve months of 2019, 50 lines a document.
#pragma once

#include <string>

namespace bench::stock {

inline constexpr int kCards = 500;
inline constexpr int kLinesPerDocument = 50;

inline std::string digits(int value, int width) {
  std::string s = std::to_string(value);
  return std::string(width - s.size(), '0') + s;
}

// Line i of either kind: its document, date, line number, card, price and quantity. Receipts
// bring 10 to 16 units, issues take 1 to 4, so that balances stay positive.
struct Line {
  std::string dCis, dDat, kCis;
  int dPor;
  double cen, poc;
};

inline Line line(int i, bool receipt) {
  int month = i % 12 + 1;
  return Line{digits(i / kLinesPerDocument + 1, 4), "2019" + digits(month, 2) + "15",
              digits(i % kCards + 1, 5), i % kLinesPerDocument + 1, 1.5 + (i / kCards) % 3,
              receipt ? 10.0 + i % 7 : 1.0 + i % 4};
}

// The columns of a balance row (kar_evs) in the order both sides read them back.
inline const char* const kBalanceColumns =
    "kCis, Cen, z00, p01, v01, z01, p02, v02, z02, p03, v03, z03, p04, v04, z04, p05, v05, z05, "
    "p06, v06, z06, p07, v07, z07, p08, v08, z08, p09, v09, z09, p10, v10, z10, p11, v11, z11, "
    "p12, v12, z12";

}  // namespace bench::stock
