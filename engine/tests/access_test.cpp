// Rights of a user who is not the administrator, enforced on every statement: table and
// column rights, rights to execute routines, routines and views running with the
// dictionary's rights, and the administrator who has every right.
#include <gtest/gtest.h>

#include <set>

#include "engine/access/cte_names.h"
#include "engine/access/sql_tokens.h"
#include "engine/base/error.h"
#include "engine/components/ads_connection.h"
#include "engine/components/ads_table.h"
#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;
using testing::query;
using testing::run;
using testing::TextRows;

constexpr int kRefused = code::RightMissing;

// An organization's settings table with column rights as the organization script grants
// them, a table granted whole, one not granted, routines with and without Execute, a view.
constexpr const char* kDictionary = R"(
CREATE TABLE cis_ico ( Ico Char(8), Naz Char(30), Sna Char(10), Ini Memo ) IN DATABASE;
CREATE TABLE kar_evs ( kCis Char(5), Zos Numeric(10,3) ) IN DATABASE;
CREATE TABLE com_use ( Usn Char(10), Acc Char(10) ) IN DATABASE;
INSERT INTO cis_ico VALUES ('12345678', 'Školská jedáleň', 'ŠJ', '[OPTIONS]');
INSERT INTO kar_evs VALUES ('00001', 5);
INSERT INTO com_use VALUES ('jano', 'tajne');
CREATE FUNCTION fNazov() RETURNS Char(30) BEGIN RETURN (SELECT Naz FROM cis_ico); END;
CREATE FUNCTION fTajne() RETURNS Char(10) BEGIN RETURN (SELECT Acc FROM com_use); END;
CREATE PROCEDURE pPrepis( @Naz Char(30) ) BEGIN UPDATE cis_ico SET Naz = @Naz; END;
CREATE PROCEDURE pCitaj() BEGIN SELECT Naz FROM cis_ico; END;
CREATE VIEW wIco AS SELECT Ico, Naz FROM cis_ico;
CREATE VIEW wUse AS SELECT Usn, Acc FROM com_use;
CREATE VIEW wIcoKod AS SELECT Ico FROM wIco;
CREATE VIEW wUseMeno AS SELECT Usn FROM wUse;
CREATE VIEW wMena AS SELECT name FROM _dd_users;
CREATE TABLE kar_log ( Kod Char(10) ) IN DATABASE;
CREATE TRIGGER trLog ON kar_log AFTER INSERT BEGIN INSERT INTO com_use VALUES ('log', 'x'); END;
CREATE FUNCTION fHeslo() RETURNS Char(200) BEGIN RETURN (SELECT max(password_hash) FROM _dd_users); END;
EXECUTE PROCEDURE sp_CreateUser( 'public', 'tamrok', '' );
GRANT SELECT ( Sna, Ini ) ON cis_ico TO [PUBLIC];
GRANT UPDATE ( Ini ) ON cis_ico TO [PUBLIC];
GRANT SELECT ON kar_evs TO [PUBLIC];
GRANT EXECUTE ON fNazov TO [PUBLIC];
GRANT EXECUTE ON pPrepis TO [PUBLIC];
GRANT EXECUTE ON pCitaj TO [PUBLIC];
GRANT SELECT ON wIco TO [PUBLIC];
GRANT SELECT ON wIcoKod TO [PUBLIC];
GRANT SELECT ON wMena TO [PUBLIC];
GRANT EXECUTE ON fHeslo TO [PUBLIC];
GRANT INSERT ON kar_log TO [PUBLIC];
)";

class AccessTest : public testing::DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    makeDictionary(kDictionary);
  }
};

