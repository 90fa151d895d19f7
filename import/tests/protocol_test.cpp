// The protocol's text helpers, line styles and log history.
#include <gtest/gtest.h>

#include "import/catalogue_values.h"
#include "import/import_protocol.h"
#include "import/tests/import_layout.h"

namespace brvimp {
namespace {

using test_support::readFile;

TEST(ProtocolText, FixedColumnsCountCharactersNotBytes) {
  struct Case {
    std::string text;
    int len;
    std::string left, right;
  } cases[] = {
      {"abc", 5, "abc  ", "  abc"},
      {"abcdefg", 5, "abcde", "abcde"},
      {"", 73, std::string(73, ' '), std::string(73, ' ')},
      {"12", 5, "12   ", "   12"},
      {"123456", 5, "12345", "12345"},
      {"ab  ", 5, "ab   ", "   ab"},
      {"záz.", 6, "záz.  ", "  záz."},
      {"ŠČŤŽÝÁ", 3, "ŠČŤ", "ŠČŤ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fStrLengthLeft(c.text, c.len), c.left) << c.text;
    EXPECT_EQ(fStrLengthRight(c.text, c.len), c.right) << c.text;
  }
  EXPECT_EQ(fIFTHENs(true, "a", "b"), "a");
  EXPECT_EQ(fIFTHENs(false, "a", "b"), "b");
}

TEST(ProtocolText, CountsBeyondFiveDigitsDoNotReadAsAnotherNumber) {
  EXPECT_EQ(recordCountColumn(0), "    0");
  EXPECT_EQ(recordCountColumn(99999), "99999");
  // Cut to its first five digits, 123456 would read as 12345.
  EXPECT_EQ(recordCountColumn(123456), "*****");
  EXPECT_EQ(recordCountColumn(1000000), "*****");
}

TEST(ProtocolText, LineStyles) {
  const std::string year = fStrLengthLeft("  ROK 2018 :", 89);
  struct Case {
    std::string line;
    LineStyle style;
  } cases[] = {
      {year + "Ok", LineStyle::Bold},
      {year + "Chyba", LineStyle::BoldRed},
      {fStrLengthLeft("SPOLOČNÉ SÚBORY :", 89) + "Ok", LineStyle::Bold},
      {fStrLengthLeft("ORGANIZÁCIA 12345678 Jedáleň :", 89), LineStyle::Bold},
      {"  k118cale.dbf  (    8 záz.)  x  (    0 záz.)  Chyba ! x", LineStyle::BoldRed},
      {"Počet chýb : 3", LineStyle::BoldRed},
      {"  k119kaev.dbf     ?       Pôvodný súbor neexistuje !", LineStyle::Regular},
      {"Chyba at the start has no blank before it", LineStyle::Regular},
      {"rok 2018 in lower case", LineStyle::Regular},
      {separatorLine(), LineStyle::Regular},
  };
  for (const Case& c : cases) EXPECT_EQ(importLineStyle(c.line), c.style) << c.line;
}

TEST(ProtocolLog, RunsStackNewestFirstWithTheirSeparators) {
  test_support::ImportLayout layout;
  {
    ImportProtocol protocol(layout.workDir());
    protocol.loadLog();  // no log yet: nothing
    EXPECT_TRUE(protocol.lines().empty());
    protocol.pLogRunStart();
    protocol.ListBoxItemsAdd("run 1");
    protocol.ListBoxItemsAdd("line ");
    protocol.ListBoxLastAdd("Ok");
    protocol.pLogRunEnd();
    EXPECT_EQ(readFile(protocol.logFile()),
              "run 1\r\nline Ok\r\n" + separatorLine() + "\r\n");
  }
  ImportProtocol protocol(layout.workDir());
  protocol.loadLog();
  ASSERT_EQ(protocol.lines().size(), 3u);
  protocol.pLogRunStart();
  EXPECT_TRUE(protocol.lines().empty());
  EXPECT_TRUE(std::filesystem::exists(protocol.historyFile()));
  protocol.ListBoxItemsAdd("run 2 ž");
  protocol.pLogRunEnd();
  const std::string expected = "run 2 ž\r\n" + separatorLine() + "\r\nrun 1\r\nline Ok\r\n" +
                               separatorLine() + "\r\n";
  EXPECT_EQ(readFile(protocol.logFile()), expected);
  EXPECT_EQ(protocol.lines().size(), 5u);
  EXPECT_FALSE(std::filesystem::exists(protocol.historyFile()));
}

TEST(CatalogueValues, ValuesThatWouldNameAnotherPlaceAreRefused) {
  struct Case {
    std::string ico, por, rok;
    bool refused;
    std::string mentions;
  } cases[] = {
      {"12345678", "1", "2018", false, ""},
      {"00000000", "A", "x", false, ""},   // a year that is no number reads as 0
      {"1234567", "1", "2018", true, "Ico '1234567'"},
      {"123456789", "1", "2018", true, "Ico"},
      {"../12345", "1", "2018", true, "Ico '../12345'"},
      {"1/345678", "1", "2018", true, "Ico '1/345678'"},
      {"1\\345678", "1", "2018", true, "Ico"},
      {std::string("1234\0" "678", 8), "1", "2018", true, "Ico '1234?678'"},
      {".1234567", "1", "2018", true, "Ico"},
      {"ABCDEFGH", "1", "2018", true, "Ico"},
      {"12345678", "", "2018", true, "Por ''"},
      {"12345678", "..", "2018", true, "Por '..'"},
      {"12345678", "1/", "2018", true, "Por"},
      {"12345678", std::string("1\0", 2), "2018", true, "Por '1?'"},
      {"12345678", "1", "10000", true, "Rok '10000'"},
      {"12345678", "1", "-1", true, "Rok"},
  };
  for (const Case& c : cases) {
    const auto refusal = refuseCatalogueRow(c.ico, c.por, c.rok);
    EXPECT_EQ(refusal.has_value(), c.refused) << c.ico << "|" << c.por << "|" << c.rok;
    if (refusal) {
      EXPECT_NE(refusal->protocolLine.find(c.mentions), std::string::npos) << refusal->protocolLine;
      EXPECT_NE(refusal->message.find(c.mentions), std::string::npos) << refusal->message;
    }
  }
}

TEST(CatalogueValues, YearTexts) {
  EXPECT_EQ(fourDigitYear(catalogueYear("2018")), "2018");
  EXPECT_EQ(fourDigitYear(catalogueYear("5")), "0005");
  EXPECT_EQ(fourDigitYear(catalogueYear("20x8")), "0000");
  EXPECT_EQ(fourDigitYear(catalogueYear("")), "0000");
}

}  // namespace
}  // namespace brvimp
