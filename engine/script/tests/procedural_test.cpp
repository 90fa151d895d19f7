// Stored routines run by the interpreter: variables, branches, loops, exact decimals, the
// parameters as variables and as the one-row table __input, errors of one's own and re-raised.
#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_error.h"
#include "sqlite_test_host.h"

namespace engine::script {
namespace {

using testing::CollectingSink;
using testing::SqliteTestHost;

// Rounding up, down or ordinarily, written the way the year dictionary writes it.
const char* const kRoundFunction = R"(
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
)";

// Renders a value as text, so a test can compare a number without caring whether it came back as
// text, integer or double. Doubles go through Decimal to get a decimal spelling. Whatever is none
// of the three gives NULL, so a null and the string NULL look the same here.
std::string text(const engine::Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return engine::Decimal::fromDouble(*d).toText();
  return "NULL";
}

TEST(Procedural, RoundingFunctionComputesExactDecimals) {
  SqliteTestHost host;
  Interpreter run(host);
  run.runText(kRoundFunction, nullptr);
  // The function was created as fRound, so this also checks that lookup ignores case.
  ASSERT_TRUE(host.findFunction("FROUND"));
  // 'H' rounds up: 1.2301 * 100 = 123.01 has a fraction, so (123 + 1) / 100 = 1.24. For -1.2301
  // the floor of -123.01 is -124, giving -1.23. 0.07 must stay as it is, while in binary floating
  // point 0.07 * 100 comes out slightly above 7 and would give 0.08. With 0 decimals the loop
  // never runs and the scale stays 1. In the last case 12 / 100 has to be 0.12, not an integer
  // division giving 0.
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      {"fRound(0.07, 'H', 2)", "0.07"},       {"fRound(1.2301, 'H', 2)", "1.24"},
      {"fRound(-1.2301, 'H', 2)", "-1.23"},   {"fRound(1.239, 'D', 2)", "1.23"},
      {"fRound(-1.231, 'D', 2)", "-1.24"},    {"fRound(2.675, 'X', 2)", "2.68"},
      {"fRound(2.4, 'H', 0)", "3"},           {"fRound(12 / 100 * 40 * 0.5, 'H', 3)", "2.4"},
  };
  for (const Case& c : cases) {
    CollectingSink sink;
    run.runText(std::string("DECLARE @r Numeric(26,15);\n@r = ") + c.call +
                    ";\nSELECT CAST(@r AS TEXT) AS r;",
                &sink);
    ASSERT_EQ(sink.rows.size(), 1u) << c.call;
    // Both sides are turned into Decimal, so numbers are compared and not their spelling.
    EXPECT_EQ(engine::Decimal::fromText(text(sink.rows[0][0])),
              engine::Decimal::fromText(c.expected))
        << c.call << " gave " << text(sink.rows[0][0]);
  }
}

TEST(Procedural, SumsOfDecimalsStayExact) {
  // Ten times 0.1 in binary floating point is not 1; in the runtime it is.
  SqliteTestHost host;
  host.execute("CREATE TABLE out (v TEXT)", {}, nullptr);
  Interpreter run(host);
  // The counter is raised before the test, so BREAK comes at @i = 11, after exactly ten additions.
  // The sum and its comparison are worked out by the interpreter. The last INSERT passes its CASE
  // to SQLite, which adds 0.1 three times in binary and does not get 0.3.
  run.runText(
      "DECLARE @sum Numeric(16,8) = 0;\n"
      "DECLARE @i Integer = 0;\n"
      "WHILE TRUE DO\n"
      "  @i = @i + 1;\n"
      "  IF @i > 10 THEN BREAK; END IF;\n"
      "  @sum = @sum + 0.1;\n"
      "END WHILE;\n"
      "IF @sum = 1 THEN INSERT INTO out VALUES ('exact'); ELSE INSERT INTO out VALUES ('inexact'); END;\n"
      "INSERT INTO out SELECT CASE WHEN 0.1 + 0.1 + 0.1 = 0.3 THEN 'sqlite exact' ELSE 'sqlite binary' END;",
      nullptr);
  CollectingSink sink;
  host.execute("SELECT v FROM out", {}, &sink);
  // The first row holds the interpreter's answer and the second SQLite's, in the order they were
  // inserted.
  ASSERT_EQ(sink.rows.size(), 2u);
  EXPECT_EQ(sink.rows[0][0], engine::Value(std::string("exact")));
  EXPECT_EQ(sink.rows[1][0], engine::Value(std::string("sqlite binary")));  // the contrast
}

