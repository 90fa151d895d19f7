/*
 * Pins the fixed-width columns, the cleaning of text for one printed line, and the building of
 * JSON strings and objects. The inputs mix Slovak letters, control characters and broken UTF-8,
 * because widths count characters and no input byte may spoil a line or a JSON literal.
 * isJsonStringLiteral judges the JSON output by its form, so those cases need no expected text.
 */
#include <gtest/gtest.h>

#include "shared/run/json.h"
#include "shared/run/text_columns.h"

namespace runmodel {
namespace {

TEST(FixedWidth, CountsCharactersNotBytes) {
  struct Case {
    std::string text;
    int width;
    std::string left, right;
  };
  // "Š" takes two bytes, so "Štvr" is four characters but five bytes. A width of zero or less
  // gives an empty string.
  const Case cases[] = {
      {"ab", 4, "ab  ", "  ab"},
      {"Štvrtok", 4, "Štvr", "Štvr"},
      {"čas", 5, "čas  ", "  čas"},
      {"12 ", 5, "12   ", "   12"},  // trailing blanks do not count for the right alignment
      {"abc", 0, "", ""},
      {"x", -3, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(alignLeft(c.text, c.width), c.left) << c.text;
    EXPECT_EQ(alignRight(c.text, c.width), c.right) << c.text;
  }
  EXPECT_EQ(characterCount("ŽLTÝ kôň"), 8u);
  EXPECT_EQ(leftCharacters("ŽLTÝ", 2), "ŽL");
}

TEST(PrintableLine, KeepsLettersAndDefusesEverythingElse) {
  EXPECT_EQ(printableLine("Jedáleň Ľubica"), "Jedáleň Ľubica");
  // CR and LF each become a blank of their own, hence two between "a" and "b".
  EXPECT_EQ(printableLine("a\r\nb\tc"), "a  b c");
  // Only the escape byte is replaced; without it the rest of the sequence is ordinary text.
  EXPECT_EQ(printableLine("\x1b[31mred\x1b[0m"), "?[31mred?[0m");
  EXPECT_EQ(printableLine("bad\xff\xfe"), "bad??");
  EXPECT_EQ(printableLine("cut\xc5"), "cut?");  // a sequence cut short
  EXPECT_EQ(printableLine("\xc0\xaf"), "??");   // an overlong "/"
  // The literal is split because "\x9b2" would be read as one hexadecimal escape. The two bytes
  // form one valid character, so they give one "?".
  EXPECT_EQ(printableLine("\xc2\x9b" "2J"), "?2J");  // C1 control sequence introducer
  EXPECT_EQ(printableLine("a\u202Eb\u2028c"), "a?b?c");
  EXPECT_EQ(printableLine(std::string("nul\0x", 5)), "nul?x");
}

// A minimal check that `text` is one JSON string literal that a strict parser accepts: valid
// UTF-8, no raw control characters, only the escapes JSON knows.
bool isJsonStringLiteral(const std::string& text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"' || !isValidUtf8(text))
    return false;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) return false;
    if (c == '"') return false;
    if (c != '\\') continue;
    const char e = text[++i];
    if (e == 'u') {
      // All four digits must lie before the closing quote, whose index is size() - 1.
      if (i + 4 >= text.size() - 1) return false;
      for (int k = 1; k <= 4; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(text[i + k]))) return false;
      i += 4;
    } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
      return false;
    }
  }
  return true;
}

TEST(JsonString, IsValidJsonWhateverTheBytes) {
  const std::string inputs[] = {
      "/data/BRVN-D10/12345678/cis_ale",
      "path \"quoted\" back\\slash",
      std::string("nul\0byte", 8),
      "latin2 \xa9\xe1\xb9 bytes",
      "\xff\xfe\xfd",
      "cut \xe2\x82",
      "lines\r\n\ttab\x1b",
      "surrogate \xed\xa0\x80",
  };
  for (const std::string& input : inputs)
    EXPECT_TRUE(isJsonStringLiteral(jsonString(input))) << jsonString(input);
  EXPECT_EQ(jsonString("Jedáleň"), "\"Jedáleň\"");
  // An invalid byte is written as the escape for U+FFFD, so the output remains valid UTF-8.
  EXPECT_EQ(jsonString("a\xff" "b"), "\"a\\ufffdb\"");
}

TEST(JsonObject, MembersInOrderNullForUnknownCounts) {
  // Seconds are rounded to three decimals: 1.23456 becomes 1.235.
  const std::string json = JsonObject()
                               .text("a", "x")
                               .number("n", 5)
                               .number("m", std::optional<long long>())
                               .seconds("s", 1.23456)
                               .str();
  EXPECT_EQ(json, R"({"a":"x","n":5,"m":null,"s":1.235})");
}

}  // namespace
}  // namespace runmodel
