// Conflict clauses that delete or change rows: REPLACE needs the right to delete, DO UPDATE
// the right to change, and a REPLACE that would pass the delete triggers and integrity rules
// of a table is refused to everyone.
#include <gtest/gtest.h>

#include "engine/access/conflict_clauses.h"
#include "engine/access/sql_tokens.h"
#include "engine/base/error.h"
#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;
using testing::query;
using testing::run;
using testing::TextRows;

// vol: unique kod, no triggers; par: the parent of a restrict rule over die; trg: a delete
// trigger that logs. public may insert into all three and change vol.naz, never delete.
constexpr const char* kDictionary = R"(
CREATE TABLE vol ( kod Char(5), naz Char(20) ) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'vol', 'vol.adi', 'KOD', 'kod', '', 2051, 512, '' );
CREATE TABLE par ( kod Char(5), naz Char(20) ) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'par', 'par.adi', 'KOD', 'kod', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'par', 'Table_Primary_Key', 'KOD', 'APPEND_FAIL', 'parfail' );
CREATE TABLE die ( kod Char(5), x Char(5) ) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'die', 'die.adi', 'KOD', 'kod', '', 2, 512, '' );
CREATE TABLE trg ( kod Char(5), naz Char(20) ) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'trg', 'trg.adi', 'KOD', 'kod', '', 2051, 512, '' );
CREATE TABLE zaznam ( kod Char(5) ) IN DATABASE;
CREATE TRIGGER trZmaz ON trg AFTER DELETE BEGIN INSERT INTO zaznam SELECT kod FROM __old; END;
INSERT INTO vol VALUES ('1', 'prvy');
INSERT INTO par VALUES ('1', 'rodic');
INSERT INTO die VALUES ('1', 'dieta');
INSERT INTO trg VALUES ('1', 'prvy');
EXECUTE PROCEDURE sp_CreateReferentialIntegrity( 'rPar', 'par', 'die', 'KOD', 2, 2, NULL,
  'bez rodica', 'kaskada' );
EXECUTE PROCEDURE sp_CreateUser( 'public', 'tamrok', '' );
GRANT SELECT ON vol TO [PUBLIC];
GRANT INSERT ON vol TO [PUBLIC];
GRANT UPDATE ( naz ) ON vol TO [PUBLIC];
GRANT INSERT ON par TO [PUBLIC];
GRANT INSERT ON trg TO [PUBLIC];
)";

class ConflictClauseTest : public testing::DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    makeDictionary(kDictionary);
  }
  TextRows rows(const char* table) {
    return query(*admin(), std::string("SELECT kod, naz FROM ") + table + " ORDER BY kod");
  }
};

TEST_F(ConflictClauseTest, ReplaceNeedsDeleteAndDoUpdateNeedsUpdate) {
  auto pub = login("public", "tamrok");
  const char* const refused[] = {
      "REPLACE INTO vol VALUES ('1', 'prepis')",
      "INSERT OR REPLACE INTO vol VALUES ('1', 'prepis')",
      "insert or/**/replace into vol values ('1', 'prepis')",
      "WITH q(k) AS (SELECT '1') INSERT OR REPLACE INTO vol SELECT k, 'prepis' FROM q",
      "UPDATE OR REPLACE vol SET naz = 'prepis'",
      "INSERT OR REPLACE INTO vol (rowid, kod, naz) VALUES (1, '7', 'prepis')",
      "INSERT INTO vol VALUES ('1', 'x') ON CONFLICT (kod) DO UPDATE SET kod = '9'",
      "INSERT INTO par VALUES ('1', 'x') ON CONFLICT (kod) DO UPDATE SET naz = 'prepis'",
      "REPLACE INTO par VALUES ('1', 'prepis')",
      "INSERT OR REPLACE INTO trg VALUES ('1', 'prepis')",
  };
  for (const char* sql : refused) {
    std::string message;
    EXPECT_EQ(code::RightMissing, errorCode([&] { run(*pub, sql); }, &message))
        << sql << ": " << message;
  }
  EXPECT_EQ((TextRows{{"1", "prvy"}}), rows("vol"));
  EXPECT_EQ((TextRows{{"1", "rodic"}}), rows("par"));
  EXPECT_EQ((TextRows{{"1", "prvy"}}), rows("trg"));

  // What the grants cover still works: a plain insert, IGNORE, DO NOTHING, a DO UPDATE of the
  // granted column, and the text function replace() beside OR.
  run(*pub, "INSERT INTO vol VALUES ('2', 'druhy');"
            "INSERT OR IGNORE INTO vol VALUES ('1', 'ignor');"
            "INSERT INTO vol VALUES ('1', 'nic') ON CONFLICT DO NOTHING;"
            "INSERT INTO vol VALUES ('2', 'x') ON CONFLICT (kod) DO UPDATE SET naz = 'zmena';"
            "UPDATE vol SET naz = 'treti' WHERE kod = '9' OR replace(naz, 'a', 'b') = 'x';");
  EXPECT_EQ((TextRows{{"1", "prvy"}, {"2", "zmena"}}), rows("vol"));
}