TEST(Procedural, ProcedureSeesParametersAsVariablesAndAsInputTable) {
  SqliteTestHost host;
  host.execute("CREATE TABLE kar_evs (kCis TEXT, Cen REAL, p03 REAL)", {}, nullptr);
  Interpreter run(host);
  // The parameters are declared with and without @ and read in several ways: bare, as @Poc, as
  // :kCis and as columns of __input. In the UPDATE the colon tells the parameter kCis from the
  // column of the same name. The first call inserts the row and makes p03 0 + 10, where IFNULL is
  // needed because NULL + 10 is NULL. The second finds the row and adds 2.25. The third has month
  // '04' and changes nothing.
  run.runText(R"(
CREATE PROCEDURE sp_Book ( kCis Char(5), Cen Numeric(10,5), @Poc Numeric(9,3), Obd Char(6) )
BEGIN
  DECLARE @exists Integer;
  DECLARE @m Char(2);
  @m = SUBSTRING(Obd, 5, 2);
  @exists = (SELECT COUNT(*) FROM kar_evs e, __input i WHERE e.kCis = i.kCis AND e.Cen = i.Cen);
  IF @exists = 0 THEN
    INSERT INTO kar_evs SELECT kCis, Cen, NULL FROM __input;
  END IF;
  IF @m = '03' THEN
    UPDATE kar_evs SET p03 = IFNULL(p03, 0) + @Poc WHERE kCis = :kCis AND Cen = :Cen;
  END IF;
END;
EXECUTE PROCEDURE sp_Book('A1', 1.5, 10, '201803');
EXECUTE PROCEDURE sp_Book('A1', 1.5, 2.25, '201803');
EXECUTE PROCEDURE sp_Book('A1', 1.5, 7, '201804');
)",
              nullptr);
  CollectingSink sink;
  host.execute("SELECT kCis, Cen, p03 FROM kar_evs", {}, &sink);
  // A single row shows that the later calls found the first one's row through the join with
  // __input.
  ASSERT_EQ(sink.rows.size(), 1u);
  // Char(5) arrives padded to its width; the store's comparisons ignore the blanks.
  EXPECT_EQ(sink.rows[0][0], engine::Value(std::string("A1   ")));
  EXPECT_EQ(sink.rows[0][1], engine::Value(1.5));
  EXPECT_EQ(sink.rows[0][2], engine::Value(12.25));
}

TEST(Procedural, FunctionCallsFunctionAndTextParametersArePaddedOrCut) {
  SqliteTestHost host;
  Interpreter run(host);
  // Both functions return Memo, which has no width, so the padding or cutting seen in the result
  // comes from the Char(4) parameters alone.
  run.runText(R"(
CREATE FUNCTION fPad ( @Txt Char(4) ) RETURNS Memo
BEGIN
  RETURN '[' || @Txt || ']';
END;
CREATE FUNCTION fTwice ( x Char(4) ) RETURNS Memo
BEGIN
  RETURN fPad(x) || fPad(x);
END;
)",
              nullptr);
  RoutineDef twice = *host.findFunction("fTwice");
  // Blanks are added up to the width of 4, and the longer text below is cut to 4 without an error.
  // A missing argument, however, is refused and not taken as NULL.
  EXPECT_EQ(run.callFunction(twice, {std::string("ab")}), engine::Value(std::string("[ab  ][ab  ]")));
  EXPECT_EQ(run.callFunction(twice, {std::string("abcdef")}),
            engine::Value(std::string("[abcd][abcd]")));
  EXPECT_THROW(run.callFunction(twice, {}), engine::Error);
}

