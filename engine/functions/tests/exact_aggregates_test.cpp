// SUM, TOTAL and AVG in SQL give the exact decimal result of the stored values, with SQLite's
// null and empty-set rules and its integer overflow.
#include <random>

#include "engine/functions/tests/sql_fixture.h"

namespace engine::functions {
namespace {

class ExactAggregatesTest : public SqlFunctionsTest {
 protected:
  void SetUp() override {
    SqlFunctionsTest::SetUp();
    exec("CREATE TABLE m (g TEXT, q)");  // no affinity: integers stay integers
  }
  void rows(const std::string& values) { exec("INSERT INTO m VALUES " + values); }
};

TEST_F(ExactAggregatesTest, SumsAndAveragesAreTheExactDecimals) {
  rows("('a', 0.1), ('a', 0.2), ('a', 0.3), ('b', -0.1), ('b', -0.2), ('c', NULL), "
       "('d', 1), ('d', 2.5), ('d', '0.25')");
  const std::pair<const char*, engine::Value> cases[] = {
      {"SUM(q) FROM m WHERE g = 'a'", 0.6},
      {"SUM(q) - 0.6 FROM m WHERE g = 'a'", 0.0},
      {"AVG(q) FROM m WHERE g = 'a'", 0.2},
      {"TOTAL(q) FROM m WHERE g = 'a'", 0.6},
      {"SUM(q) FROM m WHERE g = 'b'", -0.3},
      {"SUM(q) FROM m WHERE g IN ('a', 'b')", 0.3},
      {"AVG(q) FROM m WHERE g IN ('a', 'b')", 0.06},
      {"SUM(q) FROM m WHERE g = 'd'", 3.75},  // integer, double and numeric text
      {"AVG(q) FROM m WHERE g = 'd'", 1.25},
      // Nulls do not count; no values: SUM and AVG null, TOTAL 0.0.
      {"SUM(q) FROM m WHERE g = 'c'", null},
      {"AVG(q) FROM m WHERE g = 'c'", null},
      {"TOTAL(q) FROM m WHERE g = 'c'", 0.0},
      {"SUM(q) FROM m WHERE g = 'none'", null},
      {"TOTAL(q) FROM m WHERE g = 'none'", 0.0},
      {"COUNT(q) FROM m WHERE g = 'c'", integer(0)},
      // Integers stay integers; a whole sum of decimals crosses as a whole number.
      {"SUM(x) FROM (SELECT 1 AS x UNION ALL SELECT 2)", integer(3)},
      {"SUM(x) FROM (SELECT 1.0 AS x UNION ALL SELECT 2.0)", integer(3)},
      {"SUM(x) FROM (SELECT 0.5 AS x UNION ALL SELECT 0.5)", 1.0},
      {"TOTAL(x) FROM (SELECT 1 AS x UNION ALL SELECT 2)", 3.0},
      {"AVG(x) FROM (SELECT 1 AS x UNION ALL SELECT 2)", 1.5},
      {"AVG(x) FROM (SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 4)", 7.0 / 3.0},
      // A text that is no number counts as 0, as in SQLite.
      {"SUM(x) FROM (SELECT 0.1 AS x UNION ALL SELECT 'abc' UNION ALL SELECT 0.2)", 0.3},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(eval(query), expected) << query;
}

TEST_F(ExactAggregatesTest, GroupsAndWindowsAreExactToo) {
  // Compared as numbers: SQLite's own text of a double would hide 0.30000000000000004.
  rows("('a', 0.1), ('a', 0.2), ('b', 0.7), ('b', 0.1), ('b', 0.2)");
  EXPECT_EQ(eval("group_concat(ok, '') FROM (SELECT SUM(q) = CASE g WHEN 'a' THEN 0.3 ELSE 1 "
                 "END AS ok FROM m GROUP BY g ORDER BY g)"),
            text("11"));
  // A moving frame removes rows again: each frame's sum is still exact.
  exec("CREATE TABLE expected (n INTEGER PRIMARY KEY, s)");
  exec("INSERT INTO expected VALUES (1, 0.1), (2, 0.3), (3, 0.9), (4, 0.8), (5, 0.3)");
  EXPECT_EQ(eval("group_concat(w.s = e.s, '') FROM (SELECT rowid AS n, SUM(q) OVER (ORDER BY "
                 "rowid ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) AS s FROM m) w JOIN "
                 "expected e USING (n)"),
            text("11111"));
}

TEST_F(ExactAggregatesTest, IntegerOverflowAndValuesBeyondDecimals) {
  rows("('i', 9223372036854775807), ('i', 1), ('j', 9223372036854775807), ('j', 1.0), "
       "('x', 1e300), ('x', 1e300), ('y', 1e30), ('y', 0.5), ('z', 9e36), ('z', 9e36), "
       "('z', 9e36), ('z', -0.001)");
  const Failure overflow = failureOf("SELECT SUM(q) FROM m WHERE g = 'i'");
  EXPECT_NE(overflow.code, 0);
  EXPECT_EQ(overflow.message, "integer overflow");
  EXPECT_EQ(eval("TOTAL(q) FROM m WHERE g = 'i'"), engine::Value(9223372036854775808.0));
  // With a double among them a sum beyond 64 bits is no overflow.
  EXPECT_EQ(eval("SUM(q) FROM m WHERE g = 'j'"), engine::Value(9223372036854775808.0));
  // Beyond 38 digits the floating-point sum stands; within them the exact one.
  EXPECT_EQ(eval("SUM(q) FROM m WHERE g = 'x'"), engine::Value(2e300));
  EXPECT_EQ(eval("SUM(q) FROM m WHERE g = 'y'"), engine::Value(1e30 + 0.5));
  // Near 38 digits the sum leaves its fast path and stays exact.
  EXPECT_EQ(eval("SUM(q) FROM m WHERE g = 'z'"), engine::Value(2.7e37));
}

// A million three-decimal values, as a year's quantities, against the sum of their whole
// thousandths; the order of the rows does not change it.
TEST_F(ExactAggregatesTest, AMillionValuesSumExactlyInAnyOrder) {
  std::mt19937_64 random(20261218);
  std::uniform_int_distribution<std::int64_t> thousandths(-5'000'000, 50'000'000);
  std::int64_t expected = 0;
  exec("BEGIN");
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_, "INSERT INTO m VALUES ('r', ?)", -1, &insert, nullptr),
            SQLITE_OK);
  constexpr int kRows = 1'000'000;
  for (int i = 0; i < kRows; ++i) {
    const std::int64_t n = thousandths(random);
    expected += n;
    sqlite3_bind_double(insert, 1, static_cast<double>(n) / 1000.0);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec("COMMIT");
  // Both are exact doubles (below 2^53), so one division is the nearest double.
  const double sum = static_cast<double>(expected) / 1000.0;
  const double average = static_cast<double>(expected) / (1000.0 * kRows);
  EXPECT_EQ(eval("SUM(q) FROM m"), engine::Value(sum));
  EXPECT_EQ(eval("TOTAL(q) FROM m"), engine::Value(sum));
  EXPECT_EQ(eval("AVG(q) FROM m"), engine::Value(average));
  EXPECT_EQ(eval("SUM(q) FROM (SELECT q FROM m ORDER BY q DESC)"), engine::Value(sum));
  EXPECT_EQ(eval("SUM(q) FROM (SELECT q FROM m ORDER BY abs(q) % 7, q)"), engine::Value(sum));
}

}  // namespace
}  // namespace engine::functions
