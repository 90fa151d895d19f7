// Indexes checked against their records after a rebuild, and SQL refused on a table whose
// indexes were built under another collator version.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/connection/connection.h"
#include "engine/store/collation.h"
#include "engine/store/dictionary.h"
#include "engine/store/index_check.h"
#include "engine/store/sqlite.h"
#include "engine/store/worker_threads.h"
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

// The check on the calling thread alone, and split between it and two helpers however small
// the table: each must find the same faults with the same messages.
struct CheckPath {
  const char* name;
  store::IndexCheckThreads threads;
  unsigned readers;  // the threads that read the table
};
const CheckPath kPaths[] = {{"sequential", {1, 0, {}}, 1}, {"parallel", {1, 2, {}}, 3}};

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
                " ('Zemiaky', 4), (NULL, 5), ('chlieb', 2);"
                // Row numbers far apart and of both signs: the parallel check splits by them.
                "INSERT INTO cards (rowid, Naz, Poc) VALUES (-7, 'Mak', 6),"
                " (9223372036854775807, 'Ryža', 7), (4611686018427387904, 'Ryža', 1);");
  }
  // Both ways of checking refuse the table `def` with 5174 and a message holding `found`.
  void expectFoundOnEveryPath(const TableDef& def, const std::string& found) {
    for (const CheckPath& path : kPaths) {
      SCOPED_TRACE(path.name);
      std::string message;
      EXPECT_EQ(code::IndexMustBeRebuilt, errorCode([&] {
                  store::checkIndexesAgainstRecords(db, def, path.threads);
                }, &message));
      EXPECT_NE(std::string::npos, message.find(found)) << message;
    }
  }
};

TEST_F(IndexCheckTest, IndexesBuiltByTheCurrentCollationPass) {
  open();
  registerCollations(db);
  create();
  for (const CheckPath& path : kPaths) {
    SCOPED_TRACE(path.name);
    unsigned readers = 0;
    EXPECT_NO_THROW(readers = store::checkIndexesAgainstRecords(db, cards(), path.threads));
    EXPECT_EQ(path.readers, readers);
  }
}

// Another connection does not see the transaction's rows: inside a transaction the check
// reads on the caller's connection alone, and finds the rows it added.
TEST_F(IndexCheckTest, InsideATransactionTheCallingThreadChecksAlone) {
  open();
  registerCollations(db);
  create();
  store::exec(db, "BEGIN; INSERT INTO cards VALUES ('Ovos', 8), ('Med', 9);");
  unsigned readers = 0;
  EXPECT_NO_THROW(readers = store::checkIndexesAgainstRecords(db, cards(), kPaths[1].threads));
  EXPECT_EQ(1u, readers);
  store::exec(db, "ROLLBACK");
}

// A writer that commits a row while the check runs: on either path no part sees the row, so
// the records and the walks agree and the check passes. The writer waits for the check's
// read to end; without one read for all parts, its row would be in the walks and not in the
// record scan before them.
TEST_F(IndexCheckTest, AWriterCommittingDuringTheCheckReachesNoPart) {
  open();
  registerCollations(db);
  create();
  for (const CheckPath& path : kPaths) {
    SCOPED_TRACE(path.name);
    sqlite3* writer = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((dir.path() / "check.db").string().c_str(), &writer));
    registerCollations(writer);
    enum State { NotYet, Waiting, Committed };
    std::atomic<int> state{NotYet};
    // The writer's lock waits say that it stands before the check's read; it waits on.
    sqlite3_busy_handler(
        writer,
        [](void* s, int) {
          static_cast<std::atomic<int>*>(s)->store(Waiting);
          sqlite3_sleep(1);
          return 1;
        },
        &state);
    std::thread writing;
    int stateDuringCheck = NotYet;
    store::IndexCheckThreads threads = path.threads;
    threads.afterReadBegins = [&] {
      writing = std::thread([&] {
        store::exec(writer, "INSERT INTO cards VALUES ('Orech', 9)");
        state = Committed;
      });
      while (state.load() == NotYet) std::this_thread::yield();
      stateDuringCheck = state.load();
    };
    EXPECT_NO_THROW(store::checkIndexesAgainstRecords(db, cards(), threads));
    writing.join();
    EXPECT_EQ(Waiting, stateDuringCheck);
    EXPECT_EQ(Committed, state.load());
    sqlite3_close(writer);
  }
  // The row is there now, and the indexes agree with it.
  EXPECT_NO_THROW(store::checkIndexesAgainstRecords(db, cards(), kPaths[1].threads));
}

