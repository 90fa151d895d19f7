// Indexes checked against their records after a rebuild, and SQL refused on a table whose
// indexes were built under another collator version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/connection/connection.h"
#include "engine/store/collation.h"
#include "engine/store/dictionary.h"
#include "engine/store/index_check.h"
#include "engine/store/sqlite.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;

int reversedBytes(void*, int na, const void* a, int nb, const void* b) {
  const int n = std::min(na, nb);
  const int c = std::memcmp(a, b, static_cast<std::size_t>(n));
  return c != 0 ? -c : nb - na;
}

TableDef cards() {
  TableDef t;
  t.name = "cards";
  t.fields = {{"Naz", FieldType::Char, 20, 0, true, {}}, {"Poc", FieldType::Integer, 0, 0, true, {}}};
  t.indexes = {{"NAZ", "Naz", 2}, {"POC_NAZ", "Poc;Naz", 2}};
  return t;
}

class IndexCheckTest : public testing::EngineTest {
 protected:
  sqlite3* db = nullptr;
  void open() {
    ASSERT_EQ(SQLITE_OK, sqlite3_open((dir.path() / "check.db").string().c_str(), &db));
  }
  void TearDown() override {
    sqlite3_close(db);
    EngineTest::TearDown();
  }
  void create() {
    store::exec(db,
                "CREATE TABLE cards (Naz TEXT COLLATE brv_char, Poc INTEGER);"
                "CREATE INDEX \"cards$NAZ\" ON cards (Naz);"
                "CREATE INDEX \"cards$POC_NAZ\" ON cards (Poc, Naz);"
                "INSERT INTO cards VALUES ('Čaj', 1), ('Cibuľa', 2), ('Chlieb', 2), ('Džem', 3),"
                " ('Zemiaky', 4), (NULL, 5), ('chlieb', 2);");
  }
};

TEST_F(IndexCheckTest, IndexesBuiltByTheCurrentCollationPass) {
  open();
  registerCollations(db);
  create();
  EXPECT_NO_THROW(store::checkIndexesAgainstRecords(db, cards()));
}

TEST_F(IndexCheckTest, IndexInAnotherOrderIsFound) {
  open();
  ASSERT_EQ(SQLITE_OK, sqlite3_create_collation(db, kCharCollation, SQLITE_UTF8, nullptr,
                                                reversedBytes));
  create();
  sqlite3_close(db);
  open();
  registerCollations(db);  // the comparison in effect now differs from the one that built it
  std::string message;
  EXPECT_EQ(code::IndexMustBeRebuilt,
            errorCode([&] { store::checkIndexesAgainstRecords(db, cards()); }, &message));
  EXPECT_NE(std::string::npos, message.find("index NAZ is out of order")) << message;
  store::exec(db, "REINDEX");
  EXPECT_NO_THROW(store::checkIndexesAgainstRecords(db, cards()));
}

// Index NAZ built by `build`, then declared as the plain index on Naz that the table's
// definition names: what the check then finds.
TEST_F(IndexCheckTest, IndexThatDisagreesWithTheRecordsIsFound) {
  struct Case {
    const char* name;
    const char* build;
    const char* found;
  };
  const Case cases[] = {
      {"an entry missing",  // the partial index leaves out 'Džem'
       "CREATE TABLE cards (Naz TEXT COLLATE brv_char, Poc INTEGER);"
       "INSERT INTO cards VALUES ('Čaj', 1), ('Cibuľa', 2), ('Džem', 3);"
       "CREATE INDEX \"cards$NAZ\" ON cards (Naz) WHERE Poc <> 3;",
       "index NAZ holds 2 entries for 3 records"},
      {"another key in the entry",  // one entry, trivially in order, but of another field
       "CREATE TABLE cards (Naz TEXT COLLATE brv_char, Poc INTEGER, Old TEXT COLLATE brv_char);"
       "INSERT INTO cards VALUES ('Čaj', 1, 'Kakao');"
       "CREATE INDEX \"cards$NAZ\" ON cards (Old);",
       "index NAZ does not hold the keys of the records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / "check.db");
    open();
    registerCollations(db);
    store::exec(db, std::string(c.build) +
                        "CREATE INDEX \"cards$POC_NAZ\" ON cards (Poc, Naz);"
                        "PRAGMA writable_schema = ON;"
                        "UPDATE sqlite_schema SET sql = 'CREATE INDEX \"cards$NAZ\" ON cards (Naz)'"
                        " WHERE name = 'cards$NAZ';");
    sqlite3_close(db);
    open();
    registerCollations(db);
    std::string message;
    EXPECT_EQ(code::IndexMustBeRebuilt,
              errorCode([&] { store::checkIndexesAgainstRecords(db, cards()); }, &message));
    EXPECT_NE(std::string::npos, message.find(c.found)) << message;
    sqlite3_close(db);
    db = nullptr;
  }
}

TEST_F(IndexCheckTest, SqlRefusesATableOfAnotherCollatorVersionUntilItIsReindexed) {
  const auto file = dir.path() / "bvicorok.add";
  setCollationVersionOverride("test-1");
  store::Dictionary::create(file, "Heslo-9062", false);
  {
    auto d = store::Dictionary::open(file, "AdsSys", "Heslo-9062");
    TableDef t = cards();
    d->createTable(t);
    store::exec(d->db(), "INSERT INTO cards (Naz, Poc) VALUES ('a', 1)");
  }
  setCollationVersionOverride("test-2");
  auto c = Connection::toDictionary(file, "AdsSys", "Heslo-9062");
  std::string message;
  EXPECT_EQ(code::IndexCollationMismatch,
            errorCode([&] { c->runScript("SELECT count(*) FROM cards;", {}, nullptr); }, &message));
  EXPECT_NE(std::string::npos, message.find("test-1")) << message;
  EXPECT_EQ(code::IndexCollationMismatch, errorCode([&] {
              c->runScript("UPDATE cards SET Poc = 2;", {}, nullptr);
            }));
  {
    auto d = store::Dictionary::open(file, "AdsSys", "Heslo-9062");
    d->openTable("cards", OpenMode::Exclusive, CollationMismatch::Reindex);
  }
  EXPECT_NO_THROW(c->runScript("SELECT count(*) FROM cards;", {}, nullptr));
  setCollationVersionOverride("");
}

}  // namespace
}  // namespace engine
