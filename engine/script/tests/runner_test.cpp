// Running scripts against SQLite: the builder's scripts as they stand, parameters, transactions
// with TRY ... CATCH ALL ... RAISE, IF on parameters and TOP.
#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "engine/script/interpreter.h"
#include "engine/script/parser.h"
#include "engine/script/script_error.h"
#include "sqlite_test_host.h"

namespace engine::script {
namespace {

using testing::CollectingSink;
using testing::SqliteTestHost;

// Path and password are pasted in without escaping, so the path must hold no double quote and the
// password no apostrophe. The backslashes of a Windows path need no care: the test that uses this
// expects them back unchanged.
std::string creatingScript(const std::string& path, const std::string& password) {
  return "BEGIN TRANSACTION; \n"
         "TRY  \n"
         "  CREATE DATABASE \"" + path + "\" PASSWORD '" + password + "' ENCRYPT False;  \n"
         "  COMMIT WORK;  \n"
         "CATCH ALL  \n"
         "  ROLLBACK WORK;  \n"
         "  RAISE;  \n"
         "END;  \n";
}

// The inner IF is closed by a plain END, and a second END closes the TRY, so this text also checks
// that the two are paired correctly. Both branches pass the same arguments; only the procedure's
// name tells which one ran.
const char* const kTriggerSwitchingScript =
    "BEGIN TRANSACTION; \n"
    "TRY  \n"
    "  if :Trigger=True then  \n"
    "    EXECUTE PROCEDURE sp_EnableTriggers( NULL, NULL, TRUE, 0 );  \n"
    "  else  \n"
    "    EXECUTE PROCEDURE sp_DisableTriggers( NULL, NULL, TRUE, 0 );  \n"
    "  end;  \n"
    "  COMMIT WORK;  \n"
    "CATCH ALL  \n"
    "  ROLLBACK WORK;  \n"
    "  RAISE;  \n"
    "END;  \n";

TEST(Runner, CreatingScriptCreatesTheDictionaryAndCommits) {
  SqliteTestHost host;
  Interpreter run(host);
  run.runText(creatingScript("C:\\BRVN\\BRVN-D10\\COMMON\\bvcom.add", "9062"), nullptr);
  // ASSERT rather than EXPECT, because the lines below index databases[0], which must not be
  // touched when the list is empty.
  ASSERT_EQ(host.databases.size(), 1u);
  EXPECT_EQ(host.databases[0].path, "C:\\BRVN\\BRVN-D10\\COMMON\\bvcom.add");
  EXPECT_EQ(host.databases[0].password, "9062");
  EXPECT_FALSE(host.databases[0].encrypt);
  // A rollback would leave no transaction open either, but that path ends in RAISE, which would
  // have thrown out of runText. Reaching this line with none open therefore means that COMMIT WORK
  // ran.
  EXPECT_FALSE(host.inTransaction());
}

TEST(Runner, PasswordCanArriveAsParameter) {
  SqliteTestHost host;
  Interpreter run(host);
  // The name is given without the colon that marks the parameter in the script.
  run.setParameter("AdminPassword", std::string("secret"));
  run.runText("CREATE DATABASE \"/tmp/x/bvico.add\" PASSWORD :AdminPassword ENCRYPT False;",
              nullptr);
  ASSERT_EQ(host.databases.size(), 1u);
  EXPECT_EQ(host.databases[0].password, "secret");
}

TEST(Runner, TriggerSwitchingScriptCallsTheSystemProcedureTheParameterChooses) {
  // The parameter may come as a number or as text, and the script compares either with True: 1 and
  // "True" take the first branch, 0 and "false" the ELSE.
  struct Case {
    engine::Value trigger;
    bool enable;
  } cases[] = {{std::int64_t{1}, true},
               {std::int64_t{0}, false},
               {std::string("True"), true},
               {std::string("false"), false}};
  for (const auto& [trigger, enable] : cases) {
    // A fresh host for each case, so that systemCalls holds the calls of this run alone and the
    // count of one is exact.
    SqliteTestHost host;
    Interpreter run(host);
    run.setParameter("Trigger", trigger);
    run.runText(kTriggerSwitchingScript, nullptr);
    ASSERT_EQ(host.systemCalls.size(), 1u);
    const auto& call = host.systemCalls[0];
    EXPECT_EQ(call.name, enable ? "sp_EnableTriggers" : "sp_DisableTriggers");
    ASSERT_EQ(call.args.size(), 4u);
    EXPECT_TRUE(engine::isNull(call.args[0]));
    EXPECT_TRUE(engine::isNull(call.args[1]));
    // The script's literal TRUE reaches the procedure as the integer 1.
    EXPECT_EQ(call.args[2], engine::Value(std::int64_t{1}));
    EXPECT_EQ(call.args[3], engine::Value(std::int64_t{0}));
    EXPECT_FALSE(host.inTransaction());
  }
}

// The script spells one parameter :nObd, :NOBD and :nobd, and the other is set as NROK but read as
// :nRok. Names are folded to lower case, so each set of spellings shares one value. The first
// INSERT sees a count of 0 and adds its row; the second sees 1 and adds nothing.
TEST(Runner, ParameterUsedTwiceTakesOneValue) {
  SqliteTestHost host;
  host.execute("CREATE TABLE cis_obd (Obd TEXT, Zod TEXT, Rok TEXT)", {}, nullptr);
  Interpreter run(host);
  run.setParameter("nObd", std::string("201809"));
  run.setParameter("NROK", std::string("2018"));
  run.runText(
      "INSERT INTO cis_obd (Obd, Zod, Rok) SELECT :nObd, '''', :nRok\n"
      "  WHERE (SELECT COUNT(*) FROM cis_obd WHERE Obd = :NOBD) <= 0;\n"
      "INSERT INTO cis_obd (Obd, Zod, Rok) SELECT :nObd, '''', :nRok\n"
      "  WHERE (SELECT COUNT(*) FROM cis_obd WHERE Obd = :nobd) <= 0;",
      nullptr);
  EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM cis_obd"), engine::Value(std::int64_t{1}));
  // In SQL '''' is a text of one apostrophe, so the row joins up as 201809, ' and 2018. A doubled
  // quote handled wrongly on the way to SQLite would show here.
  EXPECT_EQ(host.scalar("SELECT Obd || Zod || Rok FROM cis_obd"),
            engine::Value(std::string("201809'2018")));
}

TEST(Runner, MissingParameterIsNamed) {
  SqliteTestHost host;
  Interpreter run(host);
  try {
    run.runText("SELECT :Roz;", nullptr);
    FAIL() << "ran without the parameter";
  } catch (const engine::Error& e) {
    EXPECT_EQ(e.code(), code::ParameterMissing);
    // The script writes :Roz, but the message has roz, because binding names are lower-cased.
    EXPECT_NE(std::string(e.what()).find("parameter roz has no value"), std::string::npos);
  }
}

// Two tables and their rows are created, then a key violation fails the script: CATCH ALL
// rolls everything back and RAISE hands the failing statement's own error to the caller.
TEST(Runner, FailureInsideTryRollsBackEverythingAndRaisesTheOriginalError) {
  SqliteTestHost host;
  Interpreter run(host);
  // The unique index on a.k makes the third INSERT fail, since 'x' is already there. COMMIT WORK
  // is then skipped and control goes to CATCH ALL with both tables and two rows still uncommitted.
  const char* script =
      "BEGIN TRANSACTION;\n"
      "TRY\n"
      "  CREATE TABLE a (k Char(5), n Short) IN DATABASE;\n"
      "  CREATE TABLE b (k Char(5)) IN DATABASE;\n"
      "  CREATE UNIQUE INDEX a_k ON a (k);\n"
      "  INSERT INTO a VALUES ('x', 1);\n"
      "  INSERT INTO b VALUES ('y');\n"
      "  INSERT INTO a VALUES ('x', 2);\n"
      "  COMMIT WORK;\n"
      "CATCH ALL\n"
      "  ROLLBACK WORK;\n"
      "  RAISE;\n"
      "END;\n";
  try {
    run.runText(script, nullptr);
    FAIL() << "the duplicate key was accepted";
  } catch (const engine::Error& e) {
    EXPECT_EQ(e.code(), engine::code::KeyViolation);
    EXPECT_NE(std::string(e.what()).find("UNIQUE"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(host.inTransaction());
  // SQLite undoes CREATE TABLE on rollback as it does rows, so its own catalogue must be empty.
  // The host's tables list would not do for this check: it is a plain vector that a rollback
  // leaves as it is.
  EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"),
            engine::Value(std::int64_t{0}));
}

// The host throws an engine error for the name sp_Fail. With no RAISE in the CATCH ALL block the
// error ends there, and the statement after END still runs.
TEST(Runner, CatchWithoutRaiseSwallowsTheErrorAndGoesOn) {
  SqliteTestHost host;
  host.execute("CREATE TABLE log (m TEXT)", {}, nullptr);
  Interpreter run(host);
  run.runText(
      "TRY\n  EXECUTE PROCEDURE sp_Fail();\nCATCH ALL\n  INSERT INTO log VALUES ('caught');\nEND;\n"
      "INSERT INTO log VALUES ('after');",
      nullptr);
  EXPECT_EQ(host.scalar("SELECT group_concat(m, ',') FROM log"),
            engine::Value(std::string("caught,after")));
}

// There is no CATCH to roll back here, so the interpreter must do it. Its rollBackLeftOpen acts
// only if no transaction was open beforehand, which holds because the table is created outside
// one. The table thus survives and only the inserted row goes.
TEST(Runner, ErrorOutsideTryRollsBackTheTransactionTheScriptBegan) {
  SqliteTestHost host;
  host.execute("CREATE TABLE t (a INTEGER)", {}, nullptr);
  Interpreter run(host);
  EXPECT_THROW(run.runText("BEGIN TRANSACTION; INSERT INTO t VALUES (1); SELECT * FROM nope;"
                           " COMMIT WORK;",
                           nullptr),
               engine::Error);
  EXPECT_FALSE(host.inTransaction());
  EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM t"), engine::Value(std::int64_t{0}));
}

TEST(Runner, RaiseOutsideCatchIsAnError) {
  SqliteTestHost host;
  Interpreter run(host);
  try {
    run.runText("SELECT 1;\n  RAISE;", nullptr);
    FAIL();
  } catch (const engine::Error& e) {
    EXPECT_EQ(e.code(), code::NothingToRaise);
    // The position is that of RAISE itself: the second line, after two blanks.
    EXPECT_NE(std::string(e.what()).find("line 2, column 3"), std::string::npos) << e.what();
  }
}

TEST(Runner, IfOnParametersWithElseIf) {
  SqliteTestHost host;
  host.execute("CREATE TABLE t (a TEXT)", {}, nullptr);
  const char* script =
      "IF :n > 10 THEN INSERT INTO t VALUES ('big');\n"
      "ELSEIF :n IS NULL THEN INSERT INTO t VALUES ('none');\n"
      "ELSEIF :s = 'abc' THEN INSERT INTO t VALUES ('abc');\n"  // trailing blanks do not count
      "ELSE INSERT INTO t VALUES ('small');\n"
      "END IF;";
  // 11 is over 10 and takes the first branch. A null is not greater than 10, so it falls through
  // to IS NULL. 3 fails both tests and leaves the choice to :s, where "abc" with three blanks
  // equals 'abc'. 2.5 with "x" matches nothing and reaches ELSE.
  struct Case {
    engine::Value n;
    std::string s;
    std::string expected;
  } cases[] = {
      {std::int64_t{11}, "", "big"},
      {std::monostate{}, "", "none"},
      {std::int64_t{3}, "abc   ", "abc"},
      {2.5, "x", "small"},
  };
  for (const Case& c : cases) {
    // The host is shared by the cases and scalar reads the first row only, so a row left from the
    // case before would be taken for this one's result.
    host.execute("DELETE FROM t", {}, nullptr);
    Interpreter run(host);
    run.setParameter("n", c.n);
    run.setParameter("s", c.s);
    run.runText(script, nullptr);
    EXPECT_EQ(host.scalar("SELECT a FROM t"), engine::Value(c.expected));
  }
}

// The default rows of a new year: each group is inserted only while its tables are empty.
TEST(Runner, GuardedInsertsRunOnlyOnEmptyTables) {
  SqliteTestHost host;
  host.execute("CREATE TABLE cis_kat (KatCis TEXT, KatNaz TEXT)", {}, nullptr);
  host.execute("CREATE TABLE cis_kav (KatCis TEXT, CpvCis TEXT)", {}, nullptr);
  host.execute("CREATE TABLE cis_rok (Rok TEXT, Roz TEXT)", {}, nullptr);
  const char* script =
      "IF (SELECT COUNT(*) FROM cis_kat) <= 0 AND (SELECT COUNT(*) FROM cis_kav) <= 0 THEN\n"
      "  INSERT INTO cis_kat VALUES ('01', 'Vajcia');\n"
      "  INSERT INTO cis_kav VALUES ('01', '03142500-3');\n"
      "END IF;\n"
      "IF (SELECT COUNT(*) FROM cis_rok WHERE Rok = :nRok) <= 0 THEN\n"
      "  INSERT INTO cis_rok VALUES (:nRok, :Roz);\n"
      "END IF;\n";
  // The first pass finds counts of 0 and inserts; the second finds 1, and 1 <= 0 is false, so
  // every count stays at one. Each pass has its own interpreter, so only the database carries
  // state between them.
  for (int i = 0; i < 2; ++i) {
    Interpreter run(host);
    run.setParameter("nRok", std::string("2019"));
    run.setParameter("Roz", std::string("0"));
    run.runText(script, nullptr);
  }
  EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM cis_kat"), engine::Value(std::int64_t{1}));
  EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM cis_kav"), engine::Value(std::int64_t{1}));
  EXPECT_EQ(host.scalar("SELECT Rok || '/' || Roz FROM cis_rok"), engine::Value(std::string("2019/0")));
  // One of the pair already filled: neither receives defaults.
  host.execute("DELETE FROM cis_kav", {}, nullptr);
  // cis_kat still has its row and cis_kav has none, so the condition is 1 <= 0 AND 0 <= 0, which
  // is false, and cis_kav stays empty.
  Interpreter run(host);
  run.setParameter("nRok", std::string("2019"));
  run.setParameter("Roz", std::string("0"));
  run.runText(script, nullptr);
  EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM cis_kav"), engine::Value(std::int64_t{0}));
}

TEST(Runner, TopLimitsTheRowsOfAQuery) {
  SqliteTestHost host;
  host.execute("CREATE TABLE cis_obd (Obd TEXT)", {}, nullptr);
  // Inserted out of order, so that the expected rows can come only from sorting before the limit
  // is applied.
  host.execute("INSERT INTO cis_obd VALUES ('201903'), ('201809'), ('201901')", {}, nullptr);
  Interpreter run(host);
  CollectingSink sink;
  // TOP 1 becomes LIMIT 1 and gives 201809. START AT counts from 1, so TOP 2 START AT 2 becomes
  // LIMIT 2 OFFSET (2) - 1: it skips 201809 and gives 201901 and 201903.
  run.runText("SELECT TOP 1 Obd FROM cis_obd ORDER BY Obd ASC;\n"
              "SELECT TOP 2 START AT 2 Obd FROM cis_obd ORDER BY Obd;",
              &sink);
  ASSERT_EQ(sink.headers.size(), 2u);
  EXPECT_EQ(sink.headers[0], std::vector<std::string>{"Obd"});
  // One sink serves both queries: it gets a header from each, while their rows follow one another
  // in a single list, 1 + 2 = 3.
  ASSERT_EQ(sink.rows.size(), 3u);
  EXPECT_EQ(sink.rows[0][0], engine::Value(std::string("201809")));
  EXPECT_EQ(sink.rows[1][0], engine::Value(std::string("201901")));
  EXPECT_EQ(sink.rows[2][0], engine::Value(std::string("201903")));
}

}  // namespace
}  // namespace engine::script
