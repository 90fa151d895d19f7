// Stored functions and procedures of a dictionary called from SQL: local variables, loops and
// branches, a function that calls another, fixed-width text parameters, exact decimal
// rounding, on the connection that created them and on a new login.
#include <gtest/gtest.h>

#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::query;
using testing::run;
using testing::TextRows;

constexpr const char* kRoutines = R"(
CREATE TABLE ceny ( kCis Char(5), Cen Numeric(12,4) ) IN DATABASE;
INSERT INTO ceny VALUES ('00001', 0.07);
INSERT INTO ceny VALUES ('00002', -1.2301);
INSERT INTO ceny VALUES ('00003', 2.675);
CREATE FUNCTION fRound ( @Hod Numeric(26,15), @Dru Char(1), @Des Integer ) RETURNS Numeric(26,15)
BEGIN
  DECLARE @Sca Numeric(26,15);
  DECLARE @i Integer;
  @Sca = 1;
  @i = 0;
  WHILE @i < @Des DO
    SET @Sca = @Sca * 10;
    @i = @i + 1;
  END WHILE;
  IF @Dru = 'H' THEN
    IF @Hod * @Sca - FLOOR(@Hod * @Sca) > 0 THEN
      RETURN (FLOOR(@Hod * @Sca) + 1) / @Sca;
    END IF;
    RETURN @Hod;
  ELSEIF @Dru = 'D' THEN
    RETURN FLOOR(@Hod * @Sca) / @Sca;
  ELSE
    RETURN ROUND(@Hod, @Des);
  END IF;
END;
CREATE FUNCTION fTwice ( x Char(4) ) RETURNS Memo
BEGIN
  RETURN fPad(x) || fPad(x);
END;
CREATE FUNCTION fPad ( @Txt Char(4) ) RETURNS Memo
BEGIN
  RETURN '[' || @Txt || ']';
END;
CREATE PROCEDURE pSucet ( @Od Integer, @Do Integer )
BEGIN
  DECLARE @i Integer;
  DECLARE @s Integer;
  @i = @Od;
  @s = 0;
  WHILE @i <= @Do DO
    IF MOD(@i, 2) = 0 THEN
      @s = @s + @i;
    ELSE
      @s = @s - 1;
    END IF;
    @i = @i + 1;
  END WHILE;
  SELECT @s AS s FROM ceny WHERE kCis = '00001';
END;
)";

class RoutinesTest : public testing::EngineTest {};

TEST_F(RoutinesTest, FunctionsAndProceduresOfTheDictionaryAnswerSql) {
  auto file = dir.path() / "bvicorok.add";
  auto creator = testing::createDictionary(file, "9062");
  run(*creator, kRoutines);
  auto later = Connection::toDictionary(file, "AdsSys", "9062");
  for (Connection* c : {creator.get(), later.get()}) {
    // Up to two decimals: 0.07 stays, -1.2301 goes up to -1.23; down and ordinary rounding.
    EXPECT_EQ((TextRows{{"00001", "0.07", "0.07"}, {"00002", "-1.23", "-1.24"},
                        {"00003", "2.68", "2.67"}}),
              query(*c, "SELECT kCis, CAST(fRound(Cen, 'H', 2) AS TEXT), "
                        "CAST(fRound(Cen, 'D', 2) AS TEXT) FROM ceny ORDER BY kCis"));
    EXPECT_EQ((TextRows{{"2.68"}}), query(*c, "SELECT CAST(fRound(2.675, 'X', 2) AS TEXT)"));
    // fTwice calls fPad, stored after it; Char(4) pads a shorter text and cuts a longer one.
    EXPECT_EQ((TextRows{{"[ab  ][ab  ]", "[0000][0000]"}}),
              query(*c, "SELECT fTwice('ab'), fTwice(rtrim(kCis) || 'x') FROM ceny "
                        "WHERE kCis = '00003'"));
    // 2 + 4 + 6 for the even numbers, one less for each odd one.
    EXPECT_EQ((TextRows{{"9"}}), query(*c, "EXECUTE PROCEDURE pSucet(1, 6);"));
  }
}

}  // namespace
}  // namespace engine