TEST_F(AccessTest, PublicReadsAndChangesOnlyWhatWasGranted) {
  auto pub = login("public", "tamrok");
  EXPECT_EQ((TextRows{{"ŠJ", "[OPTIONS]"}}), query(*pub, "SELECT Sna, Ini FROM cis_ico"));
  EXPECT_EQ((TextRows{{"00001"}}), query(*pub, "SELECT kCis FROM kar_evs WHERE Zos > 1"));
  EXPECT_EQ((TextRows{{"1"}}), query(*pub, "SELECT count(*) FROM kar_evs"));
  run(*pub, "UPDATE cis_ico SET Ini = '[OPTIONS]' || char(13) || 'JedEviMor=1'");

  struct Case {
    const char* sql;
    const char* named;  // what the message must name
  } refused[] = {
      {"SELECT Naz FROM cis_ico", "Naz"},
      {"SELECT * FROM cis_ico", "cis_ico"},
      {"SELECT Sna FROM cis_ico WHERE Naz LIKE 'Š%'", "Naz"},
      {"SELECT Usn FROM com_use", "com_use"},
      {"SELECT count(*) FROM com_use", "com_use"},
      {"SELECT (SELECT max(Acc) FROM com_use) FROM kar_evs", "Acc"},
      {"UPDATE cis_ico SET Sna = 'X'", "Sna"},
      {"UPDATE kar_evs SET Zos = 0", "Zos"},
      {"INSERT INTO kar_evs VALUES ('00002', 1)", "kar_evs"},
      {"DELETE FROM kar_evs", "kar_evs"},
      {"SELECT name FROM _dd_users", "_dd_users"},
      {"DROP TABLE kar_evs", ""},
      {"CREATE TEMP TABLE t (a)", ""},
      {"PRAGMA writable_schema = 1", "writable_schema"},
      {"ATTACH 'other.add' AS x", "ATTACH"},
      {"SELECT __ri_cascade('rule', 'x')", "__ri_cascade"},
  };
  for (const Case& k : refused) {
    std::string message;
    EXPECT_EQ(kRefused, errorCode([&] { run(*pub, k.sql); }, &message)) << k.sql << ": " << message;
    EXPECT_NE(std::string::npos, message.find(k.named)) << k.sql << ": " << message;
  }
  pub.reset();
  // Nothing the refused statements aimed at changed; the granted change stayed.
  auto admin = login("AdsSys", "9062");
  EXPECT_EQ((TextRows{{"Školská jedáleň", "ŠJ", "[OPTIONS]\rJedEviMor=1"}}),
            query(*admin, "SELECT Naz, Sna, Ini FROM cis_ico"));
  EXPECT_EQ((TextRows{{"00001", "5.0"}}),
            query(*admin, "SELECT kCis, CAST(Zos AS TEXT) FROM kar_evs"));
}

TEST_F(AccessTest, RoutinesNeedExecuteAndRunWithTheDictionarysRights) {
  auto pub = login("public", "tamrok");
  // fNazov reads a column public may not read itself.
  EXPECT_EQ((TextRows{{"Školská jedáleň"}}), query(*pub, "SELECT RTRIM(fNazov()) FROM kar_evs"));
  std::string message;
  EXPECT_EQ(kRefused, errorCode([&] { query(*pub, "SELECT fTajne() FROM kar_evs"); }, &message));
  EXPECT_NE(std::string::npos, message.find("fTajne")) << message;
  EXPECT_EQ(kRefused, errorCode([&] {
              run(*pub, "DECLARE @x Char(10); @x = fTajne();");
            }));
  run(*pub, "EXECUTE PROCEDURE pPrepis('Nová jedáleň');");
  EXPECT_EQ((TextRows{{"Nová jedáleň"}}), query(*pub, "SELECT RTRIM(fNazov()) FROM kar_evs"));
  // The statement the procedure prepared with the dictionary's rights does not serve the user.
  EXPECT_EQ((TextRows{{"Nová jedáleň"}}), query(*pub, "EXECUTE PROCEDURE pCitaj();"));
  EXPECT_EQ(kRefused, errorCode([&] { query(*pub, "SELECT Naz FROM cis_ico"); }));
}

