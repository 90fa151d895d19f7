// What statements write into dictionary fields arrives as the fields store it: text without
// trailing blanks, numbers rounded half away from zero to the field's scale, whatever form of
// INSERT, REPLACE or UPDATE writes it. What does not fit is still refused naming the field.
#include <gtest/gtest.h>

#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;
using testing::query;
using testing::run;
using testing::TextRows;

class NormalisedWritesTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    c = testing::createDictionary(dir.path() / "bvicorok.add", "9062");
    run(*c, R"(
CREATE TABLE kat ( KatCis Char(5), KatNaz CIChar(10), Poc Short, Cen Numeric(6,2), Pozn Memo )
  IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'kat', 'kat.adi', '[KATCIS]', 'KatCis', '', 2051, 512, '' );
CREATE TABLE src ( a Char(10), b Numeric(9,4) ) IN DATABASE;
INSERT INTO src VALUES ( 'x', 1.2345 );
)");
  }
  // Every row of kat in key order, numbers as SQLite writes them.
  TextRows rows() {
    return query(*c, "SELECT KatCis, KatNaz, CAST(Poc AS TEXT), CAST(Cen AS TEXT), Pozn "
                     "FROM kat ORDER BY KatCis;");
  }
  std::unique_ptr<Connection> c;
};

TEST_F(NormalisedWritesTest, EveryFormOfWriteStoresValuesAsTheFieldsKeepThem) {
  struct Case {
    const char* name;
    const char* sql;
    TextRows expected;
  } cases[] = {
      {"all fields in table order",
       "INSERT INTO kat VALUES ('ab   ', 'Xy  ', 12.5, 1.005, 'memo  ');",
       {{"ab", "Xy", "13", "1.01", "memo  "}}},
      {"a column list in another order, two rows",
       "INSERT INTO kat (Cen, KatCis) VALUES (2.675, 'c  '), (-1.005, 'd ');",
       {{"c", "NULL", "NULL", "2.68", "NULL"}, {"d", "NULL", "NULL", "-1.01", "NULL"}}},
      {"a query as the source", "INSERT INTO kat (KatCis, Cen) SELECT a || '  ', b FROM src;",
       {{"x", "NULL", "NULL", "1.23", "NULL"}}},
      {"a query with its own names and order",
       "WITH w (k, v) AS (SELECT 'w  ', 0.125) "
       "INSERT INTO kat (KatCis, Cen) SELECT k, v FROM w ORDER BY v LIMIT 1;",
       {{"w", "NULL", "NULL", "0.13", "NULL"}}},
      {"update by expressions",
       "INSERT INTO kat (KatCis, Cen) VALUES ('c', 2.68);"
       "UPDATE kat SET KatNaz = KatCis || '   ', Cen = Cen / 3, Poc = -2.5 WHERE KatCis = 'c';",
       {{"c", "c", "-3", "0.89", "NULL"}}},
      {"update of a row of columns",
       "INSERT INTO kat (KatCis) VALUES ('d');"
       "UPDATE kat SET (KatNaz, Poc) = ('r  ', 2.5) WHERE KatCis = 'd';",
       {{"d", "r", "3", "NULL", "NULL"}}},
      {"an upsert's update",
       "INSERT INTO kat (KatCis, Cen) VALUES ('ab', 1);"
       "INSERT INTO kat (KatCis, Cen) VALUES ('ab  ', 9.994) "
       "ON CONFLICT (KatCis) DO UPDATE SET Cen = excluded.Cen + 0.0049, KatNaz = 'u  ';",
       {{"ab", "u", "NULL", "9.99", "NULL"}}},
      {"rounding into the field's range", "INSERT INTO kat (KatCis, Cen) VALUES ('e', 999.994);",
       {{"e", "NULL", "NULL", "999.99", "NULL"}}},
      {"replace", "INSERT INTO kat (KatCis, Cen) VALUES ('w', 1);"
                  "REPLACE INTO kat (KatCis, Poc) VALUES ('w   ', 7.4);",
       {{"w", "NULL", "7", "NULL", "NULL"}}},
  };
  for (const Case& k : cases) {
    run(*c, "DELETE FROM kat;");
    run(*c, k.sql);
    EXPECT_EQ(k.expected, rows()) << k.name;
  }
}

TEST_F(NormalisedWritesTest, AKeyWithTrailingBlanksIsTheSameKey) {
  run(*c, "INSERT INTO kat (KatCis) VALUES ('abc');");
  EXPECT_EQ(code::KeyViolation,
            errorCode([&] { run(*c, "INSERT INTO kat (KatCis) VALUES ('abc   ');"); }));
  EXPECT_EQ((TextRows{{"abc", "NULL", "NULL", "NULL", "NULL"}}), rows());
}

