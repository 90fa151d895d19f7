// Fingerprints of table content, for checking that a copy carried every row over unchanged.
//
// A row's hash covers its values in field order; a table's sum is the sum of its rows' hashes
// and their count. The sum does not depend on the order rows are visited in, so a source read
// in record order and a destination read in whatever order its store finds cheapest can be
// compared, and memory does not grow with the table. Equal sums mean the same rows, as a
// multiset, with overwhelming probability.
//
// Values hash as the store compares them: a whole double is the integer of the same value
// (a DOS table and the store may hand one number in either form), -0 is 0, and text is its
// bytes. The raw calls let a store hash its columns without building Values first; they agree
// with value() by construction.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/base/value.h"

namespace engine {

// One word into a running hash: the multiply spreads it over the high bits, the shift brings
// them down, so that each word's place counts. Cheap enough for every field of every row.
inline std::uint64_t hashStep(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * 0xff51afd7ed558ccdULL;
  return h ^ (h >> 32);
}

// splitmix64's finaliser, once per row before rows are summed: sums of rows that differ in one
// bit do not cancel.
inline std::uint64_t hashFinish(std::uint64_t h) {
  h += 0x9E3779B97F4A7C15ULL;
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
  return h ^ (h >> 31);
}

class RowHash {
 public:
  void null() { mix(0x6e756c6cULL); }
  void integer(std::int64_t i) {
    mix(1);
    mix(static_cast<std::uint64_t>(i));
  }
  void real(double d) {
    if (d >= -9.0e15 && d <= 9.0e15 && d == static_cast<double>(static_cast<std::int64_t>(d)))
      return integer(static_cast<std::int64_t>(d));
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    mix(2);
    mix(bits);
  }
  void text(std::string_view s) {
    mix(3 ^ (static_cast<std::uint64_t>(s.size()) << 8));
    const char* p = s.data();
    std::size_t n = s.size();
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      mix(word);
    }
    if (n > 0) {
      std::uint64_t tail = 0;
      std::memcpy(&tail, p, n);
      mix(tail);
    }
  }
  void value(const Value& v);

  std::uint64_t digest() const { return hashFinish(h_); }

 private:
  void mix(std::uint64_t v) { h_ = hashStep(h_, v); }

  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

struct ContentSum {
  std::int64_t records = 0;
  std::uint64_t checksum = 0;

  void add(const RowHash& row) {
    ++records;
    checksum += row.digest();
  }
  bool operator==(const ContentSum&) const = default;
};

}  // namespace engine
