// The protocol's text helpers, line styles and log history.
#include <gtest/gtest.h>

#include "import/catalogue_values.h"
#include "import/import_protocol.h"
#include "import/tests/import_layout.h"

namespace brvimp {
namespace {

using test_support::readFile;

// Widths are in characters: "záz." takes five bytes but four columns, so width 6 adds two blanks.
// Counting bytes would add one and shift the columns after it.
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
  // Both helpers cut a long text to its first characters, so "abcdefg" gives "abcde" even when
  // aligned right. Blanks at the end of the input are dropped before aligning: "ab  " at width 5
  // becomes three blanks and "ab", not one blank and "ab  ".
  for (const Case& c : cases) {
    EXPECT_EQ(fStrLengthLeft(c.text, c.len), c.left) << c.text;
    EXPECT_EQ(fStrLengthRight(c.text, c.len), c.right) << c.text;
  }
  EXPECT_EQ(fIFTHENs(true, "a", "b"), "a");
  EXPECT_EQ(fIFTHENs(false, "a", "b"), "b");
}

TEST(ProtocolText, CountsBeyondFiveDigitsDoNotReadAsAnotherNumber) {
  EXPECT_EQ(recordCountColumn(0), "    0");
  // The largest count that fits the five columns; from 100000 on there is no room for the digits.
  EXPECT_EQ(recordCountColumn(99999), "99999");
  // Cut to its first five digits, 123456 would read as 12345.
  EXPECT_EQ(recordCountColumn(123456), "*****");
  EXPECT_EQ(recordCountColumn(1000000), "*****");
}

TEST(ProtocolText, LinesOfEarlierRunsAreStyledByTheirColumnsNotTheirWords) {
  // The result of a line starts after 89 characters. A table line gets there by 14 for the file
  // name, 16 for its count, 43 for the destination and 16 for the second count; a skipped one by
  // 14 plus 73 blanks plus 2. A change to one of these widths moves the result away from where the
  // style is looked up.
  const std::string year = fStrLengthLeft("  ROK 2018 :", 89);
  struct Case {
    std::string line;
    LineStyle style;
  } cases[] = {
      {year + "Ok", LineStyle::Bold},
      {year + "Chyba", LineStyle::BoldRed},
      {fStrLengthLeft("SPOLOČNÉ SÚBORY :", 89) + "Ok", LineStyle::Bold},
      {fStrLengthLeft("ORGANIZÁCIA 12345678 Jedáleň :", 89), LineStyle::Bold},
      {"  k118cale.dbf  (    8 záz.)  " + fStrLengthLeft("x", 43) + "  (    0 záz.)  Chyba ! x",
       LineStyle::BoldRed},
      {"  k119kaev.dbf" + std::string(73, ' ') + "  ?       Pôvodný súbor neexistuje !",
       LineStyle::Regular},
      // A name that holds the words of an error, within the heading's columns.
      {fStrLengthLeft("ORGANIZÁCIA 12345678  Chyba Počet chýb ROK  :", 89) + "Ok",
       LineStyle::Bold},
      {"rok 2018 in lower case", LineStyle::Regular},
      {separatorLine(), LineStyle::Regular},
  };
  // The style has to be worked out from the text alone here, because a line read back from the log
  // carries no status.
  for (const Case& c : cases) EXPECT_EQ(loggedLineStyle(c.line), c.style) << c.line;
}

TEST(ProtocolLog, RunsStackNewestFirstWithTheirSeparators) {
  using runmodel::RecordKind;
  using runmodel::textRecord;
  test_support::ImportLayout layout;
  std::string error;
  {
    ImportProtocol protocol(layout.workDir());
    protocol.loadLog();  // no log yet: nothing
    EXPECT_TRUE(protocol.lines().empty());
    protocol.pLogRunStart();
    protocol.add(textRecord(RecordKind::RunHeader, "run 1"));
    // add returns the position of the line, which complete needs to fill in the result later. The
    // pending heading is replaced in place, so the log holds one line for it and not two.
    const std::size_t heading =
        protocol.add(textRecord(RecordKind::Heading, "line", runmodel::Status::pending()));
    protocol.complete(heading, runmodel::Status::ok());
    ASSERT_TRUE(protocol.pLogRunEnd(error)) << error;
    EXPECT_EQ(readFile(protocol.logFile()),
              "run 1\r\n" + fStrLengthLeft("line", 89) + "Ok\r\n" + separatorLine() + "\r\n");
  }
  // A second object on the same directory plays the next start of the program: it knows the first
  // run only through the log file.
  ImportProtocol protocol(layout.workDir());
  protocol.loadLog();
  ASSERT_EQ(protocol.lines().size(), 3u);
  EXPECT_EQ(protocol.shownLines()[1].style, LineStyle::Regular);  // not a heading's words
  protocol.pLogRunStart();
  // Starting a run empties the shown lines and keeps the earlier ones in the history file.
  // pLogRunEnd puts them back below the new run, which gives two new lines plus three old ones,
  // and then removes the history file.
  EXPECT_TRUE(protocol.lines().empty());
  EXPECT_TRUE(std::filesystem::exists(protocol.historyFile()));
  protocol.add(textRecord(RecordKind::RunHeader, "run 2 ž"));
  ASSERT_TRUE(protocol.pLogRunEnd(error)) << error;
  const std::string expected = "run 2 ž\r\n" + separatorLine() + "\r\nrun 1\r\n" +
                               fStrLengthLeft("line", 89) + "Ok\r\n" + separatorLine() + "\r\n";
  EXPECT_EQ(readFile(protocol.logFile()), expected);
  EXPECT_EQ(protocol.lines().size(), 5u);
  EXPECT_FALSE(std::filesystem::exists(protocol.historyFile()));

  // A log that cannot be written is a failure and leaves the old log whole.
  protocol.pLogRunStart();
  protocol.add(textRecord(RecordKind::RunHeader, "run 3"));
  // The log is still in place after pLogRunStart, otherwise this rename would throw. A directory
  // under the log's name then makes the write fail whatever rights the test runs with.
  std::filesystem::rename(protocol.logFile(), layout.workDir() / "kept");
  std::filesystem::create_directory(protocol.logFile());
  EXPECT_FALSE(protocol.pLogRunEnd(error));
  EXPECT_NE(error.find(protocol.logFile().string()), std::string::npos);
  EXPECT_TRUE(protocol.logWriteFailed());
}

TEST(CatalogueValues, ValuesThatWouldNameAnotherPlaceAreRefused) {
  struct Case {
    std::string ico, por, rok;
    bool refused;
    // Looked for in both the protocol line and the message. Control characters must not reach
    // either text raw: a NUL is shown as ? and a newline as a blank.
    std::string mentions;
  } cases[] = {
      {"12345678", "1", "2018", false, ""},
      {"00000000", "A", "0", false, ""},
      {"12345678", "1", "20x8", true, "Rok '20x8'"},  // no number: not read as year 0
      {"12345678", "1", "", true, "Rok ''"},
      {"1234567", "1", "2018", true, "Ico '1234567'"},
      {"123456789", "1", "2018", true, "Ico"},
      {"../12345", "1", "2018", true, "Ico '../12345'"},
      {"1/345678", "1", "2018", true, "Ico '1/345678'"},
      {"1\\345678", "1", "2018", true, "Ico"},
      {std::string("1234\0" "678", 8), "1", "2018", true, "Ico '1234?678'"},
      {".1234567", "1", "2018", true, "Ico"},
      {"ABCDEFGH", "1", "2018", true, "Ico"},
      {"1234567A", "1", "2018", true, "Ico"},
      {"1234567\n", "1", "2018", true, "Ico '1234567 '"},
      {"12345678", "", "2018", true, "Por ''"},
      {"12345678", "..", "2018", true, "Por '..'"},
      {"12345678", "1/", "2018", true, "Por"},
      {"12345678", std::string("1\0", 2), "2018", true, "Por '1?'"},
      {"12345678", "1", "10000", true, "Rok '10000'"},
      {"12345678", "1", "-1", true, "Rok"},
  };
  // The rows with a NUL pass an explicit length, since a plain literal would end at the NUL. The
  // literal "1234\0" is also split from "678", because \067 would be read as one octal character.
  for (const Case& c : cases) {
    const auto refusal = refuseCatalogueRow(c.ico, c.por, c.rok);
    EXPECT_EQ(refusal.has_value(), c.refused) << c.ico << "|" << c.por << "|" << c.rok;
    if (refusal) {
      EXPECT_NE(refusal->protocolLine.find(c.mentions), std::string::npos) << refusal->protocolLine;
      EXPECT_NE(refusal->message.find(c.mentions), std::string::npos) << refusal->message;
    }
  }
}

TEST(CatalogueValues, TwoOrganizationsOrOneYearTwiceInOneDictionaryAreRefused) {
  const std::map<std::string, std::string> codes = {{"12345678", "1"}};
  const std::set<std::pair<std::string, std::string>> years = {{"12345678", "2018"}};
  EXPECT_FALSE(refuseSharedDictionary("12345678", "1", "2019", codes, years));  // its next year
  EXPECT_FALSE(refuseSharedDictionary("87654321", "2", "2018", codes, years));
  // 2019 is not taken yet, so only the different sequence code can cause this refusal. The next
  // call keeps the code and repeats the year, which isolates the other rule.
  const auto other = refuseSharedDictionary("12345678", "2", "2019", codes, years);
  ASSERT_TRUE(other);
  EXPECT_NE(other->protocolLine.find("dve organizácie"), std::string::npos);
  const auto twice = refuseSharedDictionary("12345678", "1", "2018", codes, years);
  ASSERT_TRUE(twice);
  EXPECT_NE(twice->protocolLine.find("dvakrát"), std::string::npos);
}

// Text that is no number turns into year 0, and "0" is itself an accepted year. The converted
// value therefore cannot show the mistake, and refuseCatalogueRow has to judge the text.
TEST(CatalogueValues, YearTexts) {
  EXPECT_EQ(fourDigitYear(catalogueYear("2018")), "2018");
  EXPECT_EQ(fourDigitYear(catalogueYear("5")), "0005");
  EXPECT_EQ(fourDigitYear(catalogueYear("20x8")), "0000");
  EXPECT_EQ(fourDigitYear(catalogueYear("")), "0000");
}

}  // namespace
}  // namespace brvimp