// A cascade writes the parent's new key as the child's field stores it; a key the child cannot
// hold exactly would leave the child without its parent, so the cascade fails and changes
// nothing.
TEST_F(NormalisedWritesTest, ACascadeWritesTheKeyAsTheChildsFieldStoresIt) {
  run(*c, R"(
CREATE TABLE par ( k Numeric(6,3) ) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'par', 'par.adi', '[K]', 'k', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'par', 'Table_Primary_Key', '[K]', 'APPEND_FAIL', 'parfail' );
CREATE TABLE chi ( k Numeric(6,2) ) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'chi', 'chi.adi', '[K]', 'k', '', 2, 512, '' );
INSERT INTO par VALUES (1.25);
INSERT INTO chi VALUES (1.25);
EXECUTE PROCEDURE sp_CreateReferentialIntegrity( 'rParChi', 'par', 'chi', '[K]', 1, 1, NULL,
  'bez rodiča', 'kaskáda' );
)");
  std::string message;
  EXPECT_NE(0, errorCode([&] { run(*c, "UPDATE par SET k = 2.125;"); }, &message));
  EXPECT_EQ("kaskáda", message.substr(0, message.find('\n'))) << message;
  EXPECT_EQ((TextRows{{"1.25", "1.25"}}),
            query(*c, "SELECT CAST(p.k AS TEXT), CAST(c.k AS TEXT) FROM par p, chi c;"));
  run(*c, "UPDATE par SET k = 2.5;");
  EXPECT_EQ((TextRows{{"2.5"}}), query(*c, "SELECT CAST(k AS TEXT) FROM chi;"));
}

TEST_F(NormalisedWritesTest, DefaultsAreStoredAsTheFieldKeepsThem) {
  run(*c, "CREATE TABLE dflt ( k Char(3), n Numeric(5,1) DEFAULT 2.25, t Char(4) DEFAULT 'a  ' ) "
          "IN DATABASE;"
          "INSERT INTO dflt (k) VALUES ('z');");
  EXPECT_EQ((TextRows{{"z", "2.3", "a"}}), query(*c, "SELECT k, CAST(n AS TEXT), t FROM dflt;"));
}

TEST_F(NormalisedWritesTest, WhatDoesNotFitIsRefusedNamingTheFieldAndNothingChanges) {
  run(*c, "INSERT INTO kat (KatCis, Poc) VALUES ('a', 1);");
  struct Case {
    const char* sql;
    int code;
  } cases[] = {
      {"INSERT INTO kat (KatCis, Poc) VALUES ('b', 'x');", code::WrongValueType},
      {"INSERT INTO kat (KatCis, Cen) VALUES ('b', 10000);", code::ValueOutOfRange},
      {"INSERT INTO kat (KatCis, Cen) VALUES ('b', 999.996);", code::ValueOutOfRange},
      {"UPDATE kat SET KatCis = 'abcdefg  ';", code::ValueTooLong},
      // A row of values from a query is left to the row check: it refuses the trailing blanks.
      {"UPDATE kat SET (KatNaz) = (SELECT 'q  ');", code::WrongValueType},
  };
  for (const Case& k : cases) {
    std::string message;
    EXPECT_EQ(k.code, errorCode([&] { run(*c, k.sql); }, &message)) << k.sql;
    EXPECT_NE(std::string::npos, message.find("kat.")) << message;
  }
  // Values that do not match the columns are named as SQLite names them.
  std::string message;
  EXPECT_NE(0, errorCode([&] { run(*c, "INSERT INTO kat (KatCis, Cen) VALUES ('b');"); },
                         &message));
  EXPECT_NE(std::string::npos, message.find("1 values for 2 columns")) << message;
  EXPECT_EQ((TextRows{{"a", "NULL", "1", "NULL", "NULL"}}), rows());
}

// The fields a connection has read for earlier statements never outlive the table's
// definition: a table defined again, a definition rolled back and followed by another that
// reaches the same schema version, the catalog written by hand. Each write stores what a
// connection that has read nothing before stores. Every value is another, so that no
// statement comes from the connection's statement cache.
TEST_F(NormalisedWritesTest, FieldsReadForEarlierStatementsFollowTheTablesDefinition) {
  const std::string file = (dir.path() / "bvicorok.add").string();
  auto stored = [&](Connection& on, const std::string& value) {
    run(on, "DELETE FROM num; INSERT INTO num (n) VALUES (" + value + ");");
    return query(on, "SELECT CAST(n AS TEXT) FROM num;");
  };
  auto define = [&](const std::string& type) {
    c->deleteTable("num");
    run(*c, "CREATE TABLE num ( n " + type + " ) IN DATABASE;");
  };
  run(*c, "CREATE TABLE num ( n Numeric(6,1) ) IN DATABASE;");
  EXPECT_EQ((TextRows{{"1.3"}}), stored(*c, "1.26"));

  define("Numeric(6,2)");
  EXPECT_EQ((TextRows{{"1.26"}}), stored(*c, "1.256"));

  run(*c, "BEGIN TRANSACTION;");
  define("Numeric(6,3)");
  EXPECT_EQ((TextRows{{"1.235"}}), stored(*c, "1.2345"));
  run(*c, "ROLLBACK WORK;");
  define("Numeric(6,0)");
  EXPECT_EQ((TextRows{{"2.0"}}), stored(*c, "1.6"));

  // Normalised for two decimals now, the value is refused by the row check, which still
  // keeps none: as on a new connection.
  run(*c, "UPDATE _dd_fields SET decimals = 2 WHERE table_name = 'num';");
  std::string here, there;
  const int codeHere = errorCode([&] { stored(*c, "1.27"); }, &here);
  auto fresh = Connection::toDictionary(file, "AdsSys", "9062");
  const int codeThere = errorCode([&] { stored(*fresh, "1.27"); }, &there);
  EXPECT_NE(0, codeThere) << there;
  EXPECT_EQ(codeThere, codeHere) << here;
  EXPECT_EQ(there, here);
}

}  // namespace
}  // namespace engine
