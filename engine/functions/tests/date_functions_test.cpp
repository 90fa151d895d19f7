/*
 * Checks reading, writing and calculating with dates through SQL on a live connection. Input may
 * be ISO text or text in the environment's date format, and results come back as ISO text, so most
 * tables pair a dotted date with a dashed one. One test changes the format while a prepared
 * statement exists, and the last one checks the consequence: functions that depend on such
 * settings may not be used in an index.
 */
#include "engine/base/error.h"
#include "engine/functions/tests/sql_fixture.h"

namespace engine::functions {
namespace {

class DateFunctionsTest : public SqlFunctionsTest {};

TEST_F(DateFunctionsTest, ConvertReadsTheDateFormatAndIsoAndWritesIso) {
  // The target type decides whether the time is kept: SQL_DATE drops 13:45:10, and SQL_TIMESTAMP
  // adds 00:00:00 to a bare date.
  const std::pair<const char*, engine::Value> cases[] = {
      {"CONVERT('31.12.2019', 'SQL_DATE')", text("2019-12-31")},
      {"CONVERT('1.2.2019', 'SQL_DATE')", text("2019-02-01")},
      {"CONVERT(' 2019-12-31 ', 'SQL_DATE')", text("2019-12-31")},
      {"CONVERT('29.02.2020', 'SQL_DATE')", text("2020-02-29")},
      {"CONVERT('31.12.2019 13:45:10', 'SQL_TIMESTAMP')", text("2019-12-31 13:45:10")},
      {"CONVERT('2019-12-31 13:45:10', 'SQL_DATE')", text("2019-12-31")},
      {"CONVERT('31.12.2019', 'SQL_TIMESTAMP')", text("2019-12-31 00:00:00")},
      // Back to text a date is YYYY-MM-DD, ten characters.
      {"CONVERT(CONVERT('05.03.2019', 'SQL_DATE'), 'SQL_CHAR')", text("2019-03-05")},
      // Blank text, null and the empty date (year 0) are null dates.
      {"CONVERT('', 'SQL_DATE')", null},
      {"CONVERT(NULL, 'SQL_DATE')", null},
      {"CONVERT('01.01.0000', 'SQL_DATE')", null},
  };
  for (const auto& [expression, expected] : cases) EXPECT_EQ(eval(expression), expected) << expression;
}

TEST_F(DateFunctionsTest, ImpossibleDatesAreConversionErrors) {
  // The list mixes days and months that do not exist with texts of the wrong shape. "31.12.19"
  // fails because the format in force here wants a four-digit year, and "31.12.2019 25:00" because
  // of its hour, even though only a date is asked for.
  for (const char* bad : {"31.04.2019", "29.02.2019", "00.01.2019", "01.13.2019", "2019-02-30",
                          "31.12.19", "20191231", "abc", "31.12.2019 25:00"}) {
    const Failure f = failureOf(std::string("SELECT CONVERT('") + bad + "', 'SQL_DATE')");
    EXPECT_EQ(f.code, code::ConversionFailed) << bad;
    // The message must quote the text as it was given, so that the offending value can be found in
    // the data.
    EXPECT_NE(f.message.find(bad), std::string::npos) << f.message;
  }
  // An integer is refused even when its digits would read as a date.
  EXPECT_EQ(failureOf("SELECT DAYOFWEEK(20191231)").code, code::ConversionFailed);
}

TEST_F(DateFunctionsTest, WeekdayIsOneOnSundayAndDayOfYearCountsFromOne) {
  // The day-of-year rows cover the leap rules: 2020 and 2000 have 366 days, but 2100, divisible by
  // 100 and not by 400, has 365.
  const std::pair<const char*, engine::Value> cases[] = {
      {"DAYOFWEEK('03.01.2021')", integer(1)},  // Sunday
      {"DAYOFWEEK('04.01.2021')", integer(2)},  // Monday
      {"DAYOFWEEK('01.01.2021')", integer(6)},  // Friday
      {"DAYOFWEEK('2021-01-09')", integer(7)},  // Saturday
      {"DAYOFWEEK('01.01.0001')", integer(2)},  // Monday of the proleptic calendar
      {"DAYOFYEAR('01.01.2019')", integer(1)},
      {"DAYOFYEAR('31.12.2019')", integer(365)},
      {"DAYOFYEAR('31.12.2020')", integer(366)},
      {"DAYOFYEAR('31.12.2100')", integer(365)},
      {"DAYOFYEAR('31.12.2000')", integer(366)},
      {"YEAR('31.12.2019')", integer(2019)},
      {"MONTH('31.12.2019')", integer(12)},
      {"DAYOFMONTH('31.12.2019')", integer(31)},
      {"DAYOFWEEK(NULL)", null},
      {"DAYOFYEAR('')", null},
  };
  for (const auto& [expression, expected] : cases) EXPECT_EQ(eval(expression), expected) << expression;
}

// The week number of the year dictionary: i = weekday of 1 January renumbered Monday = 1 to
// Sunday = 7, d = day of the year, t = (d + i - 1) / 7 rounded up, minus 1 when i > 4.
TEST_F(DateFunctionsTest, WeekNumbersOfTheYearDictionaryComeOut) {
  auto week = [&](const std::string& date) {
    // DAYOFWEEK counts from Sunday = 1, so the shift maps Sunday to (1 + 5) % 7 + 1 = 7 and Monday
    // to (2 + 5) % 7 + 1 = 1.
    const std::string i = "((DAYOFWEEK('01.01.' || SUBSTRING('" + date + "', 7, 4)) + 5) % 7 + 1)";
    // Dividing by 7.0 and not by 7 keeps the fraction that CEILING needs; SQLite would cut an
    // integer quotient off first.
    return eval("CEILING((DAYOFYEAR('" + date + "') + " + i + " - 1) / 7.0) - IIF(" + i +
                " > 4, 1, 0)");
  };
  // 1 January 2021 is a Friday, so i = 5 and t = 5 / 7 rounded up = 1, less 1 gives week 0. On 4
  // January t = 8 / 7 rounds up to 2, which gives week 1.
  EXPECT_EQ(week("01.01.2021"), integer(0));
  EXPECT_EQ(week("03.01.2021"), integer(0));
  EXPECT_EQ(week("04.01.2021"), integer(1));
  // 2019 begins on a Tuesday, so i = 2 and (365 + 2 - 1) / 7 rounds up to 53, with nothing
  // subtracted.
  EXPECT_EQ(week("31.12.2019"), integer(53));
  EXPECT_EQ(week("01.01.2019"), integer(1));
}

TEST_F(DateFunctionsTest, TimestampArithmetic) {
  // Adding months or years keeps the day where it exists and otherwise takes the month's last day:
  // 31 January plus one month is 28 February. Differences count completed units, so a span one
  // second short of a day is 0 days, and 15.03.2019 to 14.03.2021 is 1 year. Adding hours to a
  // bare date starts at midnight and yields a timestamp.
  const std::pair<const char*, engine::Value> cases[] = {
      {"TIMESTAMPADD('SQL_TSI_DAY', 1, '31.12.2019')", text("2020-01-01")},
      {"TIMESTAMPADD('SQL_TSI_DAY', -1, '01.03.2020')", text("2020-02-29")},
      {"TIMESTAMPADD('SQL_TSI_DAY', 0, '2019-05-05')", text("2019-05-05")},
      {"TIMESTAMPADD('SQL_TSI_WEEK', 2, '2019-12-25')", text("2020-01-08")},
      {"TIMESTAMPADD('SQL_TSI_MONTH', 1, '31.01.2019')", text("2019-02-28")},
      {"TIMESTAMPADD('SQL_TSI_MONTH', -2, '15.01.2012')", text("2011-11-15")},
      {"TIMESTAMPADD('SQL_TSI_YEAR', 1, '29.02.2020')", text("2021-02-28")},
      {"TIMESTAMPADD('sql_tsi_hour', 25, '31.12.2019')", text("2020-01-01 01:00:00")},
      {"TIMESTAMPADD('SQL_TSI_DAY', 1, '01.01.0000')", null},
      {"TIMESTAMPADD('SQL_TSI_DAY', NULL, '01.01.2019')", null},
      {"TIMESTAMPDIFF('SQL_TSI_DAY', '01.01.2019', '31.12.2019')", integer(364)},
      {"TIMESTAMPDIFF('SQL_TSI_DAY', '31.12.2019', '01.01.2019')", integer(-364)},
      {"TIMESTAMPDIFF('SQL_TSI_DAY', '28.02.2020', '01.03.2020')", integer(2)},
      {"TIMESTAMPDIFF('SQL_TSI_DAY', '2019-01-01 12:00:00', '2019-01-02 11:59:59')", integer(0)},
      {"TIMESTAMPDIFF('SQL_TSI_MONTH', '31.01.2019', '28.02.2019')", integer(0)},
      {"TIMESTAMPDIFF('SQL_TSI_MONTH', '15.01.2019', '15.03.2019')", integer(2)},
      {"TIMESTAMPDIFF('SQL_TSI_YEAR', '15.03.2019', '14.03.2021')", integer(1)},
      {"TIMESTAMPDIFF('SQL_TSI_DAY', '01.01.0000', '01.01.2019')", null},
  };
  for (const auto& [expression, expected] : cases) EXPECT_EQ(eval(expression), expected) << expression;
  EXPECT_EQ(failureOf("SELECT TIMESTAMPADD('SQL_TSI_FORTNIGHT', 1, '01.01.2019')").code,
            code::FunctionArgumentInvalid);
  // The day after 31.12.9999 would need a five-digit year, so the addition has to fail and not
  // wrap or return such a text.
  EXPECT_EQ(failureOf("SELECT TIMESTAMPADD('SQL_TSI_DAY', 1, '31.12.9999')").code,
            code::ConversionFailed);
  // A conversion error is not caught on the way: the statement fails with it.
  EXPECT_EQ(failureOf("SELECT TIMESTAMPDIFF('SQL_TSI_DAY', '31.04.2019', '01.05.2019')").code,
            code::ConversionFailed);
}

TEST_F(DateFunctionsTest, TheDateFormatCanChangeWhileTheConnectionRuns) {
  sqlite3_stmt* stmt = nullptr;
  // The statement is prepared once and run under three formats, so a format fixed at preparation
  // time would show up as a wrong result.
  ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT CONVERT(?1, 'SQL_DATE')", -1, &stmt, nullptr), SQLITE_OK);
  auto run = [&](const char* value) {
    // SQLite refuses to bind to a statement that has been stepped and not reset. The return value
    // is ignored because reset repeats the error of a failed previous step.
    sqlite3_reset(stmt);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
    sqlite3_bind_text(stmt, 1, value, -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    return rc == SQLITE_ROW ? std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))
                            : std::string("error ") + std::to_string(sqlite3_extended_errcode(db_));
  };
  EXPECT_EQ(run("12/31/2019"), "error 2201");
  env_.setDateFormat("MM/dd/yyyy");
  EXPECT_EQ(run("12/31/2019"), "2019-12-31");
  EXPECT_EQ(run("2019-12-31"), "2019-12-31");  // ISO is read under every format
  EXPECT_EQ(run("31.12.2019"), "error 2201");
  env_.setDateFormat("dd.MM.yy");
  // Two-digit years are spread over two centuries: 19 becomes 2019 and 51 becomes 1951.
  EXPECT_EQ(run("31.12.19"), "2019-12-31");
  EXPECT_EQ(run("31.12.51"), "1951-12-31");
  sqlite3_finalize(stmt);

