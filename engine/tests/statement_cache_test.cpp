// The statements a connection keeps for reuse stay within a bound, the least recently used
// leaving first.
#include <gtest/gtest.h>

#include <string>

#include "engine/connection/statement_cache.h"
#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr));
  return stmt;
}

TEST(StatementCache, LeastRecentlyUsedLeavesAndRunningStatementsStay) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
  {
    StatementCache cache(3);
    for (const char* sql : {"SELECT 1", "SELECT 2", "SELECT 3"}) cache.add(sql, prepare(db, sql));
    ASSERT_NE(nullptr, cache.find("SELECT 1"));  // used: now the most recent
    cache.add("SELECT 4", prepare(db, "SELECT 4"));
    EXPECT_EQ(3u, cache.size());
    EXPECT_EQ(nullptr, cache.find("SELECT 2"));
    for (const char* kept : {"SELECT 1", "SELECT 3", "SELECT 4"})
      EXPECT_NE(nullptr, cache.find(kept)) << kept;

    // A statement in the middle of its rows is not finalized under its runner.
    sqlite3_stmt* running = cache.find("SELECT 1");
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(running));
    cache.find("SELECT 3");
    cache.find("SELECT 4");
    cache.add("SELECT 5", prepare(db, "SELECT 5"));
    EXPECT_EQ(running, cache.find("SELECT 1"));
    EXPECT_EQ(nullptr, cache.find("SELECT 3"));
    sqlite3_reset(running);
  }
  EXPECT_EQ(SQLITE_OK, sqlite3_close(db));  // every statement was finalized
}

class StatementCacheOfAConnection : public testing::EngineTest {};

TEST_F(StatementCacheOfAConnection, ThousandsOfDistinctStatementsStayWithinTheBound) {
  auto c = testing::createDictionary(dir.path() / "bvico.add", "9062");
  testing::run(*c, "CREATE TABLE cis_kat ( Kat Char(5) ) IN DATABASE;");
  for (int i = 0; i < 5000; ++i)
    testing::run(*c, "SELECT count(*) FROM cis_kat WHERE Kat = '" + std::to_string(i) + "'");
  EXPECT_LE(c->cachedStatements(), StatementCache::kDefaultCapacity);
  EXPECT_GT(c->cachedStatements(), 0u);
}

}  // namespace
}  // namespace engine
