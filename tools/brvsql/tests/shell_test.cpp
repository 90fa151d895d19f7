// The shell on a target that records what it is asked: statement splitting around
// meta-commands, output format, error reports and the exit status.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/error.h"
#include "tools/brvsql/shell.h"

namespace brvsql {
namespace {

class RecordingTarget : public Target {
 public:
  void run(const std::string& statement,
           const std::vector<std::pair<std::string, engine::Value>>& params,
           engine::script::RowSink& sink) override {
    statements.push_back(statement);
    lastParams = params;
    if (statement.find("fail") != std::string::npos) throw engine::Error(7057, "key violation");
    if (statement.find("BEGIN") == 0) transaction = true;
    if (statement.find("SELECT") == 0) {
      sink.columns({"Obd", "Zod"});
      sink.row({std::string("201809"), std::monostate{}});
      sink.row({std::int64_t{7}, std::string("a\tb\nc\\")});
      sink.row({0.07, 2.5});
    }
  }
  bool inTransaction() override { return transaction; }
  void rollback() override {
    transaction = false;
    rolledBack = true;
  }
  std::vector<std::string> tables() override { return {"cis_obd", "cis_rok"}; }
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
  std::vector<std::pair<std::string, engine::Value>> lastParams;
  bool transaction = false;
  bool rolledBack = false;
  int closes = 0;
};

struct ShellRun {
  RecordingTarget target;
  std::ostringstream out, err;
  int status = -1;
  explicit ShellRun(const std::string& script) {
    Shell shell(target, {{"nObd", std::string("201809")}}, out, err);
    std::istringstream in(script);
    shell.runScript(in);
    shell.finish();
    status = shell.exitStatus();
  }
};

TEST(Shell, PrintsRowsTabSeparatedWithHeader) {
  ShellRun r("SELECT * FROM cis_obd;\n");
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
  ShellRun r("INSERT INTO t VALUES ('fail');\r\nINSERT INTO t VALUES (1); // fine\n");
  EXPECT_EQ(r.err.str(), "error 7057: key violation\n");
  EXPECT_EQ(r.target.statements.size(), 2u);
  EXPECT_EQ(r.status, 1);
}

TEST(Shell, ParseErrorIsReportedWithItsLine) {
  ShellRun r("SELECT 1;\nIF 1 THEN SELECT 2;\n");
  EXPECT_EQ(r.err.str().rfind("error 2101: line 3, column 1: expected END", 0), 0u) << r.err.str();
  EXPECT_TRUE(r.target.statements.empty());
  EXPECT_EQ(r.status, 1);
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
  EXPECT_EQ(r.out.str(),
            "cis_obd\ncis_rok\n"
            "table\tcis_obd\nuser\tAdsSys\n"
            "CREATE TABLE cis_obd;\n"
            "42\n42\n");
  EXPECT_EQ(r.target.opened, (std::vector<std::string>{"cis_obd", "cis_obd EXCLUSIVE"}));
  EXPECT_EQ(r.target.reindexed, std::vector<std::string>{"cis_obd"});
  ASSERT_EQ(r.target.statements.size(), 2u);
  EXPECT_EQ(r.target.statements[1], "INSERT INTO a VALUES (2);");
  EXPECT_EQ(r.status, 0);
}

TEST(Shell, WrongMetaCommandsAreErrors) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {".open locked EXCLUSIVE", "error 7008: the table is open elsewhere\n"},
      {".open", "error: .open: expected a name and optionally EXCLUSIVE\n"},
      {".open t SHARED", "error: .open: expected EXCLUSIVE after the name, found SHARED\n"},
      {".schema", "error: .schema: expected a name\n"},
      {".drop t", "error: unknown command .drop (known: .tables .objects .schema .open .reindex)\n"},
  };
  for (const Case& c : cases) {
    ShellRun r(c.line);
    EXPECT_EQ(r.err.str(), c.message) << c.line;
    EXPECT_EQ(r.status, 1) << c.line;
  }
}

TEST(Shell, TransactionLeftOpenIsRolledBackAndReported) {
  ShellRun r("BEGIN TRANSACTION;\nINSERT INTO a VALUES (1);\n");
  EXPECT_TRUE(r.target.rolledBack);
  EXPECT_NE(r.err.str().find("ended inside a transaction"), std::string::npos);
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace brvsql
