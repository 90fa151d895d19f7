/*
 * Checks conversions, the null-handling and system functions, and the direct call interface. The
 * fixture-based tests evaluate SQL on a connection, so they cover registration and error transfer
 * as well; the later tests use call(), toValue and fromValue without SQLite, which is the only way
 * to see decimals before they turn into integers or doubles. Expected values are compared with
 * their type, so integer(12) and 12.0 are different results.
 */
#include "engine/base/error.h"
#include "engine/functions/library.h"
#include "engine/functions/tests/sql_fixture.h"

namespace engine::functions {
namespace {

class ConversionTest : public SqlFunctionsTest {};

TEST_F(ConversionTest, TheTextFormOfNumbersIsPlain) {
  // The literal 12.0 reaches the function as a double, whose shortest form is "12", while
  // 0.0000001 must not appear with an exponent. Blanks around ordinary text are kept.
  const std::pair<const char*, engine::Value> cases[] = {
      {"CONVERT(1.2345, 'SQL_CHAR')", text("1.2345")},
      {"CONVERT(-0.5, 'SQL_CHAR')", text("-0.5")},
      {"CONVERT(12, 'SQL_VARCHAR')", text("12")},
      {"CONVERT(12.0, 'SQL_CHAR')", text("12")},
      {"CONVERT(0.0000001, 'SQL_CHAR')", text("0.0000001")},
      {"CONVERT(123456789012.5, 'char')", text("123456789012.5")},
      {"CONVERT(' abc ', 'SQL_CHAR')", text(" abc ")},
  };
  for (const auto& [expression, expected] : cases) EXPECT_EQ(eval(expression), expected) << expression;
}

TEST_F(ConversionTest, NumbersFromTextAndRangeChecks) {
  // Text is trimmed and cut off towards zero: ' 12.7 ' gives 12 and -12.7 gives -12. Blank text
  // counts as null, not as a failed conversion.
  const std::pair<const char*, engine::Value> cases[] = {
      {"CONVERT('2019', 'SQL_INTEGER')", integer(2019)},
      {"CONVERT(' 12.7 ', 'SQL_INTEGER')", integer(12)},
      {"CONVERT(-12.7, 'SQL_INTEGER')", integer(-12)},
      {"CONVERT('  ', 'SQL_INTEGER')", null},
      {"CONVERT('0.07', 'SQL_NUMERIC')", 0.07},
      {"CONVERT('1e2', 'SQL_DOUBLE')", 100.0},
      {"CONVERT('T', 'SQL_BIT')", integer(1)},
      {"CONVERT(0, 'LOGICAL')", integer(0)},
  };
  for (const auto& [expression, expected] : cases) EXPECT_EQ(eval(expression), expected) << expression;

  // The limits are those of the SQL type, not of the 64-bit integer that carries the value:
  // 3000000000 lies above 2147483647 and 40000 above 32767. Text that is no number, an unsupported
  // type and a null type have to stay distinguishable by their codes.
  const std::pair<const char*, int> failures[] = {
      {"SELECT CONVERT('12x', 'SQL_INTEGER')", code::ConversionFailed},
      {"SELECT CONVERT('3000000000', 'SQL_INTEGER')", code::NumericOverflow},
      {"SELECT CONVERT(40000, 'SQL_SMALLINT')", code::NumericOverflow},
      {"SELECT CONVERT('maybe', 'SQL_BIT')", code::ConversionFailed},
      {"SELECT CONVERT(1, 'SQL_GUID')", code::FunctionArgumentInvalid},
      {"SELECT CONVERT(1, NULL)", code::FunctionArgumentInvalid},
  };
  for (const auto& [sql, expected] : failures) EXPECT_EQ(failureOf(sql).code, expected) << sql;
}

TEST_F(ConversionTest, TheFailingFunctionIsNamedInTheMessage) {
  const Failure f = failureOf("SELECT CONVERT('31.04.2019', 'SQL_DATE')");
  EXPECT_EQ(f.code, code::ConversionFailed);
  EXPECT_EQ(f.message, "CONVERT: '31.04.2019' is not a valid date");
  // A failure inside a data change undoes the change.
  exec("CREATE TABLE t (d TEXT)");
  // The first row is valid and comes before the failing one, so a count of 0 afterwards shows that
  // the whole statement was undone, not just the second row.
  EXPECT_EQ(failureOf("INSERT INTO t VALUES ('2019-01-01'), (CONVERT('31.04.2019', 'SQL_DATE'))").code,
            code::ConversionFailed);
  EXPECT_EQ(eval("(SELECT COUNT(*) FROM t)"), integer(0));
}

class SystemFunctionsTest : public SqlFunctionsTest {};

TEST_F(SystemFunctionsTest, DatabaseReportsTheCurrentDictionary) {
  EXPECT_EQ(eval("DATABASE()"), null);
  std::string path = "/data/BRVN-D10/12345678/ROK-2018/bvicorok.add";
  // The lambda captures the path by reference, so the assignment further down changes what
  // DATABASE() reports without another call to setDictionaryPath.
  env_.setDictionaryPath([&] { return path; });
  EXPECT_EQ(eval("DATABASE()"), text("/data/BRVN-D10/12345678/ROK-2018/bvicorok.add"));
  // The year of a year dictionary, taken from its path as the dictionary's own function does.
  const char* yearOfPath =
      "SUBSTRING(UPPER(DATABASE()), POSITION('ROK-', UPPER(DATABASE())) + 4, 4)";
  // 'ROK-' starts at position 25 of the path, so the four characters from position 29 are 2018.
  EXPECT_EQ(eval(yearOfPath), text("2018"));
  path = "/data/BRVN-D10/12345678/rok-2019/bvicorok.add";  // asked anew on every call
  // This path has "rok-" in lower case; UPPER on both uses of DATABASE() is what still finds it.
  EXPECT_EQ(eval(yearOfPath), text("2019"));
}

TEST_F(SystemFunctionsTest, NullHandling) {
  // NULLIF compares by value across number kinds, so 1 equals 1.0. When the first argument is null
  // the result is null whatever the second one is.
  const std::pair<const char*, engine::Value> cases[] = {
      {"__isnull(NULL, 'x')", text("x")},
      {"__isnull('a', 'x')", text("a")},
      {"NULLIF('a ', 'a')", null},  // trailing blanks carry no meaning
      {"NULLIF(1, 1.0)", null},
      {"NULLIF('a', 'b')", text("a")},
      {"NULLIF(NULL, 1)", null},
      {"IFNULL(NULL, 0)", integer(0)},
      {"COALESCE(NULL, NULL, 3)", integer(3)},
  };
  for (const auto& [expression, expected] : cases) EXPECT_EQ(eval(expression), expected) << expression;
}

// The procedural runtime calls the same functions directly, decimals included.
TEST(CallApiTest, CallsByNameWithTheRuntimesValues) {
  FunctionEnvironment env;
  // Names are looked up without regard to case: "round" and "Left" below reach the same functions
  // as their upper-case forms.
  auto run = [&](const char* name, std::vector<ScalarValue> args) { return call(name, args, env); };
  // 0.125 is a tie at two places and goes away from zero to 0.13. The result must stay a Decimal,
  // since std::get throws for any other alternative.
  EXPECT_EQ(std::get<Decimal>(run("round", {Decimal::fromText("0.125"), std::int64_t{2}})),
            Decimal::fromText("0.13"));
  // A decimal keeps its scale in its text: a Numeric(10,5) price reads "12.50000".
  EXPECT_EQ(std::get<std::string>(run("CONVERT", {Decimal::fromText("12.50000"), std::string("SQL_CHAR")})),
            "12.50000");
  EXPECT_EQ(std::get<std::string>(run("Left", {std::string("abc"), std::int64_t{2}})), "ab");
  EXPECT_EQ(std::get<std::string>(run("TRIM", {std::string("xxaxx"), std::string("x")})), "a");
  EXPECT_EQ(std::get<std::string>(run("RTRIM", {std::string("a  ")})), "a");
  EXPECT_EQ(std::get<std::int64_t>(run("IIF", {std::string("1"), std::int64_t{1}, std::int64_t{2}})), 1);
  EXPECT_TRUE(isNull(run("IFNULL", {ScalarValue{}, ScalarValue{}})));
  try {
    run("NOSUCH", {});
    // Without this line a call that wrongly succeeds would let the test pass, because the check on
    // the code sits in the catch block.
    ADD_FAILURE() << "an unknown function ran";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), code::UnknownFunction);
  }
  try {
    run("ROUND", {});
    ADD_FAILURE() << "ROUND ran without arguments";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), code::FunctionArgumentCount);
    // The error carries the function name separately from the message.
    EXPECT_EQ(e.object(), "ROUND");
  }
  // The name used for SQLite leads to the same entry as the dialect's name, which inDialectWords
  // relies on.
  EXPECT_NE(findScalarFunction("__left"), nullptr);
  EXPECT_EQ(findScalarFunction("__left")->name, "LEFT");
}

TEST(ValueCrossingTest, DecimalsCrossIntoStorageAsIntegersOrDoubles) {
  // Scale decides the storage type, not the value: "12" crosses as an integer, whereas "12.00"
  // crosses as a double although it is just as whole.
  EXPECT_EQ(toValue(Decimal::fromText("12")), engine::Value(std::int64_t{12}));
  EXPECT_EQ(toValue(Decimal::fromText("0.07")), engine::Value(0.07));
  EXPECT_EQ(toValue(Decimal::fromText("12.00")), engine::Value(12.0));
  EXPECT_EQ(fromValue(engine::Value(std::string("a"))), ScalarValue(std::string("a")));
}

}  // namespace
}  // namespace engine::functions