TEST(Procedural, IntervalWordsStandBareInRoutineExpressions) {
  SqliteTestHost host;
  Interpreter run(host);
  // SQL_TSI_DAY and SQL_DATE stand where an expression could, and must be taken as words of the
  // call, not as undeclared variables.
  run.runText(R"(
CREATE FUNCTION fDni ( @Od Char(10), @Do Char(10) ) RETURNS Integer
BEGIN
  RETURN TIMESTAMPDIFF(SQL_TSI_DAY, CONVERT(@Od, SQL_DATE), CONVERT(@Do, SQL_DATE));
END;
)",
              nullptr);
  RoutineDef days = *host.findFunction("fDni");
  // 2019 is no leap year, so from 27 February to 1 March there are 2 days. The text helper keeps
  // the check free of the numeric type of the result.
  EXPECT_EQ(text(run.callFunction(days, {std::string("2019-02-27"), std::string("2019-03-01")})),
            "2");
}

TEST(Procedural, OwnErrorsAndReRaisedErrorsKeepTheirCodes) {
  SqliteTestHost host;
  host.execute("CREATE TABLE t (a INTEGER UNIQUE)", {}, nullptr);
  host.execute("CREATE TABLE log (m TEXT)", {}, nullptr);
  Interpreter run(host);
  // The check for a negative number stands before the TRY, so its error does not pass through
  // CATCH ALL and writes no log row. An error of the INSERT is first logged and then passed on by
  // the bare RAISE.
  run.runText(R"(
CREATE PROCEDURE sp_Check ( n Integer )
BEGIN
  IF n < 0 THEN
    RAISE NegativeValue(7300, 'Záporná hodnota ' || CAST(n AS Memo));
  END IF;
  TRY
    INSERT INTO t VALUES (:n);
  CATCH ALL
    INSERT INTO log VALUES ('caught');
    RAISE;
  END TRY;
END;
)",
              nullptr);
  RoutineDef check = *host.findProcedure("sp_Check");
  try {
    run.callProcedure(check, {std::int64_t{-5}}, nullptr);
    FAIL();
  } catch (const engine::Error& e) {
    EXPECT_EQ(e.code(), 7300);
    // The text must match exactly: a raised message reaches the caller without a position or other
    // prefix, its number in code() and its name in object().
    EXPECT_STREQ(e.what(), "Záporná hodnota -5");
    EXPECT_EQ(e.object(), "NegativeValue");
  }
  run.callProcedure(check, {std::int64_t{1}}, nullptr);
  try {
    // The value 1 is already stored by the call above, so the UNIQUE column refuses it. The code
    // must still be the store's KeyViolation after the handler has run an INSERT of its own.
    run.runText("EXECUTE PROCEDURE sp_Check(1);", nullptr);
    FAIL();
  } catch (const engine::Error& e) {
    EXPECT_EQ(e.code(), engine::code::KeyViolation);
  }
  // One row: the call with -5 never reached the TRY and the first call with 1 succeeded.
  EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM log"), engine::Value(std::int64_t{1}));
}

TEST(Procedural, TriggerBodyReadsNewAndOldRows) {
  SqliteTestHost host;
  host.execute("CREATE TABLE moves (kCis TEXT, delta REAL)", {}, nullptr);
  Interpreter run(host);
  // The definition is filled in by hand, so runTrigger is tested without CREATE TRIGGER or an
  // event in the store.
  TriggerDef trigger;
  trigger.name = "t_After_Update";
  // __old and __new are used as tables inside SQL and as rows in the IF condition, and .POC must
  // match the column Poc whatever its case.
  trigger.body =
      "BEGIN\n"
      "  INSERT INTO moves SELECT kCis, -Poc FROM __old;\n"
      "  INSERT INTO moves SELECT n.kCis, n.Poc FROM __new n;\n"
      "  IF __new.Poc > __old.POC THEN INSERT INTO moves VALUES ('up', 0); END IF;\n"
      "END";
  RowFrame oldRow{{"kCis", "Poc"}, {std::string("K1"), 2.5}};
  RowFrame newRow{{"kCis", "Poc"}, {std::string("K1"), 4.0}};
  run.runTrigger(trigger, &oldRow, &newRow);
  // The old row gives -2.5 and the new one 4.0, together 1.5. The 'up' row carries 0 so that it
  // does not disturb the sum.
  EXPECT_EQ(host.scalar("SELECT SUM(delta) FROM moves"), engine::Value(1.5));
  EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM moves WHERE kCis = 'up'"), engine::Value(std::int64_t{1}));
  TriggerDef wrongColumn = trigger;
  wrongColumn.name = "t_wrong";
  wrongColumn.body = "BEGIN IF __new.Nope = 1 THEN RETURN; END IF; END";
  try {
    run.runTrigger(wrongColumn, &oldRow, &newRow);
    FAIL();
  } catch (const engine::Error& e) {
    EXPECT_NE(std::string(e.what()).find("__new has no column Nope"), std::string::npos) << e.what();
  }
  // A trigger of another event has no __old.
  EXPECT_THROW(run.runTrigger(trigger, nullptr, &newRow), engine::Error);
}