TEST_F(ConflictClauseTest, ReplaceIsRefusedWhereADeleteRunsTriggersOrRules) {
  auto a = admin();
  // The restrict rule refuses the administrator's own DELETE; REPLACE may not pass it.
  EXPECT_EQ(code::ChildrenExist,
            errorCode([&] { run(*a, "DELETE FROM par WHERE kod = '1'"); }));
  const char* const refused[] = {
      "REPLACE INTO par VALUES ('1', 'prepis')",
      "INSERT OR REPLACE INTO par VALUES ('1', 'prepis')",
      "INSERT INTO par VALUES ('2', 'druhy'); UPDATE OR REPLACE par SET kod = '1' WHERE kod = '2'",
      "REPLACE INTO trg VALUES ('1', 'prepis')",
      "UPDATE OR REPLACE trg SET naz = 'x'",
  };
  for (const char* sql : refused) {
    std::string message;
    EXPECT_EQ(code::Unsupported, errorCode([&] { run(*a, sql); }, &message)) << sql;
    EXPECT_NE(std::string::npos, message.find("REPLACE")) << message;
  }
  EXPECT_EQ((TextRows{{"1", "rodic"}, {"2", "druhy"}}), rows("par"));
  EXPECT_EQ((TextRows{{"1", "dieta"}}), query(*a, "SELECT kod, x FROM die"));
  EXPECT_EQ((TextRows{{"1", "prvy"}}), rows("trg"));
  EXPECT_EQ((TextRows{{"0"}}), query(*a, "SELECT count(*) FROM zaznam"));
  // A table whose delete runs nothing takes REPLACE, and the rows show it.
  run(*a, "REPLACE INTO vol VALUES ('1', 'prepis');");
  EXPECT_EQ((TextRows{{"1", "prepis"}}), rows("vol"));
}

TEST(ConflictClauses, FoundWhereSqliteReadsThem) {
  struct Case {
    const char* sql;
    bool replaces;
  } cases[] = {
      {"REPLACE INTO t VALUES (1)", true},
      {"insert Or Replace into t values (1)", true},
      {"UPDATE OR REPLACE t SET a = 1", true},
      {"INSERT /* x */ OR -- y\n REPLACE INTO t VALUES (1)", true},
      {"INSERT OR IGNORE INTO t VALUES (1)", false},
      {"SELECT replace(a, 'x', 'y') FROM t", false},
      {"SELECT 1 WHERE a OR replace (a, 'x', 'y')", false},
      {"SELECT 'OR REPLACE INTO' FROM t", false},
      {"SELECT \"or\" \"replace\" FROM t", false},
      {"INSERT INTO t VALUES ('x') -- OR REPLACE", false},
  };
  for (const Case& k : cases) EXPECT_EQ(k.replaces, access::mayReplaceRows(access::splitSql(k.sql))) << k.sql;
}

}  // namespace
}  // namespace engine
