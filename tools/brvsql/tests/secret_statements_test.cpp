// Which typed statements are kept out of the history: every form that can carry a password,
// however it is quoted or spread over lines, and none of the ordinary ones.
#include <gtest/gtest.h>

#include <string>

#include "tools/brvsql/secret_statements.h"

namespace brvsql {
namespace {

TEST(SecretStatements, EveryFormThatCanCarryAPasswordIsKeptOut) {
  const char* withPassword[] = {
      "CREATE DATABASE \"/data/x.add\" PASSWORD 'secret' ENCRYPT False;",
      "create database '/data/x.add'\n  password 'secret' encrypt false;",
      "CREATE DATABASE \"x.add\" /* the admin's */ PaSsWoRd 'secret';",
      "EXECUTE PROCEDURE sp_CreateUser('bob', 'secret', '');",
      "execute procedure SP_CREATEUSER('bob',\n'secret', '');",
      "EXECUTE PROCEDURE \"sp_CreateUser\"('bob', 'secret', '');",
      "EXECUTE PROCEDURE [sp_CreateUser]('bob', 'secret', '');",
      "EXECUTE PROCEDURE sp_CreateLink('org', '..\\bvico.add', FALSE, FALSE, FALSE, 'AdsSys', 'secret');",
      "EXECUTE PROCEDURE sp_ModifyDatabase('ADMIN_PASSWORD', 'secret');",
      "EXECUTE PROCEDURE sp_ModifyUserProperty('bob', 'USER_PASSWORD', 'secret');",
      "EXECUTE PROCEDURE wrapper('ADMIN_PASSWORD', 'secret');",
      "SELECT 1; EXECUTE PROCEDURE sp_CreateUser('bob', 'secret', '');",
      "DECLARE @password STRING;",
      // A literal left open cannot be told from the rest: kept out.
      "EXECUTE PROCEDURE x('it''s open",
  };
  for (const char* text : withPassword) EXPECT_TRUE(mayCarryPassword(text)) << text;
}

TEST(SecretStatements, OrdinaryStatementsAndCommandsStayInTheHistory) {
  const char* ordinary[] = {
      "SELECT Obd FROM cis_obd WHERE Obd > '201801';",
      "SELECT 'pass' || 'word' AS w;",  // no token names a password
      "EXECUTE PROCEDURE sp_ModifyTableProperty('cis_obd', 'Table_Memo_Block_Size', '64');",
      "GRANT SELECT ON cis_obd TO [PUBLIC];",
      ".tables",
      "",
  };
  for (const char* text : ordinary) EXPECT_FALSE(mayCarryPassword(text)) << text;
}

}  // namespace
}  // namespace brvsql

namespace brvsql {
namespace {

// A failure line quotes the start of its statement: the literals of a statement that may
// carry a password are masked there, those of others stay as written.
TEST(SecretStatements, PasswordLiteralsAreMaskedInReports) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"CREATE DATABASE 'x.add' PASSWORD 'Tajne1' ENCRYPT False;",
       "CREATE DATABASE '***' PASSWORD '***' ENCRYPT False;"},
      {"EXECUTE PROCEDURE sp_CreateUser('bob', 'it''s secret', '');",
       "EXECUTE PROCEDURE sp_CreateUser('***', '***', '***');"},
      {"CREATE DATABASE 'x.add' PASSWORD 'unterminated", "CREATE DATABASE '***"},
      {"SELECT 'plain' FROM t;", "SELECT 'plain' FROM t;"},
  };
  for (const Case& k : cases) EXPECT_EQ(k.shown, withPasswordsMasked(k.text)) << k.text;
}

}  // namespace
}  // namespace brvsql
