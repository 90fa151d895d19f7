// Two processes writing one dictionary table at once: one commits batches back to back, the
// other makes short single-row inserts in between. Every insert of both lands; the short
// writer is never starved past the lock wait by the other's steady stream of commits.
// (Threads would share the process's locks; the fault this guards against shows between
// processes.)
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_table.h"
#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

extern char** environ;

namespace engine {
namespace {

using testing::query;
using testing::TextRows;

constexpr int kShortInserts = 40;
constexpr int kBatchRows = 10000;
constexpr int kMostBatches = 500;
constexpr const char* kDictionaryVariable = "BRV_TEST_WRITER_DICTIONARY";
constexpr const char* kRoleVariable = "BRV_TEST_WRITER_ROLE";

// Runs this test program again as a writer process; returns its pid.
pid_t startWriter(const std::filesystem::path& dictionary, const std::string& role) {
  std::string filter = "--gtest_filter=ConcurrentWriters.WriterProcess";
  std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string dictionaryVar = std::string(kDictionaryVariable) + "=" + dictionary.string();
  std::string roleVar = std::string(kRoleVariable) + "=" + role;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(dictionaryVar.data());
  env.push_back(roleVar.data());
  env.push_back(nullptr);
  char* argv[] = {program.data(), filter.data(), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(0, posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()));
  return pid;
}

class ConcurrentWriters : public testing::EngineTest {
 protected:
  // A new dictionary made by `schema`, written at once by one writer process per role,
  // started in the order given; a connection to it once every writer has ended well.
  std::unique_ptr<Connection> writtenBy(const std::string& schema,
                                        std::initializer_list<const char*> roles) {
    const auto file = dictionaryFile();
    testing::run(*testing::createDictionary(file, "9062"), schema);
    std::vector<pid_t> writers;
    for (const char* role : roles) writers.push_back(startWriter(file, role));
    for (pid_t pid : writers) waitFor(pid);
    return Connection::toDictionary(file, "AdsSys", "9062");
  }

 private:
  // A dictionary in memory when the system has a shared-memory file system: the locking is
  // the same, and the commits do not wait for a disk.
  std::filesystem::path dictionaryFile() {
    if (std::filesystem::is_directory("/dev/shm")) {
      inMemory_ = std::make_unique<testing::TempDir>("/dev/shm");
      return inMemory_->path() / "bvicorok.add";
    }
    return dir.path() / "bvicorok.add";
  }

  static void waitFor(pid_t pid) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid;
  }

  std::unique_ptr<testing::TempDir> inMemory_;
};

constexpr int kRowsPerWriter = 10000;

// A table component appending outside a transaction and SQL inserting, each in its own
// process and each row its own transaction: both take the writers' turn, so neither loses a
// row nor sees "database is locked".
TEST_F(ConcurrentWriters, TableComponentAndSqlWritersLoseNothing) {
  auto c = writtenBy("CREATE TABLE zapis ( Kto Char(1), Cis Integer ) IN DATABASE;"
                     "EXECUTE PROCEDURE sp_CreateIndex90('zapis', 'zapis.adi', 'CIS', 'Cis', '', "
                     "2, 512, '');",
                     {"table", "sql"});
  EXPECT_EQ(query(*c, "SELECT Kto, count(*), count(DISTINCT Cis) FROM zapis GROUP BY Kto "
                      "ORDER BY Kto"),
            (TextRows{{"s", std::to_string(kRowsPerWriter), std::to_string(kRowsPerWriter)},
                      {"t", std::to_string(kRowsPerWriter), std::to_string(kRowsPerWriter)}}));
}

TEST_F(ConcurrentWriters, ShortWritesLandBetweenAnotherProcesssSteadyCommits) {
  auto c = writtenBy("CREATE TABLE zapis ( Kto Char(1), Cis Integer ) IN DATABASE;"
                     "CREATE TABLE konec ( Ano Integer ) IN DATABASE;"
                     "CREATE TABLE davka ( Cis Integer ) IN DATABASE;",
                     {"steady", "short"});
  TextRows counts = query(*c, "SELECT Kto, count(*) FROM zapis GROUP BY Kto ORDER BY Kto");
  ASSERT_EQ(2u, counts.size());
  EXPECT_EQ((std::vector<std::string>{"a", std::to_string(kShortInserts)}), counts[0]);
  EXPECT_EQ("b", counts[1][0]);
  EXPECT_EQ(0, std::stoi(counts[1][1]) % kBatchRows) << counts[1][1];
}

// One writer of the test above, when run as its own process: "short" makes single-row
// inserts once the other has begun, and then marks that it is done; "steady" commits batches
// one after another, with no pause between a commit and the next transaction, until it sees
// the mark (or gives up after a while).
TEST_F(ConcurrentWriters, WriterProcess) {
  const char* dictionary = std::getenv(kDictionaryVariable);
  const char* role = std::getenv(kRoleVariable);
  if (!dictionary || !role) GTEST_SKIP() << "a writer of the test above";
  if (std::string(role) == "table") {
    TAdsConnection connection;
    connection.ConnectPath = dictionary;
    connection.Username = "AdsSys";
    connection.Password = "9062";
    connection.Connect();
    TAdsTable t(&connection);
    t.TableName = "zapis";
    t.Open();
    for (int i = 0; i < kRowsPerWriter; ++i) {
      t.Append();
      t.FieldByName("Kto").SetAsString("t");
      t.FieldByName("Cis").SetAsInteger(i);
      t.Post();
    }
    return;
  }
  auto c = Connection::toDictionary(dictionary, "AdsSys", "9062");
  if (std::string(role) == "sql") {
    for (int i = 0; i < kRowsPerWriter; ++i)
      c->runScript("INSERT INTO zapis VALUES ('s', :cis)", {{"cis", std::int64_t{i}}}, nullptr);
    return;
  }
  if (std::string(role) == "steady") {
    testing::run(*c, R"(
DECLARE @i Integer;
@i = 0;
WHILE @i < )" + std::to_string(kMostBatches) + R"( AND (SELECT count(*) FROM konec) = 0 DO
  BEGIN TRANSACTION;
  INSERT INTO zapis WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )" +
                         std::to_string(kBatchRows) + R"() SELECT 'b', i FROM n;
  INSERT INTO davka VALUES (@i);
  COMMIT WORK;
  @i = @i + 1;
END WHILE;
)");
    return;
  }
  while (query(*c, "SELECT count(*) FROM zapis WHERE Kto = 'b'") == TextRows{{"0"}})
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto batches = [&] { return std::stoi(query(*c, "SELECT count(*) FROM davka")[0][0]); };
  int failed = 0, mostBatchesWaited = 0;
  std::string firstFailure;
  for (int i = 0; i < kShortInserts; ++i) {
    const int before = batches();
    try {
      c->runScript("INSERT INTO zapis VALUES ('a', :cis)", {{"cis", std::int64_t{i}}}, nullptr);
    } catch (const Error& e) {
      if (failed++ == 0) firstFailure = std::to_string(e.code()) + " " + e.what();
    }
    mostBatchesWaited = std::max(mostBatchesWaited, batches() - before);
  }
  testing::run(*c, "INSERT INTO konec VALUES (1)");
  EXPECT_EQ(0, failed) << "first failure: " << firstFailure;
  // A waiting writer gets the next turn: it waits for the batch being written and at most
  // the one that had begun before it asked, never for a stream of them.
  EXPECT_LE(mostBatchesWaited, 2);
}

}  // namespace
}  // namespace engine