// ( SELECT c FROM __new ) is how the dictionaries' triggers read their row: answered from the
// row itself, with what SQLite would answer, and SQLite's answer (or error) for anything else.
TEST(Procedural, TriggerReadsItsRowColumnsAsSQLiteWould) {
  SqliteTestHost host;
  // k, p and n have no declared type, so SQLite applies no affinity and a difference in type
  // between the two ways of reading would remain visible.
  host.execute("CREATE TABLE seen (way TEXT, k, p, n)", {}, nullptr);
  Interpreter run(host);
  TriggerDef trigger;
  trigger.name = "t_After_Insert";
  // The first three reads have the plain form, in varied case, brackets and quotes, and are
  // answered from the row. The next three ask for the same values with a WHERE, an alias and an
  // addition, which sends them to SQLite. Both sets go through the same variables, so the two
  // stored rows must be equal.
  trigger.body = R"(BEGIN
  DECLARE @k Char(6); DECLARE @p Numeric(9,3); DECLARE @n Integer;
  @k = ( SELECT kCis FROM __new );
  @p = ( SELECT [poc] FROM __NEW );
  @n = (SELECT "Nak" FROM __new);
  INSERT INTO seen VALUES ('row', @k, @p, @n);
  @k = ( SELECT kCis FROM __new WHERE 1 = 1 );
  @p = ( SELECT Poc FROM __new n );
  @n = ( SELECT Nak + 0 FROM __new );
  INSERT INTO seen VALUES ('sql', @k, @p, @n);
END)";
  // The text has one trailing blank and is padded to six characters by Char(6). The monostate is
  // the null, which must come back as null and not as 0.
  RowFrame newRow{{"kCis", "Poc", "Nak"}, {std::string("K1 "), 4.25, std::monostate{}}};
  run.runTrigger(trigger, nullptr, &newRow);
  CollectingSink sink;
  // The order puts 'row' before 'sql', so row 0 holds the direct reads and row 1 SQLite's.
  host.execute("SELECT way, k, p, n FROM seen ORDER BY way", {}, &sink);
  ASSERT_EQ(sink.rows.size(), 2u);
  EXPECT_EQ(sink.rows[0][1], engine::Value(std::string("K1    ")));
  EXPECT_EQ(sink.rows[0][2], engine::Value(4.25));
  EXPECT_EQ(sink.rows[0][3], engine::Value());
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(sink.rows[0][c], sink.rows[1][c]) << "column " << c;
  // Counts the statements the host really ran against the row. Equal values alone would not show
  // that the plain reads were spared a query.
  int queriesOfTheRow = 0;
  for (const std::string& sql : host.executed)
    if (sql.find("FROM __new") != std::string::npos) ++queriesOfTheRow;
  EXPECT_EQ(queriesOfTheRow, 3) << "only the reads written otherwise go to SQLite";

  // A column the row does not have, and a row the routine does not have, are SQLite's errors.
  for (const char* read : {"( SELECT Nope FROM __new )", "( SELECT kCis FROM __old )"}) {
    TriggerDef wrong = trigger;
    wrong.name = "t_wrong";
    wrong.body = std::string("BEGIN DECLARE @k Char(6); @k = ") + read + "; END";
    try {
      // The old row is null here as well, which makes __old an unknown table for the second read.
      run.runTrigger(wrong, nullptr, &newRow);
      ADD_FAILURE() << read << " was answered";
    } catch (const engine::Error& e) {
      const std::string what = e.what();
      EXPECT_TRUE(what.find("Nope") != std::string::npos || what.find("__old") != std::string::npos)
          << read << ": " << what;
    }
  }
}