TEST_F(IndexCheckTest, IndexInAnotherOrderIsFound) {
  open();
  ASSERT_EQ(SQLITE_OK, sqlite3_create_collation(db, kCharCollation, SQLITE_UTF8, nullptr,
                                                reversedBytes));
  create();
  sqlite3_close(db);
  open();
  registerCollations(db);  // the comparison in effect now differs from the one that built it
  expectFoundOnEveryPath(cards(), "index NAZ is out of order");
  store::exec(db, "REINDEX");
  for (const CheckPath& path : kPaths)
    EXPECT_NO_THROW(store::checkIndexesAgainstRecords(db, cards(), path.threads)) << path.name;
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
    expectFoundOnEveryPath(cards(), c.found);
    sqlite3_close(db);
    db = nullptr;
  }
}

// Several indexes wrong at once: the first in the table's order is reported, whichever part
// of the check finds its fault and whichever finishes first. POC misses an entry, which shows
// only once all records are summed; NAZ and POC_NAZ were built in another order, which their
// walks meet at once.
TEST_F(IndexCheckTest, OfSeveralBrokenIndexesTheFirstIsReported) {
  TableDef def = cards();
  def.indexes = {{"POC", "Poc", 2}, {"NAZ", "Naz", 2}, {"POC_NAZ", "Poc;Naz", 2}};
  struct Case {
    const char* name;
    const char* pocCondition;
    const char* found;
  };
  const Case cases[] = {
      {"an entry missing before two out of order", " WHERE Poc <> 3",
       "index POC holds 6 entries for 7 records"},
      {"two out of order", "", "index NAZ is out of order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / "check.db");
    open();
    ASSERT_EQ(SQLITE_OK, sqlite3_create_collation(db, kCharCollation, SQLITE_UTF8, nullptr,
                                                  reversedBytes));
    store::exec(db, std::string("CREATE TABLE cards (Naz TEXT COLLATE brv_char, Poc INTEGER);"
                                "CREATE INDEX \"cards$POC\" ON cards (Poc)") +
                        c.pocCondition +
                        ";CREATE INDEX \"cards$NAZ\" ON cards (Naz);"
                        "CREATE INDEX \"cards$POC_NAZ\" ON cards (Poc, Naz);"
                        "INSERT INTO cards VALUES ('Čaj', 1), ('Cibuľa', 2), ('Chlieb', 2),"
                        " ('Džem', 3), ('Zemiaky', 4), ('Med', 5), ('chlieb', 2);"
                        "PRAGMA writable_schema = ON;"
                        "UPDATE sqlite_schema SET sql = 'CREATE INDEX \"cards$POC\" ON cards (Poc)'"
                        " WHERE name = 'cards$POC';");
    sqlite3_close(db);
    open();
    registerCollations(db);
    expectFoundOnEveryPath(def, c.found);
    sqlite3_close(db);
    db = nullptr;
  }
}

// Every worker runs, each part is handed out once, and a failure comes back to the caller
// after all helpers have returned: the lowest worker's when several fail.
TEST(WorkerThreadsTest, PartsAreSharedAndFailuresComeBackInWorkerOrder) {
  constexpr std::size_t kParts = 1000;
  store::TaskQueue queue(kParts);
  std::atomic<std::size_t> sum{0}, taken{0};
  std::atomic<unsigned> ran{0}, returned{0};
  std::string message;
  try {
    store::runOnWorkers(3, [&](unsigned worker) {
      ++ran;
      while (const auto part = queue.take()) {
        sum += *part;
        ++taken;
      }
      ++returned;
      if (worker >= 2) throw std::runtime_error("worker " + std::to_string(worker));
    });
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_EQ("worker 2", message);
  EXPECT_EQ(4u, ran.load());
  EXPECT_EQ(4u, returned.load());
  EXPECT_EQ(kParts, taken.load());
  EXPECT_EQ(kParts * (kParts - 1) / 2, sum.load());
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
