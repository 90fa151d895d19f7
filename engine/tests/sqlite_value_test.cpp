// The conversion between SQLite's values and the engine's Value, both ways: as a statement's
// parameter and column, and as a function's argument and result.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/sqlite_value.h"

namespace engine {
namespace {

using namespace std::string_literals;

struct Db {
  sqlite3* db = nullptr;
  Db() {
    EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
    // The identity through a function: argument in, result out.
    sqlite3_create_function_v2(
        db, "same", 1, SQLITE_UTF8, nullptr,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
          sqlite::setResult(ctx, sqlite::valueOf(argv[0]));
        },
        nullptr, nullptr, nullptr);
  }
  ~Db() { sqlite3_close(db); }

  // SELECT `sql` with `v` bound to ?1: the one column read back.
  Value selectOne(const char* sql, const Value& v) {
    sqlite3_stmt* raw = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql, -1, &raw, nullptr));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> s(raw, sqlite3_finalize);
    EXPECT_EQ(SQLITE_OK, sqlite::bindValue(raw, 1, v));
    EXPECT_EQ(SQLITE_ROW, sqlite3_step(raw));
    return sqlite::columnValue(raw, 0);
  }
};

TEST(SqliteValue, EveryKindCrossesBothWaysUnchanged) {
  Db db;
  const Value cases[] = {Value{},
                         Value{std::int64_t{0}},
                         Value{std::int64_t{-9007199254740993}},
                         Value{2.5},
                         Value{""s},
                         Value{"Školská jedáleň"s},
                         Value{"a\0b"s}};  // a NUL inside is kept with the length
  for (const Value& v : cases) {
    SCOPED_TRACE(v.index());
    EXPECT_EQ(v, db.selectOne("SELECT ?1", v));
    EXPECT_EQ(v, db.selectOne("SELECT same(?1)", v));
  }
}

TEST(SqliteValue, BlobsAndNumbersAsTextComeAsTheirBytes) {
  Db db;
  EXPECT_EQ(Value{"A\0B"s}, db.selectOne("SELECT same(X'410042') WHERE ?1 IS NULL", Value{}));
  // A number read as text is converted first, and its length is that of the text.
  sqlite3_stmt* raw = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db.db, "SELECT 12.5, NULL", -1, &raw, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(raw));
  EXPECT_EQ("12.5", sqlite::columnTextOf(raw, 0));
  EXPECT_TRUE(sqlite::columnTextOf(raw, 1).empty());
  sqlite3_finalize(raw);
}

}  // namespace
}  // namespace engine