TEST(Procedural, SelectIntoAssignsTheFirstRowOrNulls) {
  SqliteTestHost host;
  host.execute("CREATE TABLE cis_rok (Rok TEXT, Roz REAL)", {}, nullptr);
  host.execute("INSERT INTO cis_rok VALUES ('2018', 12.5)", {}, nullptr);
  Interpreter run(host);
  CollectingSink sink;
  // Columns go to the variables by position. A query without rows sets its variable to NULL and
  // raises no error, which the last SELECT shows as 1.
  run.runText(
      "DECLARE @rok Char(4); DECLARE @roz Numeric(10,2); DECLARE @none Char(4);\n"
      "SELECT Rok, Roz INTO @rok, @roz FROM cis_rok;\n"
      "SELECT Rok INTO @none FROM cis_rok WHERE Rok = '1999';\n"
      "SELECT @rok, @roz * 2, @none IS NULL;",
      &sink);
  // Only the final SELECT reaches the sink; the two with INTO deliver no rows.
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(sink.rows[0][0], engine::Value(std::string("2018")));
  EXPECT_EQ(sink.rows[0][1], engine::Value(25.0));
  EXPECT_EQ(sink.rows[0][2], engine::Value(std::int64_t{1}));
}

TEST(Procedural, CursorWalksTheRowsOfItsQuery) {
  SqliteTestHost host;
  host.execute("CREATE TABLE moves (kCis TEXT, Poc REAL)", {}, nullptr);
  host.execute("INSERT INTO moves VALUES ('A', 0.1), ('A', 0.2), ('A', -5), ('B', 9), ('A', 0.7)",
               {}, nullptr);
  Interpreter run(host);
  // Ordered by Poc, the first row is -5, which CONTINUE skips by going on to the next FETCH. Then
  // 0.1 + 0.2 + 0.7 gives 1.0. The DELETE already removes the A rows in the pass for 0.1, so the
  // sum is right only if the cursor still returns 0.2 and 0.7. The rtrim takes off the blanks that
  // Char(5) adds to 'A'.
  run.runText(R"(
CREATE FUNCTION fSum ( @kCis Char(5) ) RETURNS Numeric(12,3)
BEGIN
  DECLARE @sum Numeric(12,3) = 0;
  DECLARE c CURSOR AS SELECT Poc FROM moves WHERE kCis = rtrim(@kCis) ORDER BY Poc;
  OPEN c;
  WHILE FETCH c DO
    IF c.Poc < 0 THEN CONTINUE; END IF;
    @sum = @sum + c.poc;
    DELETE FROM moves WHERE kCis = 'A';  -- the cursor keeps the rows it read
  END WHILE;
  CLOSE c;
  RETURN @sum;
END;
)",
              nullptr);
  EXPECT_EQ(run.callFunction(*host.findFunction("fSum"), {std::string("A")}), engine::Value(1.0));
  // Only the row of B is left, so the DELETE inside the loop did take effect.
  EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM moves"), engine::Value(std::int64_t{1}));

  // The cases follow the states of a cursor: not declared, declared without a query, not opened,
  // opened but not fetched from, and fetched but asked for a column it lacks. OPEN may supply the
  // query that the declaration left out.
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"FETCH c;", "cursor c is not declared"},
      {"DECLARE c CURSOR; OPEN c;", "cursor c has no query"},
      {"DECLARE c CURSOR AS SELECT 1 AS n; IF FETCH c THEN RETURN; END IF;", "cursor c is not open"},
      {"DECLARE c CURSOR; OPEN c AS SELECT 1 AS n; IF c.n = 1 THEN RETURN; END IF;",
       "cursor c has no current row"},
      {"DECLARE c CURSOR AS SELECT 1 AS n; OPEN c; FETCH c; IF c.m = 1 THEN RETURN; END IF;",
       "c has no column m"},
  };
  for (const Case& c : cases) {
    try {
      run.runText(c.script, nullptr);
      ADD_FAILURE() << "ran: " << c.script;
    } catch (const engine::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.script << "\n  got: " << e.what();
    }
  }
}

