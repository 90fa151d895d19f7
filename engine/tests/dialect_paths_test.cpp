// The dialect's forms give one result wherever they run: in SQL run by SQLite and in the
// procedural runtime, which computes conditions and assignments itself. Also the codes a
// failing function raises through SQL, and a script block that does not parse.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/base/error.h"
#include "engine/functions/decimal.h"
#include "engine/script/script_error.h"
#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;

class ValueSink : public script::RowSink {
 public:
  void columns(const std::vector<std::string>&) override {}
  void row(const std::vector<Value>& values) override { value = values.at(0); }
  Value value;
};

// Numbers compare by value (1.5 and 1.50 are one number), texts as texts, null as null.
bool sameValue(const Value& a, const Value& b) {
  auto number = [](const Value& v) -> std::optional<Decimal> {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return Decimal(*i);
    if (const auto* d = std::get_if<double>(&v)) return Decimal::fromDouble(*d);
    if (const auto* s = std::get_if<std::string>(&v)) return Decimal::parse(*s);
    return std::nullopt;
  };
  if (isNull(a) || isNull(b)) return isNull(a) && isNull(b);
  const auto x = number(a), y = number(b);
  if (x && y) return *x == *y;
  return a == b;
}

std::string shown(const Value& v) {
  if (isNull(v)) return "NULL";
  if (const auto* s = std::get_if<std::string>(&v)) return "'" + *s + "'";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  return Decimal::fromDouble(std::get<double>(v)).toText();
}

class DialectPathsTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    c = testing::createDictionary(dir.path() / "bvico.add", "9062");
  }

  struct Outcome {
    Value value;
    int code = 0;
  };
  Outcome run(const std::string& script) {
    ValueSink sink;
    Outcome o;
    o.code = errorCode([&] { c->runScript(script, {}, &sink); });
    o.value = sink.value;
    return o;
  }
  // The expression as a column of a query that SQLite runs.
  Outcome inSql(const std::string& expression) { return run("SELECT " + expression + ";"); }
  // The expression computed by the runtime, its value handed out through a variable of no
  // fixed length.
  Outcome inRuntime(const std::string& expression) {
    return run("DECLARE @r String; @r = " + expression + "; SELECT @r;");
  }

  std::unique_ptr<Connection> c;
};

TEST_F(DialectPathsTest, EveryFormGivesTheSameResultOrCodeOnBothPaths) {
  struct Case {
    const char* expression;
    Value expected;
    int code;
  };
  const Value null;
  const Case cases[] = {
      // Conversions: whole numbers cut towards zero, blank text null, exact decimals.
      {"CAST(3.9 AS Integer)", std::int64_t{3}, 0},
      {"CAST(-3.9 AS Integer)", std::int64_t{-3}, 0},
      {"CONVERT(3.9, SQL_INTEGER)", std::int64_t{3}, 0},
      {"CONVERT('  ', SQL_INTEGER)", null, 0},
      {"CAST('' AS Numeric(10, 2))", null, 0},
      {"CONVERT('1.50', SQL_NUMERIC)", std::string("1.5"), 0},
      {"CAST(2.345 AS Numeric(10, 2))", std::string("2.35"), 0},
      {"CAST('abcdef' AS Char(3))", std::string("abc"), 0},
      {"CONVERT(12.5, SQL_CHAR)", std::string("12.5"), 0},
      {"CONVERT('T', SQL_BIT)", std::int64_t{1}, 0},
      {"CONVERT('31.12.2019', SQL_DATE)", std::string("2019-12-31"), 0},
      {"CONVERT('x', SQL_INTEGER)", null, code::ConversionFailed},
      {"CONVERT(5000000000, SQL_INTEGER)", null, code::NumericOverflow},
      {"CONVERT('31.04.2019', SQL_DATE)", null, code::ConversionFailed},
      // The functions' own codes.
      {"ROUND('abc')", null, code::ConversionFailed},
      {"ROUND('abc', 2)", null, code::ConversionFailed},
      {"MOD(1, 0)", null, code::DivisionByZero},
      {"SUBSTRING('abc', 1, -1)", null, code::FunctionArgumentInvalid},
      {"TIMESTAMPADD(SQL_TSI_FORTNIGHT, 1, '2019-01-01')", null, code::FunctionArgumentInvalid},
      // The documented spellings.
      {"POSITION('b' IN 'abc')", std::int64_t{2}, 0},
      {"POSITION('b', 'abc')", std::int64_t{2}, 0},
      {"POSITION('x' IN 'ab' || 'cx')", std::int64_t{4}, 0},
      {"TIMESTAMPADD(DAY, 1, '2019-01-31')", std::string("2019-02-01"), 0},
      {"TIMESTAMPADD(SQL_TSI_DAY, 1, '2019-01-31')", std::string("2019-02-01"), 0},
      {"TIMESTAMPADD(MONTH, 1, '2019-01-31')", std::string("2019-02-28"), 0},
      {"TIMESTAMPDIFF(MONTH, '2019-01-31', '2019-02-28')", std::int64_t{0}, 0},
      {"LEFT('abc', 2)", std::string("ab"), 0},
      {"ROUND(2.675, 2)", std::string("2.68"), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expression);
    for (const auto& [path, outcome] :
         {std::pair{"SQL", inSql(k.expression)}, std::pair{"runtime", inRuntime(k.expression)}}) {
      EXPECT_EQ(k.code, outcome.code) << path;
      if (k.code == 0) {
        EXPECT_TRUE(sameValue(k.expected, outcome.value))
            << path << ": " << shown(outcome.value) << ", expected " << shown(k.expected);
      }
    }
  }
}

TEST_F(DialectPathsTest, AFunctionsCodeReachesTheCallerFromInsideADataChange) {
  testing::run(*c, "CREATE TABLE t (x Char(10), n Numeric(10, 2)) IN DATABASE;"
                   "INSERT INTO t VALUES ('abc', 1);");
  std::string message;
  EXPECT_EQ(code::ConversionFailed,
            errorCode([&] { testing::run(*c, "UPDATE t SET n = ROUND(x, 1);"); }, &message));
  EXPECT_NE(std::string::npos, message.find("ROUND")) << message;
  EXPECT_EQ(testing::query(*c, "SELECT n = 1 FROM t"), (testing::TextRows{{"1"}}));
}

TEST_F(DialectPathsTest, DocumentedCodesAreRaised) {
  EXPECT_EQ(code::UnknownProcedure,
            errorCode([&] { testing::run(*c, "EXECUTE PROCEDURE sp_NoSuchThing(1);"); }));
}

}  // namespace
}  // namespace engine
