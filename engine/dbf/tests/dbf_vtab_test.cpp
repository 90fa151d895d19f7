/*
 * Tests that a directory of .dbf files can be queried as SQL tables through SQLite. Each test
 * opens an in-memory database, registers a directory with registerFreeTables() and compares query
 * results as strings. Problems can show up at two points, and both are covered: in the list that
 * registration returns, and as the error of a later query.
 */
#include "engine/dbf/dbf_vtab.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/dbf/tests/fixture_support.h"
#include "platform/filelock.h"

namespace {

class Sql {
 public:
  Sql() { sqlite3_open(":memory:", &db_); }
  ~Sql() { sqlite3_close(db_); }
  sqlite3* db() { return db_; }

  // The rows of a query, columns joined by '|', NULL shown as "null".
  std::vector<std::string> rows(const std::string& sql, std::string* error = nullptr) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    // If preparing fails, the loop is skipped and the statement stays null, which
    // sqlite3_finalize() accepts.
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      if ((rc = sqlite3_step(st)) != SQLITE_ROW) break;
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) row += "|";
        // SQLite returns a null pointer for NULL, and the text it returns lasts only until the
        // next step, so it is copied into the row.
        const auto* t = sqlite3_column_text(st, i);
        row += t ? reinterpret_cast<const char*>(t) : "null";
      }
      out.push_back(row);
    }
    // The message is read before finalizing, while it still belongs to the failed call. Rows
    // collected before the error are returned as well.
    if (rc != SQLITE_DONE && error) *error = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(FreeTablesInSql, EveryTableOfTheDirectoryIsQueryable) {
  Sql sql;
  const auto problems = engine::dbf::registerFreeTables(
      sql.db(), dbf_test::fixtures() / "EXPORT", platform::CodePage::Cp852);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(sql.rows("SELECT count(*) FROM k118cale"), std::vector<std::string>{"8"});
  EXPECT_EQ(sql.rows("SELECT count(*) FROM K118VYPO"), std::vector<std::string>{"54"});
  EXPECT_EQ(sql.rows("SELECT OdoNaz FROM k118codo WHERE rowid = 1"),
            std::vector<std::string>{"Kuchyňa"});
  // Deleted record 20 is left out; numbers and text decoded.
  EXPECT_EQ(sql.rows("SELECT rowid, dCis, kCis, Cen, Poc FROM k118vypo WHERE rowid IN (19, 20, 21)"),
            (std::vector<std::string>{"19|0002|00301|0.79|1.458", "21|0003|00206|2.3999|4.422"}));
  EXPECT_EQ(sql.rows("SELECT count(*) FROM k118vypo WHERE rowid = 20"), std::vector<std::string>{"0"});
  // The count above is 54 although record 55 exists: rowid is the record number, and a deleted
  // record leaves a gap in it.
  EXPECT_EQ(sql.rows("SELECT kCis FROM k118vypo WHERE rowid = 55"), std::vector<std::string>{"00301"});
  EXPECT_EQ(sql.rows("SELECT count(*) FROM k118vypo WHERE rowid = 56 OR rowid = 0"),
            std::vector<std::string>{"0"});
  // A blank text field reads as an empty string, not as NULL.
  EXPECT_EQ(sql.rows("SELECT Ale IS NULL, length(Ale) FROM k118cale WHERE rCis = '03.001'"),
            std::vector<std::string>{"0|0"});
  EXPECT_EQ(sql.rows("SELECT Roz FROM k119crok"), std::vector<std::string>{"1234567.12345678"});
  const auto memo = sql.rows("SELECT Ini FROM k119crok");
  // Stops the test here unless there is exactly one row, since memo[0] is read next.
  ASSERT_EQ(memo.size(), 1u);
  EXPECT_NE(memo[0].find("Čierna; \r\nďalšie"), std::string::npos);
  EXPECT_EQ(sql.rows("SELECT count(*) FROM k119noev"), std::vector<std::string>{"0"});
}

TEST(FreeTablesInSql, DamagedTablesAndExclusiveHoldersAreReportedNotHidden) {
  platform::testing::TempDir dir;
  dbf_test::copyFixtures(dbf_test::fixtures() / "EXPORT", dir.path(),
                         {"k118cale.dbf", "k118codo.dbf"});
  // The temporary stream closes at the end of this statement, so the file is complete before
  // registration looks at it.
  std::ofstream(dir.path() / "broken.dbf", std::ios::binary) << "not a table";
  Sql sql;
  const auto problems =
      engine::dbf::registerFreeTables(sql.db(), dir.path(), platform::CodePage::Cp852);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("broken.dbf"), std::string::npos) << problems[0];
  EXPECT_EQ(sql.rows("SELECT count(*) FROM k118codo"), std::vector<std::string>{"4"});

  std::error_code ec;
  // The lock is taken after registration succeeded and held until the test ends, so it is the
  // query that has to report it.
  auto held = platform::FileLock::tryAcquire(dir.path() / "k118cale.dbf",
                                             platform::LockMode::Exclusive, ec);
  ASSERT_TRUE(held.has_value());
  std::string error;
  sql.rows("SELECT * FROM k118cale", &error);
  EXPECT_NE(error.find("open exclusively"), std::string::npos) << error;
}

}  // namespace