TEST(Procedural, DatesConvertByTheSettingsFormat) {
  SqliteTestHost host;
  Interpreter run(host);
  CollectingSink sink;
  // The text is joined at run time, so the conversion cannot be done on a literal beforehand.
  // Dates go in as day.month.year and come out as year-month-day, while @t itself stays
  // unconverted, as LEFT shows.
  run.runText(
      "DECLARE @d Date; DECLARE @t Char(10);\n"
      "@t = '31.12.' || '2019';\n"
      "@d = CAST(@t AS Date);\n"
      "SELECT @d, CONVERT('29.02.2020', SQL_DATE), LEFT(@t, 5);",
      &sink);
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(sink.rows[0][0], engine::Value(std::string("2019-12-31")));
  EXPECT_EQ(sink.rows[0][1], engine::Value(std::string("2020-02-29")));
  EXPECT_EQ(sink.rows[0][2], engine::Value(std::string("31.12")));
}

TEST(Procedural, RuntimeErrorsAreClear) {
  // 123.456 is first rounded to 123.46 and then refused by Numeric(5,2), although it has five
  // digits: the length counts the point too, which makes six places. 40000 is above the Short
  // limit of 32767, and April has no 31st day. Division by zero is an error here, where SQLite
  // itself would give NULL. The function that calls itself without end must stop with an error at
  // the nesting limit, before the native stack runs out.
  struct Case {
    const char* script;
    int code;
    const char* message;
  } cases[] = {
      {"@x = 1;", code::UnknownVariable, "variable @x is not declared"},
      {"DECLARE @n Short; @n = 40000;", engine::code::NumericOverflow, "does not fit Short"},
      {"DECLARE @n Numeric(5,2); @n = 123.456;", engine::code::NumericOverflow,
       "123.46 does not fit Numeric(5,2)"},
      {"DECLARE @n Integer; @n = 'abc';", engine::code::ConversionFailed, "'abc' is not a number"},
      {"DECLARE @n Numeric(5,2); @n = 1 / 0;", engine::code::DivisionByZero, "division by zero"},
      {"DECLARE @d Date; @d = CAST('31.04.2019' AS Date);", engine::code::ConversionFailed,
       "'31.04.2019'"},
      {"EXECUTE PROCEDURE nothing(1);", code::UnknownProcedure, "procedure nothing does not exist"},
      {"CREATE PROCEDURE p () BEGIN COMMIT WORK; END; EXECUTE PROCEDURE p();", code::NotAllowedHere,
       "inside a procedure"},
      {"CREATE FUNCTION f (n Integer) RETURNS Integer BEGIN RETURN f(n + 1); END;\n"
       "DECLARE @x Integer; @x = f(1);",
       code::NestingTooDeep, "more than 64 levels"},
      // A built-in function and a stored routine with a wrong count keep their own codes.
      {"DECLARE @x Integer; @x = IIF(1, 2);", code::FunctionArgumentCount, "IIF takes 3 arguments"},
      {"DECLARE @x Integer; @x = IFNULL(1);", code::FunctionArgumentCount, "IFNULL takes 2"},
      {"CREATE FUNCTION g (n Integer) RETURNS Integer BEGIN RETURN n; END;\n"
       "DECLARE @x Integer; @x = g(1, 2);",
       code::RoutineArgumentCount, "g takes 1 argument, not 2"},
  };
  for (const Case& c : cases) {
    // A new host for each case keeps the routines created by one script out of the next.
    SqliteTestHost host;
    Interpreter run(host);
    try {
      run.runText(c.script, nullptr);
      ADD_FAILURE() << "ran: " << c.script;
    } catch (const engine::Error& e) {
      // Code and text are checked separately, so a right message under a wrong code still fails.
      EXPECT_EQ(e.code(), c.code) << c.script << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.script << "\n  got: " << e.what();
    }
  }
}

}  // namespace
}  // namespace engine::script
