// The functions SQL may call: the engine's own and the SQLite functions docs/sql.md lists.
// Every other function the linked SQLite offers is refused to every user, the administrator
// and a directory connection included.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "engine/base/error.h"
#include "engine/functions/function_surface.h"
#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;
using testing::query;
using testing::run;
using testing::TextRows;

constexpr int kRefused = code::RightMissing;

// The functions a bare SQLite connection of the linked library offers, by name, with an
// argument count each takes.
std::map<std::string, int> sqliteOwnFunctions() {
  sqlite3* db = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
  std::map<std::string, int> out;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT name, narg FROM pragma_function_list", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW)
    out.emplace(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                std::max(0, sqlite3_column_int(s, 1)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

std::string callOf(const std::string& name, int args) {
  if (name == "->" || name == "->>") return "SELECT '{}' " + name + " '$'";
  std::string sql = "SELECT \"" + name + "\"(";
  for (int i = 0; i < args; ++i) sql += i ? ", NULL" : "NULL";
  return sql + ")";
}

class FunctionSurfaceTest : public testing::DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    makeDictionary(R"(
CREATE TABLE t ( a Char(5) ) IN DATABASE;
INSERT INTO t VALUES ('x');
CREATE FUNCTION fDva() RETURNS Integer BEGIN RETURN 2; END;
EXECUTE PROCEDURE sp_CreateUser( 'public', 'tamrok', '' );
GRANT SELECT ON t TO [PUBLIC];
GRANT EXECUTE ON fDva TO [PUBLIC];
)");
  }
};

TEST_F(FunctionSurfaceTest, EveryFunctionOffTheListIsRefusedToEveryone) {
  auto adsSys = admin();
  auto pub = login("public", "tamrok");
  auto directory = Connection::toDirectory(dir.path());
  const std::map<std::string, int> own = sqliteOwnFunctions();
  ASSERT_TRUE(own.count("fts3_tokenizer")) << "the linked SQLite has no fts3_tokenizer";
  int refusedNames = 0;
  for (const auto& [name, args] : own) {
    if (functions::isOfferedFunction(name)) continue;
    ++refusedNames;
    const std::string sql = callOf(name, args);
    for (Connection* c : {adsSys.get(), pub.get(), directory.get()}) {
      std::string message;
      EXPECT_EQ(kRefused, errorCode([&] { query(*c, sql); }, &message)) << sql << ": " << message;
      EXPECT_NE(std::string::npos, message.find(name)) << sql << ": " << message;
    }
  }
  EXPECT_GE(refusedNames, 10);
  // Through the runtime's call of a connection function, inside a subquery, and as the
  // argument of an allowed function.
  for (const char* script :
       {"DECLARE @x String; @x = fts3_tokenizer('simple');",
        "SELECT length(fts3_tokenizer('simple')) FROM t",
        "SELECT * FROM (SELECT fts3_tokenizer('simple') FROM t)"}) {
    EXPECT_EQ(kRefused, errorCode([&] { run(*pub, script); })) << script;
    EXPECT_EQ(kRefused, errorCode([&] { run(*adsSys, script); })) << script;
  }
  // Inside the body of a view that reads as harmless to SQLite: the view is refused to its
  // readers as the call itself would be.
  run(*adsSys, "CREATE VIEW wJson AS SELECT json('{}') AS p FROM t;"
               "GRANT SELECT ON wJson TO [PUBLIC];");
  for (Connection* c : {adsSys.get(), pub.get()}) {
    std::string message;
    EXPECT_EQ(kRefused, errorCode([&] { query(*c, "SELECT p FROM wJson"); }, &message)) << message;
  }
}

TEST_F(FunctionSurfaceTest, ListedEngineAndStoredFunctionsAreCallable) {
  auto pub = login("public", "tamrok");
  EXPECT_EQ((TextRows{{"X", "2", "1", "x", "5"}}),
            query(*pub, "SELECT UPPER(a), fDva(), count(*), group_concat(a), "
                        "length(printf('%05d', 42)) || '' FROM t"));
  EXPECT_EQ((TextRows{{"1"}}), query(*pub, "SELECT a LIKE 'X' FROM t"));
  run(*admin(),
      "CREATE FUNCTION fTri() RETURNS Integer BEGIN RETURN 3; END;");
  // A function created on this very connection is callable at once.
  auto adsSys = admin();
  run(*adsSys, "CREATE FUNCTION fStyri() RETURNS Integer BEGIN RETURN 4; END;");
  EXPECT_EQ((TextRows{{"3", "4"}}), query(*adsSys, "SELECT fTri(), fStyri()"));
}

// The table of SQLite's functions in docs/sql.md is the list the authorizer holds, and each
// name on it is one the linked SQLite offers.
TEST(FunctionSurface, ListMatchesTheDocsAndTheLinkedSqlite) {
  const std::string docs = testing::readFile(std::string(BRV_SOURCE_DIR) + "/docs/sql.md");
  const auto begin = docs.find("### SQLite's functions");
  ASSERT_NE(std::string::npos, begin);
  const auto end = docs.find("\n\n", docs.find("|---|", begin));
  const std::string table = docs.substr(begin, end - begin);
  std::set<std::string> documented;
  const std::regex row(R"(\n\| [^|]+ \| ([^\n]+) \|)");
  for (auto m = std::sregex_iterator(table.begin(), table.end(), row); m != std::sregex_iterator();
       ++m) {
    const std::string cells = (*m)[1];
    const std::regex name("`([a-z_0-9]+)`");
    for (auto n = std::sregex_iterator(cells.begin(), cells.end(), name);
         n != std::sregex_iterator(); ++n)
      documented.insert((*n)[1]);
  }
  std::set<std::string> listed;
  const std::map<std::string, int> own = sqliteOwnFunctions();
  for (std::string_view n : functions::sqliteFunctionsOffered()) {
    listed.emplace(n);
    EXPECT_TRUE(own.count(std::string(n))) << n << " is not a function of the linked SQLite";
  }
  EXPECT_EQ(listed, documented);
  EXPECT_FALSE(functions::isOfferedFunction("fts3_tokenizer"));
  EXPECT_TRUE(functions::isOfferedFunction("CONVERT"));
}

}  // namespace
}  // namespace engine