TEST_F(AccessTest, ViewsNeedTheirOwnRight) {
  auto pub = login("public", "tamrok");
  EXPECT_EQ((TextRows{{"12345678", "Školská jedáleň"}}), query(*pub, "SELECT * FROM wIco"));
  EXPECT_EQ((TextRows{{"12345678"}}), query(*pub, "SELECT Ico FROM wIcoKod"));  // over a view
  EXPECT_EQ(kRefused, errorCode([&] { query(*pub, "SELECT Usn FROM wUse"); }));
  EXPECT_EQ(kRefused, errorCode([&] { query(*pub, "SELECT Usn FROM wUseMeno"); }));
  // A trigger writes with the dictionary's rights where the user could not.
  run(*pub, "INSERT INTO kar_log VALUES ('nový')");
  EXPECT_EQ((TextRows{{"2"}}), query(*login("AdsSys", "9062"), "SELECT count(*) FROM com_use"));
}

// A table the user may not read stays unread whatever shape the statement takes: common table
// expressions (named like a granted view too, quoted, behind comments), subqueries, views,
// writes fed by a read, SELECT ... INTO, a routine's arguments.
TEST_F(AccessTest, NoStatementShapeReadsWhatWasNotGranted) {
  auto pub = login("public", "tamrok");
  const char* const shapes[] = {
      "WITH q AS (SELECT * FROM com_use) SELECT * FROM q",
      "WITH q AS (SELECT Acc FROM com_use) SELECT count(*) FROM q",
      "WITH RECURSIVE r(u) AS (SELECT Usn FROM com_use UNION SELECT u FROM r) SELECT * FROM r",
      "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
      "WHERE n < (SELECT length(Acc) FROM com_use)) SELECT max(n) FROM r",
      "WITH wIco AS (SELECT Usn AS Ico, Acc AS Naz FROM com_use) SELECT * FROM wIco",
      "WITH a AS (SELECT Acc FROM com_use), b AS (SELECT * FROM a) SELECT * FROM b",
      "WITH /* x */ \"Q\" -- y\n (a) AS MATERIALIZED (SELECT Acc FROM com_use) SELECT * FROM q",
      "WITH [q] AS NOT MATERIALIZED (SELECT Acc FROM com_use) SELECT * FROM q",
      "WITH 'q' AS (SELECT Acc FROM com_use) SELECT * FROM q",
      "SELECT * FROM (WITH q AS (SELECT Acc FROM com_use) SELECT * FROM q)",
      "SELECT (WITH q AS (SELECT Acc FROM com_use) SELECT Acc FROM q) FROM kar_evs",
      "SELECT * FROM (SELECT Acc FROM com_use)",
      "SELECT kCis FROM kar_evs WHERE EXISTS (SELECT 1 FROM com_use WHERE Acc LIKE 't%')",
      "SELECT Usn FROM wUseMeno",
      "WITH q AS (SELECT Usn FROM wUse) SELECT * FROM q",
      "WITH q AS (SELECT Acc FROM com_use) INSERT INTO kar_log SELECT Acc FROM q",
      "INSERT INTO kar_log SELECT Acc FROM com_use",
      "WITH q AS (SELECT Acc FROM com_use) UPDATE cis_ico SET Ini = (SELECT Acc FROM q)",
      "SELECT Acc INTO kar_log FROM com_use",
      "SELECT Acc INTO kar_log FROM (WITH q AS (SELECT Acc FROM com_use) SELECT * FROM q)",
      "EXECUTE PROCEDURE pPrepis((SELECT Acc FROM com_use));",
      "WITH q AS (SELECT name, password_hash FROM _dd_users) SELECT * FROM q",
      "WITH q AS (SELECT __ri_cascade('rule', 'x')) SELECT * FROM q",
      "SELECT * FROM wMena",
      "SELECT fHeslo() FROM kar_evs",
  };
  for (const char* sql : shapes) {
    std::string message;
    EXPECT_EQ(kRefused, errorCode([&] { query(*pub, sql); }, &message)) << sql << ": " << message;
  }
  auto admin = login("AdsSys", "9062");
  EXPECT_EQ((TextRows{{"0"}}), query(*admin, "SELECT count(*) FROM kar_log"));
  EXPECT_EQ((TextRows{{"Školská jedáleň", "[OPTIONS]"}}),
            query(*admin, "SELECT Naz, Ini FROM cis_ico"));
}

