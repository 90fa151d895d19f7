// The shell on a target that records what it is asked: statement splitting around
// meta-commands, output format, error reports and the exit status.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/base/error.h"
#include "tools/brvsql/shell.h"

namespace brvsql {
namespace {

// Stands in for a database: words found in the statement text choose what happens, so a script
// decides by its own wording whether a statement fails, returns, opens a transaction or yields
// rows. The search is case-sensitive and looks inside literals too, which is how VALUES ('fail')
// fails.
class RecordingTarget : public Target {
 public:
  void run(const std::string& statement,
           const std::vector<std::pair<std::string, engine::Value>>& params,
           engine::script::RowSink& sink, engine::SourcePosition start) override {
    // Recorded before the throw below, so a failing statement still counts; tests tell from the
    // size of this list whether the shell went on.
    statements.push_back(statement);
    starts.emplace_back(start.line, start.column);
    lastParams = params;
    // Set anew on each run, so the flag speaks for the latest statement only.
    returned = statement.find("RETURN") != std::string::npos;
    if (statement.find("fail") != std::string::npos) throw engine::Error(7057, "key violation");
    // Only rollback() clears this flag; a ROLLBACK WORK statement passed to run() leaves it set.
    if (statement.find("BEGIN") != std::string::npos) transaction = true;
    if (statement.find("SELECT") != std::string::npos) {
      sink.columns({"Obd", "Zod"});
      // Together the rows hold text, a null, an integer, doubles, and a tab, a line break and a
      // backslash in one field, so a single SELECT exercises the formatting of them all.
      sink.row({std::string("201809"), std::monostate{}});
      sink.row({std::int64_t{7}, std::string("a\tb\nc\\")});
      sink.row({0.07, 2.5});
    }
  }
  bool scriptReturned() override { return returned; }
  bool inTransaction() override { return transaction; }
  void rollback() override {
    transaction = false;
    rolledBack = true;
  }
  // The names are not in alphabetical order, which lets the .tables test see that the shell sorts
  // them.
  std::vector<std::string> tables() override { return {"cis_rok", "cis_obd"}; }
  std::vector<std::pair<std::string, std::string>> objects() override {
    return {{"table", "cis_obd"}, {"user", "AdsSys"}};
  }
  std::string schema(const std::string& name) override { return "CREATE TABLE " + name + ";\n"; }
  std::int64_t open(const std::string& table, bool exclusive) override {
    opened.push_back(table + (exclusive ? " EXCLUSIVE" : ""));
    if (table == "locked") throw engine::Error(7008, "the table is open elsewhere");
    return 42;
  }
  void closeTable() override { ++closes; }
  void reindex(const std::string& table) override { reindexed.push_back(table); }