  // Refused are an empty format, one without a year, one with a three-letter month field and one
  // with a time part.
  for (const char* bad : {"", "dd.MM", "dd.MMM.yyyy", "dd.MM.yyyy hh:mm"}) {
    try {
      env_.setDateFormat(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), code::FunctionArgumentInvalid);
    }
  }
  EXPECT_EQ(env_.dateFormat().pattern(), "dd.MM.yy");  // a refused format changes nothing
}

TEST_F(DateFunctionsTest, FunctionsThatReadSettingsAreNotDeterministic) {
  exec("CREATE TABLE t (d TEXT)");
  // SQLite rejects an index on any non-deterministic function, so creating this one proves that
  // the four functions are registered as deterministic. A failure here would come from the flags
  // set in registerOne.
  exec("CREATE INDEX pure ON t (UPPER(d), SUBSTRING(d, 1, 4), ROUND(LENGTH(d), 0))");
  // The first two depend on the date format and the third on the dictionary path, both of which
  // can change while the index exists.
  for (const char* expression : {"DAYOFWEEK(d)", "CONVERT(d, 'SQL_DATE')", "DATABASE()"}) {
    const Failure f = failureOf(std::string("CREATE INDEX bad ON t (") + expression + ")");
    EXPECT_NE(f.message.find("non-deterministic"), std::string::npos) << expression << ": " << f.message;
  }
}

}  // namespace
}  // namespace engine::functions
