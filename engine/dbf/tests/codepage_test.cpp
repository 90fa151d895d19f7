/*
 * Tests the conversion between UTF-8 and the DOS code pages, and the scoring that tells from the
 * bytes of a text which Slovak page it is in. The first group works on strings alone. The last
 * test applies the scoring to .dbf files, both fixtures and a copy written in the other page, so
 * it needs the fixture directory and a temporary one.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

using platform::CodePage;

namespace {

// The letters with háček, at their bytes in CP852 and in Kamenický.
struct HacekLetter {
  const char* utf8;
  unsigned char cp852;
  unsigned char kamenicky;
};
constexpr HacekLetter kHacekLetters[] = {
    {"č", 0x9F, 0x87}, {"ď", 0xD4, 0x83}, {"ľ", 0x96, 0x8C}, {"ň", 0xE5, 0xA4},
    {"š", 0xE7, 0xA8}, {"ť", 0x9C, 0x9F}, {"ý", 0xEC, 0x98}, {"ž", 0xA7, 0x91},
};

TEST(CodePage, HacekLettersSitAtTheirBytesInBothSlovakPages) {
  for (const auto& l : kHacekLetters) {
    SCOPED_TRACE(l.utf8);
    EXPECT_EQ(platform::utf8ToOem(l.utf8, CodePage::Cp852), std::string(1, char(l.cp852)));
    EXPECT_EQ(platform::utf8ToOem(l.utf8, CodePage::Kamenicky),
              std::string(1, char(l.kamenicky)));
    EXPECT_EQ(platform::oemToUtf8(std::string(1, char(l.cp852)), CodePage::Cp852), l.utf8);
    EXPECT_EQ(platform::oemToUtf8(std::string(1, char(l.kamenicky)), CodePage::Kamenicky),
              l.utf8);
  }
}

// The string holds the bytes 0 to 255, control characters and NUL included. It comes back equal
// only if no two bytes of a page decode to the same character.
TEST(CodePage, EveryByteRoundTripsInEveryPage) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (CodePage cp : {CodePage::Cp852, CodePage::Kamenicky, CodePage::Cp437}) {
    SCOPED_TRACE(std::string(platform::codePageName(cp)));
    EXPECT_EQ(platform::utf8ToOem(platform::oemToUtf8(all, cp), cp), all);
  }
}

// The plain letter after \xE5 is written as \x61 because a hex escape takes in all hex digits that
// follow, and a bare "a" is one.
TEST(CodePage, KnownTextsDecode) {
  // EXPORT/k118codo.dbf record 1 stores "Kuchyňa" as these bytes.
  EXPECT_EQ(platform::oemToUtf8("\x4B\x75\x63\x68\x79\xE5\x61", CodePage::Cp852), "Kuchyňa");
  EXPECT_EQ(platform::oemToUtf8("\x80\x9A\x82\x82", CodePage::Cp437), "ÇÜéé");
  EXPECT_EQ(platform::oemToUtf8("\x9B\xA3\x8F", CodePage::Kamenicky), "ŠúÁ");
}

// FAIL() is reached only when nothing was thrown. An exception of another type leaves the handler
// unmatched and fails the test too.
TEST(CodePage, UnmappableCharacterIsNamedInTheError) {
  try {
    platform::utf8ToOem("cena 5 €", CodePage::Cp852);
    FAIL() << "expected an error";
  } catch (const platform::CodePageError& e) {
    // The error carries the code point itself, while its message shows the character, its U+
    // number and the page's name.
    EXPECT_EQ(e.character(), U'€');
    EXPECT_NE(std::string(e.what()).find("\"€\" (U+20AC)"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("CP852"), std::string::npos) << e.what();
  }
  // ň exists in CP852 but not in CP437.
  EXPECT_THROW(platform::utf8ToOem("Kuchyňa", CodePage::Cp437), platform::CodePageError);
}

// The inputs are a lead byte with nothing after it, a byte UTF-8 never uses, a three-byte sequence
// cut after two, an overlong form and an encoded surrogate.
TEST(CodePage, MalformedUtf8IsRefused) {
  for (const char* bad : {"\xC3", "a\xFF", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(platform::utf8ToOem(bad, CodePage::Cp852), platform::CodePageError);
  }
}

// Names are accepted in several spellings, two of them here for Kamenicky. An unknown name gives
// an empty optional, not an error.
TEST(CodePage, NamesParse) {
  EXPECT_EQ(platform::codePageFromName("cp852"), CodePage::Cp852);
  EXPECT_EQ(platform::codePageFromName("KEYBCS2"), CodePage::Kamenicky);
  EXPECT_EQ(platform::codePageFromName("kamenicky"), CodePage::Kamenicky);
  EXPECT_EQ(platform::codePageFromName("437"), CodePage::Cp437);
  EXPECT_FALSE(platform::codePageFromName("cp1250").has_value());
}

TEST(CodePage, ScoreTellsTheSlovakPagesApart) {
  const std::string text = "Špenát mrazený, Ryža guľatozrnná, Čaj ovocný, ďalšie, kuchyňa, ťava";
  platform::SlovakCodePageScore asCp852, asKamenicky, plain;
  asCp852.add(platform::utf8ToOem(text, CodePage::Cp852));
  asKamenicky.add(platform::utf8ToOem(text, CodePage::Kamenicky));
  // Plain ASCII has the same bytes in both pages, so it is no evidence for either and the verdict
  // stays empty.
  plain.add("Maslo 0.45 Vajcia");
  EXPECT_EQ(asCp852.verdict(), CodePage::Cp852);
  EXPECT_EQ(asKamenicky.verdict(), CodePage::Kamenicky);
  EXPECT_GT(asCp852.cp852(), asCp852.kamenicky());
  EXPECT_FALSE(plain.verdict().has_value());
}

}  // namespace

#include <filesystem>

#include "engine/dbf/code_page_check.h"
#include "engine/dbf/dos_table.h"
#include "engine/dbf/tests/fixture_support.h"

namespace {

TEST(TableCodePage, TheFixturesReadAsCp852AndAKamenickyCopyAsKamenicky) {
  const auto exportDir = dbf_test::fixtures() / "EXPORT";
  for (const char* name : {"k118kaev", "k___corg", "k119crok", "k1__cobd"}) {
    SCOPED_TRACE(name);
    const auto score = engine::dbf::scoreTableText(exportDir / (std::string(name) + ".dbf"));
    EXPECT_EQ(score.verdict(), CodePage::Cp852);
  }
  // The same names written in Kamenický.
  platform::testing::TempDir dir;
  const auto path = dir.path() / "kam.dbf";
  engine::dbf::DosTable::create(path, {{"KNAZ", 'C', 30, 0, 0}}, CodePage::Kamenicky);
  {
    // The inner block ends the life of both tables before the file is opened again for scoring.
    engine::dbf::DosTable source(exportDir / "k118kaev.dbf", false, CodePage::Cp852);
    engine::dbf::DosTable copy(path, true, CodePage::Kamenicky);
    std::string raw;
    // Record numbers start at 1, so the last one equals recordCount().
    for (std::uint32_t r = 1; r <= source.recordCount(); ++r) {
      source.read(r, raw);
      // Field indexes start at 0: the source's second field becomes the only field of the copy.
      copy.append({source.value(raw, 1, r)});
    }
  }
  EXPECT_EQ(engine::dbf::scoreTableText(path).verdict(), CodePage::Kamenicky);
  // The header's language driver says Kamenický, so the text decodes right.
  engine::dbf::DosTable copy(path, false, CodePage::Cp852);
  std::string raw;
  // Records were appended in source order to a new table, so record 11 here is record 11 of the
  // source.
  copy.read(11, raw);
  // The table was opened with Cp852 as its argument, so this text comes out right only if the page
  // named in the header wins.
  EXPECT_EQ(copy.value(raw, 0, 11), engine::Value("Čaj ovocný"));
  // Text without a letter that tells the pages apart gets no verdict.
  EXPECT_FALSE(engine::dbf::scoreTableText(exportDir / "k218nopo.dbf").verdict().has_value());
}

}  // namespace