  std::vector<std::string> statements, opened, reindexed;
  std::vector<std::pair<int, int>> starts;  // line and column of each statement in the input
  std::vector<std::pair<std::string, engine::Value>> lastParams;
  bool transaction = false;
  bool returned = false;
  bool rolledBack = false;
  int closes = 0;
};

// Runs a whole script in its constructor and leaves the output, the errors, the status and the
// target to be examined. Target and streams are members, so they exist before the constructor body
// passes them to the local Shell and outlive it.
struct ShellRun {
  RecordingTarget target;
  std::ostringstream out, err;
  int status = -1;
  explicit ShellRun(const std::string& script, ShellSettings settings = {}) {
    Shell shell(target, {{"nObd", std::string("201809")}}, out, err, settings);
    std::istringstream in(script);
    shell.runScript(in);
    shell.finish();
    // Read after finish(), so that a problem known only at the end of the input, such as a
    // transaction left open, can count in the status.
    status = shell.exitStatus();
  }
};

TEST(Shell, PrintsRowsTabSeparatedWithHeader) {
  ShellRun r("SELECT * FROM cis_obd;\n");
  // The null prints as an empty field, and the tab, line break and backslash inside a value are
  // escaped, so each row stays on one line with its columns intact.
  EXPECT_EQ(r.out.str(),
            "Obd\tZod\n"
            "201809\t\n"
            "7\ta\\tb\\nc\\\\\n"
            "0.07\t2.5\n");
  EXPECT_EQ(r.err.str(), "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.target.lastParams.size(), 1u);
}

TEST(Shell, FailingStatementIsReportedAndTheScriptGoesOn) {
  // The first line ends in CR LF and the second in a comment: the quoted statement must show no
  // CR, and the comment must not become a third statement.
  ShellRun r("INSERT INTO t VALUES ('fail');\r\nINSERT INTO t VALUES (1); // fine\n");
  EXPECT_EQ(r.err.str(), "error 7057 at line 1 (INSERT INTO t VALUES ('fail');): key violation\n");
  EXPECT_EQ(r.target.statements.size(), 2u);
  EXPECT_EQ(r.status, 1);
}

TEST(Shell, ParseErrorIsReportedWithItsLineAndTheStatementsBeforeItRun) {
  ShellRun r("SELECT 1;\n\nIF 1 THEN SELECT 2;\n");
  EXPECT_EQ(r.err.str(),
            "error 2101 at line 3 (IF 1 THEN SELECT 2;): line 4, column 1: expected END to close "
            "the block, found the end of the script\n");
  EXPECT_EQ(r.target.statements, std::vector<std::string>{"SELECT 1;"});
  EXPECT_EQ(r.status, 1);
}

// CATCH without its ALL: the whole TRY block is one failed statement, its END included,
// however the lines come; read alone, "END;" would be SQLite's COMMIT. The statements after
// the block run on.
TEST(Shell, ABlockThatDoesNotParseIsSkippedWhole) {
  const std::string block =
      "TRY\n"
      "  INSERT INTO a VALUES (2);\n"
      "CATCH\n"
      "  ROLLBACK WORK;\n"
      "END;\n";
  // The same statements in two layouts, one per line and all on one line, because the skipping
  // must not depend on where lines break.
  const std::string scripts[] = {
      "BEGIN TRANSACTION;\nINSERT INTO a VALUES (1);\n" + block + "ROLLBACK WORK;\n",
      "BEGIN TRANSACTION; INSERT INTO a VALUES (1); TRY INSERT INTO a VALUES (2); CATCH "
      "ROLLBACK WORK; END; ROLLBACK WORK;\n"};
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    ShellRun r(script);
    // BEGIN, the first INSERT and the last ROLLBACK reach the target; a block cut at its inner
    // semicolons would add more.
    ASSERT_EQ(r.target.statements.size(), 3u);
    EXPECT_NE(r.target.statements[0].find("BEGIN TRANSACTION;"), std::string::npos);
    EXPECT_NE(r.target.statements[1].find("INSERT INTO a VALUES (1);"), std::string::npos);
    EXPECT_NE(r.target.statements[2].find("ROLLBACK WORK;"), std::string::npos);
    EXPECT_EQ(r.target.statements[2].find("END"), std::string::npos);
    EXPECT_NE(r.err.str().find("error 2101"), std::string::npos) << r.err.str();
    EXPECT_NE(r.err.str().find("expected ALL after CATCH"), std::string::npos) << r.err.str();
    EXPECT_EQ(r.status, 1);
  }
}

// A broken statement is named by its own first line, not by a comment before it, and the
// statements after it on its line keep their places in the input.
TEST(Shell, StatementsAroundABrokenOneKeepTheirPlaces) {
  ShellRun r(
      "SELECT 1;\n"
      "/* a note\n"
      "   of two lines */ CREATE TABLE u (a Bogus(3)) IN DATABASE; INSERT INTO a VALUES (2);\n");
  EXPECT_EQ(r.err.str(),
            "error 2101 at line 3 (CREATE TABLE u (a Bogus(3)) IN DATABASE;): line 3, column 38: "
            "field a: unknown type 'Bogus'\n");
  EXPECT_EQ(r.target.statements, (std::vector<std::string>{"SELECT 1;", "INSERT INTO a VALUES (2);"}));
  EXPECT_EQ(r.target.starts, (std::vector<std::pair<int, int>>{{1, 1}, {3, 61}}));
  EXPECT_EQ(r.status, 1);
}

TEST(Shell, StatementsRunOneByOneAsTheirSemicolonEndsThem) {
  RecordingTarget target;
  std::ostringstream out, err;
  Shell shell(target, {}, out, err);
  shell.feedLine("INSERT INTO a");
  EXPECT_TRUE(shell.inStatement());
  EXPECT_TRUE(target.statements.empty());
  shell.feedLine("VALUES (1); INSERT INTO a VALUES (2);");
  EXPECT_FALSE(shell.inStatement());
  ASSERT_EQ(target.statements.size(), 2u);
  // Each statement runs alone, with its place in the input, so that messages name the right
  // line without the text before it.
  EXPECT_EQ(target.statements[0], "INSERT INTO a\nVALUES (1);");
  EXPECT_EQ(target.statements[1], "INSERT INTO a VALUES (2);");
  EXPECT_EQ(target.starts, (std::vector<std::pair<int, int>>{{1, 1}, {2, 13}}));
  // A block waits for its END however many ";" it holds.
  shell.feedLine("IF 1 THEN");
  shell.feedLine("  INSERT INTO a VALUES (3);");
  EXPECT_TRUE(shell.inStatement());
  EXPECT_EQ(target.statements.size(), 2u);
  shell.feedLine("END;");
  EXPECT_FALSE(shell.inStatement());
  EXPECT_EQ(target.statements.size(), 3u);
  // A string or comment that goes on keeps the statement open, ";" or not.
  shell.feedLine("INSERT INTO a VALUES ('x;");
  // Although it starts with a dot, this line is no meta-command: the literal opened on the line
  // before is still open. After the statement ends, the unclosed comment alone keeps inStatement()
  // true.
  shell.feedLine(".tables');  /* a comment;");
  EXPECT_TRUE(shell.inStatement());
  shell.feedLine("*/");
  EXPECT_FALSE(shell.inStatement());
  EXPECT_EQ(target.statements.size(), 4u);
  // Had .tables been taken as a command, the table names would be here.
  EXPECT_EQ(out.str(), "");
}

TEST(Shell, MetaCommandsRunBetweenStatements) {
  ShellRun r("INSERT INTO a VALUES (1);\n"
        ".tables\n"
        "  .objects\n"
        ".schema cis_obd\n"
        ".open cis_obd\n"
        ".open cis_obd exclusive\n"
        ".reindex cis_obd\n"
        "INSERT INTO a VALUES (2);\n");
  // The tables come out sorted, and each .open prints the 42 that the target returned. The blanks
  // before .objects and the lower-case exclusive are accepted.
  EXPECT_EQ(r.out.str(),
            "cis_obd\ncis_rok\n"
            "table\tcis_obd\nuser\tAdsSys\n"
            "CREATE TABLE cis_obd;\n"
            "42\n42\n");
  EXPECT_EQ(r.target.opened, (std::vector<std::string>{"cis_obd", "cis_obd EXCLUSIVE"}));
  EXPECT_EQ(r.target.reindexed, std::vector<std::string>{"cis_obd"});
  ASSERT_EQ(r.target.statements.size(), 2u);
  EXPECT_EQ(r.target.statements[1], "INSERT INTO a VALUES (2);");
  EXPECT_EQ(r.target.starts[1], std::make_pair(8, 1));
  EXPECT_EQ(r.status, 0);
}

TEST(Shell, WrongMetaCommandsAreErrors) {
  // An engine::Error shows its number, as in "error 7008"; the shell's own complaints about a
  // command have none. These one-line scripts have no final line break, so the last line must run
  // without one.
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {".open locked EXCLUSIVE",
       "error 7008 at line 1 (.open locked EXCLUSIVE): the table is open elsewhere\n"},
      {".open", "error at line 1 (.open): .open: expected a name and optionally EXCLUSIVE\n"},
      {".open t SHARED",
       "error at line 1 (.open t SHARED): .open: expected EXCLUSIVE after the name, found "
       "SHARED\n"},
      {".schema a b", "error at line 1 (.schema a b): .schema: expected a name or nothing\n"},
      {".drop t", "error at line 1 (.drop t): unknown command .drop (.help lists the commands)\n"},
  };
  for (const Case& c : cases) {
    ShellRun r(c.line);
    EXPECT_EQ(r.err.str(), c.message) << c.line;
    EXPECT_EQ(r.status, 1) << c.line;
  }
}

TEST(Shell, BailStopsAtTheFirstFailureAndReturnEndsTheScript) {
  const char* script = "INSERT INTO a VALUES ('fail');\nINSERT INTO a VALUES (1);\n";
  ShellRun goesOn(script);
  EXPECT_EQ(goesOn.target.statements.size(), 2u);
  ShellSettings bail;
  bail.bail = true;
  ShellRun stops(script, bail);
  // The failing statement itself is the one recorded; the INSERT after it never reaches the
  // target.
  EXPECT_EQ(stops.target.statements.size(), 1u);
  EXPECT_EQ(stops.status, 1);

  // RETURN is the second statement recorded. It ends the script without an error, so neither the
  // later INSERT nor .tables runs and the status stays 0.
  ShellRun returns("INSERT INTO a VALUES (1);\nRETURN;\nINSERT INTO a VALUES (2);\n.tables\n");
  EXPECT_EQ(returns.target.statements.size(), 2u);
  EXPECT_EQ(returns.out.str(), "");
  EXPECT_EQ(returns.status, 0);
}

TEST(Shell, CsvAndNoHeader) {
  ShellSettings csv;
  csv.format = OutputFormat::Csv;
  ShellRun r("SELECT * FROM t;\n", csv);
  // CSV rows end in CR LF, and the value with a line break is quoted instead of escaped: its tab,
  // line break and backslash stay as they are. The null is again an empty field.
  EXPECT_EQ(r.out.str(), "Obd,Zod\r\n201809,\r\n7,\"a\tb\nc\\\"\r\n0.07,2.5\r\n");
  csv.header = false;
  ShellRun bare("SELECT * FROM t;\n", csv);
  // Searching backwards from position 0 can match only at the start, so this proves that the first
  // data row comes first, with no header before it.
  EXPECT_EQ(bare.out.str().rfind("201809,\r\n", 0), 0u);
}

TEST(Shell, TransactionLeftOpenIsRolledBackAndReported) {
  // Neither statement fails, so the status of 1 comes from the open transaction alone.
  ShellRun r("BEGIN TRANSACTION;\nINSERT INTO a VALUES (1);\n");
  EXPECT_TRUE(r.target.rolledBack);
  EXPECT_NE(r.err.str().find("ended inside a transaction"), std::string::npos);
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace brvsql
