#include "engine/dbf/key_collation.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine::dbf {
namespace {

constexpr std::u32string_view kUpperLetters = U"AÁÄBCČDĎEÉFGHIÍJKLĹĽMNŇOÓÔPQRŔSŠTŤUÚVWXYÝZŽ";
constexpr std::u32string_view kLowerLetters = U"aáäbcčdďeéfghiíjklĺľmnňoóôpqrŕsštťuúvwxyýzž";

// Weight bands, in the order the bands sort.
constexpr std::uint16_t kBandLow = 0x0000;       // bytes below 'A'
constexpr std::uint16_t kBandUpper = 0x0100;     // upper-case letters (and upper digraphs)
constexpr std::uint16_t kBandBetween = 0x0200;   // [ \ ] ^ _ `
constexpr std::uint16_t kBandLower = 0x0300;     // lower-case letters (and lower digraphs)
constexpr std::uint16_t kBandRest = 0x0400;      // { | } ~ DEL and non-letters above 0x7F

// Letter positions leave room for the digraphs, which sort right after a given letter.
constexpr std::uint16_t kStep = 4;
// DZ and DŽ follow Ď; CH follows H (one step after the letter).
constexpr std::uint16_t kDigraphDZ = 1;
constexpr std::uint16_t kDigraphDZH = 2;

struct WeightTable {
  std::array<std::uint16_t, 256> weight{};
  std::array<bool, 256> isUpper{};
  std::array<bool, 256> isLower{};
  std::uint8_t zCaronUpper = 0, zCaronLower = 0;  // the bytes of Ž and ž in this code page
};

std::uint16_t letterWeight(std::size_t index) { return static_cast<std::uint16_t>(index * kStep); }

WeightTable buildTable(platform::CodePage cp) {
  WeightTable t;
  for (int b = 0; b < 256; ++b) {
    const char32_t c = platform::oemCharacterOf(static_cast<std::uint8_t>(b), cp);
    const auto up = kUpperLetters.find(c);
    const auto low = kLowerLetters.find(c);
    if (up != std::u32string_view::npos) {
      t.weight[b] = kBandUpper + letterWeight(up);
      t.isUpper[b] = true;
    } else if (low != std::u32string_view::npos) {
      t.weight[b] = kBandLower + letterWeight(low);
      t.isLower[b] = true;
    } else if (b < 'A') {
      t.weight[b] = kBandLow + b;
    } else if (b >= '[' && b <= '`') {
      t.weight[b] = kBandBetween + b;
    } else {
      t.weight[b] = kBandRest + b;
    }
    if (c == U'Ž') t.zCaronUpper = static_cast<std::uint8_t>(b);
    if (c == U'ž') t.zCaronLower = static_cast<std::uint8_t>(b);
  }
  return t;
}

const WeightTable& tableFor(platform::CodePage cp) {
  static const WeightTable cp852 = buildTable(platform::CodePage::Cp852);
  static const WeightTable kamenicky = buildTable(platform::CodePage::Kamenicky);
  static const WeightTable cp437 = buildTable(platform::CodePage::Cp437);
  switch (cp) {
    case platform::CodePage::Kamenicky: return kamenicky;
    case platform::CodePage::Cp437: return cp437;
    case platform::CodePage::Cp852: break;
  }
  return cp852;
}

bool isAscii(unsigned char b, char upper) { return b == upper || b == upper + 32; }

}  // namespace

std::string_view collationName(KeyCollation c) {
  switch (c) {
    case KeyCollation::Slovak: return "SK852";
    case KeyCollation::SlovakNoDigraphs: return "SK852C";
    case KeyCollation::Binary: break;
  }
  return "BINARY";
}

std::string collationSortKey(std::string_view oemKey, KeyCollation c, platform::CodePage cp) {
  if (c == KeyCollation::Binary) return std::string(oemKey);
  const WeightTable& t = tableFor(cp);
  const bool digraphs = c == KeyCollation::Slovak;
  // The letter positions of D, Ď and H in the alphabet; digraph weights sit just after them.
  static const std::uint16_t dCaron = letterWeight(kUpperLetters.find(U'Ď'));
  static const std::uint16_t h = letterWeight(kUpperLetters.find(U'H'));
  std::string out;
  out.reserve(oemKey.size() * 2);
  for (std::size_t i = 0; i < oemKey.size(); ++i) {
    const auto b = static_cast<unsigned char>(oemKey[i]);
    std::uint16_t w = t.weight[b];
    if (digraphs && i + 1 < oemKey.size() && (t.isUpper[b] || t.isLower[b])) {
      const auto next = static_cast<unsigned char>(oemKey[i + 1]);
      const std::uint16_t band = t.isUpper[b] ? kBandUpper : kBandLower;
      if (isAscii(b, 'C') && isAscii(next, 'H')) {
        w = band + h + 1;
        ++i;
      } else if (isAscii(b, 'D') && isAscii(next, 'Z')) {
        w = band + dCaron + kDigraphDZ;
        ++i;
      } else if (isAscii(b, 'D') && (next == t.zCaronUpper || next == t.zCaronLower)) {
        w = band + dCaron + kDigraphDZH;
        ++i;
      }
    }
    out.push_back(static_cast<char>(w >> 8));
    out.push_back(static_cast<char>(w & 0xFF));
  }
  return out;
}

int compareKeys(std::string_view a, std::string_view b, KeyCollation c, platform::CodePage cp) {
  if (c == KeyCollation::Binary) return a.compare(b);
  return collationSortKey(a, c, cp).compare(collationSortKey(b, c, cp));
}

}  // namespace engine::dbf
