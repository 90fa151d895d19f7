/*
 * Checks the text functions as SQL calls through the fixture, and the fixed-width helper
 * fitToWidth directly. The accented samples take more bytes than characters, so a function that
 * counted bytes would give a wrong number or cut a character in half. Names with two leading
 * underscores are the SQLite names under which LEFT, RIGHT and INSERT are registered.
 */
#include "engine/base/error.h"
#include "engine/functions/tests/sql_fixture.h"
#include "engine/functions/utf8.h"

namespace engine::functions {
namespace {

class TextFunctionsTest : public SqlFunctionsTest {};

TEST_F(TextFunctionsTest, ExamplesAndBoundaries) {
  // Numbers are turned into text first, so LENGTH(1.5) is 3. In 'Štvrtok' the Š takes two bytes:
  // 'k' sits at byte offset 7 with six characters before it, hence position 7. LOCATE from 2 skips
  // the match at 1 and finds the one at 5, still counted from the start of the text.
  const std::pair<const char*, engine::Value> cases[] = {
      // LENGTH ignores the blanks that pad fixed-width text; CHAR_LENGTH counts them.
      {"LENGTH('2019    ')", integer(4)},
      {"CHAR_LENGTH('2019    ')", integer(8)},
      {"LENGTH('Štvrtok')", integer(7)},
      {"LENGTH('')", integer(0)},
      {"LENGTH(1.5)", integer(3)},
      {"__left('Štvrtok', 2)", text("Št")},
      {"__left('abc', 0)", text("")},
      {"__left('abc', 10)", text("abc")},
      {"__right('201912', 2)", text("12")},
      {"__right('abc', -1)", text("")},
      {"SUBSTRING('20191231', 5, 2)", text("12")},
      {"SUBSTRING('20191231', 7)", text("31")},
      {"SUBSTRING('abc', 0, 2)", text("a")},  // positions 0 and 1: only 1 exists
      {"SUBSTRING('abc', -5, 2)", text("")},
      {"SUBSTRING('abc', 4, 1)", text("")},
      {"SUBSTR('Večera', 2, 3)", text("eče")},
      {"UPPER('c:/data/rok-2018/bvicorok.add')", text("C:/DATA/ROK-2018/BVICOROK.ADD")},
      {"UPPER('čučoriedka')", text("ČUČORIEDKA")},
      {"LOWER('ŠTVRTOK')", text("štvrtok")},
      {"POSITION('ROK-', 'C:/ROK-2018/ROK-2019')", integer(4)},
      {"POSITION('x', 'abc')", integer(0)},
      {"POSITION(',7,', ',7,1,7,')", integer(1)},
      {"POSITION('k', 'Štvrtok')", integer(7)},
      {"LOCATE('ROK', 'ROK-ROK', 2)", integer(5)},
      {"REPEAT('0', 3) || '12'", text("00012")},
      {"REPEAT('0', -2)", text("")},
      {"SPACE(4) || '1.23'", text("    1.23")},
      {"CONCAT('a', 1, 2.5)", text("a12.5")},
      {"__insert('abcdef', 2, 3, 'XY')", text("aXYef")},
      {"__insert('abc', 4, 0, 'd')", text("abcd")},
      // Empty texts.
      {"__left('', 2)", text("")},
      {"SUBSTRING('', 1, 2)", text("")},
      {"UPPER('')", text("")},
      {"POSITION('', 'abc')", integer(1)},
      {"POSITION('a', '')", integer(0)},
      {"REPEAT('', 5)", text("")},
      {"CONCAT('', '')", text("")},
  };
  for (const auto& [expression, expected] : cases) EXPECT_EQ(eval(expression), expected) << expression;
}

TEST_F(TextFunctionsTest, NullArgumentsGiveNull) {
  // One null is enough, in whichever position it stands. The implementations hold no null test of
  // their own, so these cases guard the handling around them.
  for (const char* expression :
       {"LENGTH(NULL)", "CHAR_LENGTH(NULL)", "__left(NULL, 2)", "__left('abc', NULL)",
        "__right(NULL, 1)", "SUBSTRING(NULL, 1, 2)", "SUBSTRING('abc', NULL)", "UPPER(NULL)",
        "POSITION(NULL, 'a')", "LOCATE('a', NULL)", "REPEAT('0', NULL)", "SPACE(NULL)",
        "CONCAT('a', NULL)", "__insert('a', 1, 1, NULL)"}) {
    EXPECT_EQ(eval(expression), null) << expression;
  }
}

TEST_F(TextFunctionsTest, BadArgumentsFailWithAClearError) {
  EXPECT_EQ(failureOf("SELECT SUBSTRING('abc', 1, -1)").code, code::FunctionArgumentInvalid);
  // The start may be at most one past the end, here 4, so 9 is refused.
  EXPECT_EQ(failureOf("SELECT __insert('abc', 9, 1, 'x')").code, code::FunctionArgumentInvalid);
  // This would be 300,000,000 bytes; the size is checked before the text is built.
  EXPECT_EQ(failureOf("SELECT REPEAT('abc', 100000000)").code, code::FunctionArgumentInvalid);
  // The message names LEFT, the dialect's name, although the statement calls __left.
  const Failure notNumber = failureOf("SELECT __left('abc', 'two')");
  EXPECT_EQ(notNumber.code, code::ConversionFailed);
  EXPECT_EQ(notNumber.message, "LEFT: 'two' is not a number");
  EXPECT_EQ(failureOf("SELECT CONCAT('a')").code, code::FunctionArgumentCount);
  EXPECT_NE(failureOf("SELECT __left('abc')").code, 0);  // SQLite refuses the count itself
}

TEST(FixedWidthTextTest, PadsOrCutsToTheWidth) {
  EXPECT_EQ(fitToWidth("2019", 8), "2019    ");
  EXPECT_EQ(fitToWidth("2019123199", 8), "20191231");
  // The cut falls after three characters, which are four bytes here.
  EXPECT_EQ(fitToWidth("Štvrtok", 3), "Štv");
  EXPECT_EQ(fitToWidth("", 2), "  ");
}

}  // namespace
}  // namespace engine::functions