// The names of common table expressions are found as SQLite splits the text: a comment,
// quote or parameter that SQLite reads otherwise cannot hide one.
TEST(TableExpressionNames, FoundWhereSqliteReadsThem) {
  using Names = std::set<std::string>;
  struct Case {
    const char* sql;
    Names names;
  } cases[] = {
      {"SELECT * FROM wIco", {}},
      {"SELECT Naz AS x, CAST(a AS INTEGER) FROM t AS wIco", {}},
      {"WITH RECURSIVE R(n) AS (SELECT 1), \"b\"\"c\" AS (SELECT 2) SELECT 1", {"r", "b\"c"}},
      {"SELECT 1 /* WITH a AS ( */, 2", {}},
      {"SELECT '-- ' FROM (WITH q AS (SELECT 1) SELECT 1)", {"q"}},
      {"SELECT @x(/* , 1 FROM (WITH q AS (SELECT 1) SELECT 1) -- */", {"q"}},
      {"SELECT 1 //* */ 2 FROM (WITH q AS (SELECT 1) SELECT 1)", {"q"}},
      {"SELECT [a]]b] FROM (WITH q AS (SELECT 1) SELECT 1)", {"q"}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(k.names, access::declaredTableExpressionNames(access::splitSql(k.sql))) << k.sql;
}

// A table component reads and writes through the engine's own statements; the user still
// needs the rights SQL would need, and is refused with the same error and message.
TEST_F(AccessTest, TableComponentNeedsTheRightsSqlNeeds) {
  run(*login("AdsSys", "9062"), R"(
CREATE TABLE kar_pre ( kCis Char(5), Poc Numeric(10,3) ) IN DATABASE;
INSERT INTO kar_pre VALUES ('00001', 1);
INSERT INTO kar_pre VALUES ('00002', 2);
GRANT SELECT ON kar_pre TO [PUBLIC];
GRANT UPDATE ( Poc ) ON kar_pre TO [PUBLIC];
GRANT INSERT ON kar_pre TO [PUBLIC];
)");
  TAdsConnection connection;
  connection.ConnectPath = file.string();
  connection.Username = "public";
  connection.Password = "tamrok";
  connection.Connect();
  // Open: no right at all, rights on some columns only (a cursor reads every field).
  for (auto [table, named] : {std::pair{"com_use", "com_use"}, std::pair{"cis_ico", "Ico"}}) {
    TAdsTable t(&connection);
    t.TableName = table;
    std::string message, sqlMessage;
    EXPECT_EQ(kRefused, errorCode([&] { t.Open(); }, &message)) << table;
    EXPECT_NE(std::string::npos, message.find(named)) << message;
    EXPECT_FALSE(t.Active());
    errorCode([&] { query(*login("public", "tamrok"), std::string("SELECT * FROM ") + table); },
              &sqlMessage);
    EXPECT_EQ(sqlMessage, message);
  }

  TAdsTable t(&connection);
  t.TableName = "kar_pre";
  t.Open();
  EXPECT_EQ(2, t.RecordCount());
  EXPECT_EQ("00001", t.FieldByName("kCis").AsString());
  // Update only the granted column, insert, never delete.
  t.Edit();
  t.FieldByName("Poc").SetAsFloat(5);
  std::string message;
  EXPECT_EQ(kRefused, errorCode([&] { t.FieldByName("kCis").SetAsString("00009"); }, &message));
  EXPECT_NE(std::string::npos, message.find("kCis")) << message;
  t.Post();
  t.Append();
  t.FieldByName("kCis").SetAsString("00003");
  t.FieldByName("Poc").SetAsFloat(3);
  t.Post();
  EXPECT_EQ(kRefused, errorCode([&] { t.Delete(); }));
  t.Close();

  // Without Update, Insert and Delete rights (kar_evs: Select only) every write is refused.
  TAdsTable readOnly(&connection);
  readOnly.TableName = "kar_evs";
  readOnly.Open();
  readOnly.Edit();
  EXPECT_EQ(kRefused, errorCode([&] { readOnly.FieldByName("Zos").SetAsFloat(0); }));
  readOnly.Cancel();
  EXPECT_EQ(kRefused, errorCode([&] { readOnly.Append(); }));
  EXPECT_EQ(kRefused, errorCode([&] { readOnly.Delete(); }));
  readOnly.Close();
  connection.Disconnect();

  auto admin = login("AdsSys", "9062");
  EXPECT_EQ((TextRows{{"00001", "5.0"}, {"00002", "2.0"}, {"00003", "3.0"}}),
            query(*admin, "SELECT kCis, CAST(Poc AS TEXT) FROM kar_pre ORDER BY kCis"));
  EXPECT_EQ((TextRows{{"00001", "5.0"}}),
            query(*admin, "SELECT kCis, CAST(Zos AS TEXT) FROM kar_evs"));
}

TEST_F(AccessTest, GrantsGoWithADeletedTable) {
  {
    auto admin = login("AdsSys", "9062");
    admin->deleteTable("kar_evs");
    run(*admin, "CREATE TABLE kar_evs ( kCis Char(5), Zos Numeric(10,3) ) IN DATABASE;"
                "INSERT INTO kar_evs VALUES ('00009', 9);");
  }
  auto pub = login("public", "tamrok");
  EXPECT_EQ(kRefused, errorCode([&] { query(*pub, "SELECT kCis FROM kar_evs"); }));
  EXPECT_EQ((TextRows{{"ŠJ"}}), query(*pub, "SELECT Sna FROM cis_ico"));
}

TEST_F(AccessTest, AdministratorHasEveryRight) {
  auto admin = login("AdsSys", "9062");
  EXPECT_EQ((TextRows{{"Školská jedáleň", "tajne", "tajne", "jano"}}),
            query(*admin, "SELECT Naz, RTRIM(fTajne()), (SELECT Acc FROM com_use), "
                          "(SELECT Usn FROM wUse) FROM cis_ico"));
  run(*admin, "UPDATE cis_ico SET Sna = 'X'; DELETE FROM com_use;");
  EXPECT_EQ((TextRows{{"X"}}), query(*admin, "SELECT Sna FROM cis_ico"));
}

TEST_F(AccessTest, DictionaryThatDoesNotVerifyRightsLetsUsersThrough) {
  run(*login("AdsSys", "9062"),
      "EXECUTE PROCEDURE sp_ModifyDatabase( 'Verify_Access_Rights', 'False' );");
  auto pub = login("public", "tamrok");
  EXPECT_EQ((TextRows{{"jano"}}), query(*pub, "SELECT Usn FROM com_use"));
  // The catalog stays the administrator's.
  EXPECT_EQ(kRefused, errorCode([&] { query(*pub, "SELECT password_hash FROM _dd_users"); }));
  EXPECT_EQ(kRefused, errorCode([&] { query(*pub, "SELECT * FROM wMena"); }));
  // The engine's own statements still work for the user.
  EXPECT_EQ((TextRows{{"Školská jedáleň"}}), query(*pub, "SELECT RTRIM(fNazov()) FROM kar_evs"));
}

}  // namespace
}  // namespace engine
