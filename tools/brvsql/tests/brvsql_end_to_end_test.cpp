// The brvsql program itself on real dictionaries in a temporary directory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/connection/session.h"
#include "engine/settings/settings.h"
#include "engine/store/collation.h"
#include "engine/store/dictionary.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps every byte as the program wrote it, which the "\r\n" of the CSV test relies
// on. A file that cannot be opened reads as an empty string, so a missing status file shows up as
// an exception from std::stoi in runArgs().
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary: it truncates what was there and is closed at the end of the
// statement, so the whole text is on disk before a child process reads it.
void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Single quotes for the command shell, which then takes the text literally. `s` must hold no
// single quote of its own, as nothing is escaped here.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// What one run of the program left behind: its exit status and all it wrote to each stream. The
// texts are copies, since the next run overwrites the files they came from.
struct Result {
  int status;
  std::string out, err;
};

// Each test starts the real program as a child process through the command shell and judges it by
// exit status, output and error text. Runs share nothing but the files under dir_, so what a later
// run sees of an earlier one was written to disk and committed. Most tests call createDictionary()
// first and pass its quoted path as the target of every later run. A few also use the engine
// within the test process, to hold a table open or to build an index under another collator
// version.
class BrvsqlProgram : public ::testing::Test {
 protected:
  // The random number in the name keeps apart tests that run at the same time in separate
  // processes.
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("brvsql-test-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  // This runs after a fatal failure in the test body too, so dictionaries of failed tests do not
  // pile up.
  void TearDown() override { fs::remove_all(dir_); }

  // Runs brvsql with `args` and `script` as its script file.
  Result run(const std::string& args, const std::string& script) {
    // The script path is put last, so `args` must already end with the target. The same file is
    // rewritten on every call.
    writeFile(dir_ / "script.sql", script);
    return runArgs(args + " " + quoted((dir_ / "script.sql").string()));
  }

  // Runs brvsql with `args` alone, its standard input empty; `prefix` goes before the program.
  Result runArgs(const std::string& args, const std::string& prefix = "") {
    // The "; echo $?" runs whether the program succeeds or not and saves its plain exit status, so
    // the value std::system returns need not be decoded. Only standard input is cut off: a program
    // that opens /dev/tty itself still reaches the terminal, unless `prefix` prevents it.
    std::string command = prefix + std::string(BRVSQL_PATH) + " " + args + " < /dev/null > " +
                          quoted((dir_ / "out").string()) + " 2> " +
                          quoted((dir_ / "err").string()) + "; echo $? > " +
                          quoted((dir_ / "status").string());
    // -1 means that the command shell could not be started. The failure is recorded without
    // leaving the function, because the fatal ASSERT macros only work in functions returning void.
    if (std::system(command.c_str()) == -1) ADD_FAILURE() << "cannot run " << command;
    return {std::stoi(readFile(dir_ / "status")), readFile(dir_ / "out"), readFile(dir_ / "err")};
  }

  // The dictionary created by the builder's eight lines with the configured password.
  fs::path createDictionary() {
    // Nothing here makes the ORG directory: CREATE DATABASE has to. The target is dir_ itself, as
    // there is no dictionary to connect to yet.
    fs::path file = dir_ / "ORG" / "bvico.add";
    Result r = run(quoted(dir_.string()),
                   "BEGIN TRANSACTION; \nTRY  \n  CREATE DATABASE \"" + file.string() +
                       "\" PASSWORD '" + engine::passwords().admin +
                       "' ENCRYPT False;  \n  COMMIT WORK;  \nCATCH ALL  \n  ROLLBACK WORK;  \n"
                       "  RAISE;  \nEND;  \n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(file));
    return file;
  }

  // A new dictionary, `target` its quoted path, with the users "public", of the configured
  // password, and "bob", a table t (a Integer), and what `more` makes after them.
  void dictionaryWithUsers(const std::string& more, std::string& target) {
    // The path comes back through a reference because ASSERT_EQ below needs a void function. A
    // fatal failure ends only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // as well.
    target = quoted(createDictionary().string());
    // No --param is given for :PublicPassword, so the program has to supply that value by itself
    // for this setup to succeed.
    Result setup = run(target,
                       "EXECUTE PROCEDURE sp_CreateUser('public', :PublicPassword, '');\n"
                       "EXECUTE PROCEDURE sp_CreateUser('bob', 'Bob-pw1', '');\n"
                       "CREATE TABLE t (a Integer) IN DATABASE;\n" +
                           more);
    ASSERT_EQ(setup.status, 0) << setup.err;
  }

  // `.dump t` of `target`, then t emptied and loaded back from that dump; the dump's text.
  void dumpAndReload(const std::string& target, std::string& dumped) {
    Result dump = runArgs("-c '.dump t' " + target);
    ASSERT_EQ(dump.status, 0) << dump.err;
    // The dump is used as a script just as it was printed. The DELETE before it leaves t with no
    // rows but those the dump brings back.
    Result reload = run(target, "DELETE FROM t;\n" + dump.out);
    EXPECT_EQ(reload.status, 0) << reload.err << dump.out;
    dumped = dump.out;
  }

  // Holds the dictionaries as well as script.sql, out, err and status, the last four replaced run
  // by run.
  fs::path dir_;
};

// The rejected fourth line must not stop the SELECT and .tables after it, and the status still has
// to be 1 at the end. The row shows that 201809, given on the command line, fits the Char(6)
// column unchanged.
TEST_F(BrvsqlProgram, RunsScriptPrintsRowsAndReportsFailures) {
  fs::path dict = createDictionary();
  Result r = run("--param nObd=201809 " + quoted(dict.string()),
                 "CREATE TABLE cis_obd (Obd Char(6), Poc Numeric(9,3)) IN DATABASE;\n"
                 "EXECUTE PROCEDURE sp_CreateIndex90('cis_obd', 'cis_obd.adi', '[OBD]', 'Obd', '',"
                 " 2051, 512, '');\n"
                 "INSERT INTO cis_obd VALUES (:nObd, 0.07);\n"
                 "INSERT INTO cis_obd VALUES (:nObd, 1);  // the same key again\n"
                 "SELECT TOP 1 Obd, Poc FROM cis_obd ORDER BY Obd;\n"
                 ".tables\n");
  EXPECT_EQ(r.out, "Obd\tPoc\n201809\t0.07\ncis_obd\n");
  // rfind with position 0 can only match at the very start, so this is a prefix test: code, line
  // and quoted statement are fixed, the message after them is free. The trailing // comment is not
  // part of the quoted text.
  EXPECT_EQ(r.err.rfind("error 7057 at line 4 (INSERT INTO cis_obd VALUES (:nObd, 1);): ",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(r.status, 1);
}

TEST_F(BrvsqlProgram, WrongPasswordIsRefused) {
  fs::path dict = createDictionary();
  Result r = run("--password Xq7secret " + quoted(dict.string()), "SELECT 1;\n");
  // 2 stands for a session that never began, unlike the 1 of a failed statement; the empty output
  // confirms that the SELECT did not run.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("error ", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find("Xq7secret"), std::string::npos) << "the password must not be shown";
}

TEST_F(BrvsqlProgram, ExclusiveOpenFailsWhileTheTableIsOpenElsewhere) {
  fs::path dict = createDictionary();
  Result created = run(quoted(dict.string()),
                       "CREATE TABLE t (a Char(3)) IN DATABASE;\nINSERT INTO t VALUES ('x');\n");
  ASSERT_EQ(created.status, 0) << created.err;
  {
    // This process holds the table open in shared mode while a child process asks for it
    // exclusively, so the conflict is between two processes and not within one session.
    auto holder = engine::connection::Session::toDictionary(dict, "AdsSys", engine::passwords().admin);
    auto table = holder->dictionary()->openTable("t", engine::OpenMode::Shared,
                                                 engine::CollationMismatch::Error);
    Result busy = run(quoted(dict.string()), ".open t EXCLUSIVE\n");
    EXPECT_EQ(busy.status, 1);
    EXPECT_EQ(busy.err.rfind("error ", 0), 0u);
    EXPECT_EQ(busy.out, "");
    // The table is closed here and the session goes at the end of the block. Both must be gone
    // before the next run, which expects to get the table for itself.
    table->close();
  }
  Result free = run(quoted(dict.string()), ".open t EXCLUSIVE\n");
  EXPECT_EQ(free.status, 0) << free.err;
  // The one row inserted above: .open prints the record count.
  EXPECT_EQ(free.out, "1\n");
}

TEST_F(BrvsqlProgram, TableIndexedUnderAnotherCollatorVersionIsRefusedUntilReindexed) {
  fs::path dict = createDictionary();
  Result created = run(quoted(dict.string()),
                       "CREATE TABLE t (a Char(3)) IN DATABASE;\n"
                       "EXECUTE PROCEDURE sp_CreateIndex90( 't', 't.adi', '[A]', 'a', '', 2, 512, '' );\n"
                       "INSERT INTO t VALUES ('x');\n");
  ASSERT_EQ(created.status, 0) << created.err;
  // The stamp a newer collation library would leave behind.
  const fs::path adi = dict.parent_path() / "t.adi";
  std::ifstream in(adi);
  std::stringstream stamped;
  // Only the line that starts with "collation" and a tab is replaced; the others are copied with
  // the line break that getline removed.
  for (std::string line; std::getline(in, line);)
    stamped << (line.rfind("collation\t", 0) == 0 ? "collation\tsk\t999.999" : line) << "\n";
  in.close();
  // The old content had to be read completely first, as opening with trunc empties the file. The
  // temporary stream closes at once, so the next run sees the new stamp.
  std::ofstream(adi, std::ios::trunc) << stamped.str();

  // A query and a plain .open must both be refused with the same code, each in a fresh process.
  for (const char* script : {"SELECT count(*) FROM t;\n", ".open t\n"}) {
    Result refused = run(quoted(dict.string()), script);
    EXPECT_EQ(refused.status, 1) << script;
    EXPECT_EQ(refused.err.rfind("error 5175 ", 0), 0u) << refused.err;
  }
  // The SELECT follows in the same session, so the repair has to take effect without reconnecting.
  Result repaired = run(quoted(dict.string()), ".reindex t\nSELECT count(*) FROM t;\n");
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  // A loose search, because the header line for count(*) comes before the value.
  EXPECT_NE(repaired.out.find("1\n"), std::string::npos) << repaired.out;
}

TEST_F(BrvsqlProgram, StartFailuresExitWithStatusTwo) {
  Result missing = run(quoted((dir_ / "nowhere" / "bvico.add").string()), "SELECT 1;\n");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.rfind("error ", 0), 0u) << missing.err;
  // The directory exists, so the unknown option is the only thing wrong with this command line.
  Result usage = run("--bogus " + quoted(dir_.string()), "SELECT 1;\n");
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err.rfind("brvsql: unknown option --bogus\nusage: brvsql", 0), 0u) << usage.err;
}

TEST_F(BrvsqlProgram, DirectoryTargetOpensFreeTables) {
  for (const char* file : {"k118cale.dbf", "k118cale.ntx"}) {
    fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "EXPORT" / file, dir_ / file);
  }
  Result r = run(quoted(dir_.string()), ".tables\n.open k118cale\n.reindex k118cale\n.open k118cale EXCLUSIVE\n.objects\n");
  // One name from .tables and the count 8 from each .open; .reindex prints nothing. The second
  // .open gets exclusive use although the same session has opened the table before.
  EXPECT_EQ(r.out, "k118cale\n8\n8\n");
  EXPECT_EQ(r.err, "error 2106 at line 5 (.objects): .objects needs a dictionary, not a directory\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(BrvsqlProgram, ScriptCases) {
  fs::path dict = createDictionary();
  const std::string target = quoted(dict.string());
  ASSERT_EQ(runArgs("-c 'CREATE TABLE t (a Integer, m Memo) IN DATABASE;' " + target).status, 0);
  struct Case {
    const char* name;
    const char* options;
    const char* script;
    const char* out;
    // An empty list demands an empty error output; it does not mean that errors go unchecked.
    std::vector<std::string> errParts;  // each must stand in the error output, in this order
    int status;
    const char* rowsAfter;  // SELECT a FROM t ORDER BY a, one per line
  } cases[] = {
      {"a parse error between good statements", "",
       "INSERT INTO t VALUES (1, NULL);\n"
       "CREATE TABLE u (a Bogus(3)) IN DATABASE;\n"
       "INSERT INTO t VALUES (2, NULL);\n",
       "",
       {"error 2101 at line 2 (CREATE TABLE u (a Bogus(3)) IN DATABASE;): line 2, column 19: ",
        "Bogus"},
       1, "1\n2\n"},
      {"a broken IF does not cancel the DELETE before it", "",
       "INSERT INTO t VALUES (1, NULL);\nDELETE FROM t;\n\nIF 1 = 1 THEN\n  SELECT 1;\n",
       "", {"error 2101 at line 4 (IF 1 = 1 THEN...): line 6, column 1: expected END"}, 1, ""},
      {"a broken block in the middle is skipped whole, the statements after it run", "",
       "INSERT INTO t VALUES (1, NULL);\nTRY\n  INSERT INTO t VALUES (2, NULL);\nCATCH\n"
       "  INSERT INTO t VALUES (3, NULL);\nEND;\nINSERT INTO t VALUES (4, NULL);\n",
       "", {"error 2101 at line 2 (TRY...): line 5, column 3: expected ALL after CATCH"}, 1,
       "1\n4\n"},
      {"after a broken statement the rest of its line keeps its columns", "",
       "/* a note\n   of two lines */ CREATE TABLE u (a Bogus(3)) IN DATABASE; SELECT 2 AS y; "
       "DECLARE @a Integer; @a = @nope;\n",
       "y\n2\n",
       {"error 2101 at line 2 (CREATE TABLE u (a Bogus(3)) IN DATABASE;): line 2, column 38: ",
        "error 2103 at line 2 (@a = @nope;): line 2, column 101: "},
       1, ""},
      {"a runtime error names its line and column in the script", "",
       "INSERT INTO t VALUES (1, NULL);\nSELECT 2 AS y; DECLARE @a Integer; @a = @nope;\n",
       "y\n2\n", {"error 2103 at line 2 (@a = @nope;): line 2, column 41: ", "@nope"}, 1, "1\n"},
      {"a failing statement, the rest go on", "",
       "INSERT INTO t VALUES (1, NULL);\nINSERT INTO nowhere VALUES (1);\n"
       "INSERT INTO t VALUES (2, NULL);\n",
       "", {"error 5004 at line 2 (INSERT INTO nowhere VALUES (1);): "}, 1, "1\n2\n"},
      {"--bail stops at the first failure", "--bail",
       "INSERT INTO t VALUES (1, NULL);\nINSERT INTO nowhere VALUES (1);\n"
       "INSERT INTO t VALUES (2, NULL);\n",
       "", {"error 5004 at line 2 "}, 1, "1\n"},
      {"--bail rolls back the transaction the failure leaves open", "--bail",
       "BEGIN TRANSACTION;\nINSERT INTO t VALUES (1, NULL);\nINSERT INTO nowhere VALUES (1);\n"
       "COMMIT WORK;\n",
       "", {"error 5004 at line 3 ", "ended inside a transaction"}, 1, ""},
      {"a text literal with a line beginning with a dot is data", "",
       "INSERT INTO t VALUES (1, 'x\n.net\n.tables');\nSELECT m FROM t;\n",
       "m\nx\\n.net\\n.tables\n", {}, 0, "1\n"},
      {"RETURN ends the script", "",
       "INSERT INTO t VALUES (1, NULL);\nRETURN;\nINSERT INTO t VALUES (2, NULL);\n.tables\n", "",
       {}, 0, "1\n"},
      {"RETURN inside IF ends the script", "",
       "INSERT INTO t VALUES (1, NULL);\nIF :stop = 1 THEN\n  RETURN;\nEND IF;\n"
       "INSERT INTO t VALUES (2, NULL);\n",
       "", {}, 0, "1\n"},
      {"functions are named as the dialect writes them", "", "SELECT LEFT('abc') AS x;\n", "",
       {"error 2206 at line 1 (SELECT LEFT('abc') AS x;): ", "LEFT takes 2 arguments"}, 1, ""},
  };
  // Every case gets stop=1, also those without :stop in their script, so a parameter that is not
  // used must not count as an error.
  for (const Case& c : cases) {
    ASSERT_EQ(runArgs("-c 'DELETE FROM t;' " + target).status, 0) << c.name;
    Result r = run(std::string(c.options) + " --param stop=1 " + target, c.script);
    EXPECT_EQ(r.out, c.out) << c.name;
    // The search goes on from where the last part was found, which enforces the order. Once a part
    // is missing, `at` is npos and the parts after it fail too.
    std::size_t at = 0;
    for (const std::string& part : c.errParts) {
      at = r.err.find(part, at);
      EXPECT_NE(at, std::string::npos) << c.name << ": " << part << "\nin: " << r.err;
    }
    if (c.errParts.empty()) {
      EXPECT_EQ(r.err, "") << c.name;
    }
    // Error texts must name things as the dialect writes them, so two underscores in a row may
    // appear in none of these cases.
    EXPECT_EQ(r.err.find("__"), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.status, c.status) << c.name;
    // A separate process reads the rows, so it sees only what was committed. That is how the
    // --bail case inside a transaction proves its rollback: its one INSERT must be gone.
    Result rows = runArgs("--no-header -c 'SELECT a FROM t ORDER BY a;' " + target);
    EXPECT_EQ(rows.out, c.rowsAfter) << c.name;
  }
}

TEST_F(BrvsqlProgram, HelpVersionOneShotAndOutputForms) {
  Result help = runArgs("--help");
  EXPECT_EQ(help.status, 0);
  // Only key parts are looked for, which leaves the wording of the help free to change.
  for (const char* part : {"usage: brvsql", "-c SQL", "--bail", "--csv", "--no-header", ".dump",
                           ".quit", "passwords.ini", "process list", "Exit status"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
  Result version = runArgs("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("FileVersion: "), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("InternalName: Borvana - SQL"), std::string::npos) << version.out;

  // Double quotes surround the SQL because it contains single quotes. Each of the two results
  // brings its own header, and the comma in 'a,b' needs no quoting when tabs separate the fields.
  Result tab = runArgs("-c \"SELECT 'a,b' AS x, 2 AS y; SELECT 3 AS z;\" " + quoted(dir_.string()));
  EXPECT_EQ(tab.out, "x\ty\na,b\t2\nz\n3\n");
  EXPECT_EQ(tab.status, 0);
  Result csv =
      runArgs("--csv --no-header -c \"SELECT 'a,b' AS x, 2 AS y;\" " + quoted(dir_.string()));
  // In CSV the field with the comma is quoted, the number is not, and the record ends with "\r\n".
  EXPECT_EQ(csv.out, "\"a,b\",2\r\n");
}

TEST_F(BrvsqlProgram, LoginsTakeTheConfiguredPasswordOrAskOnTheTerminal) {
  std::string target;
  ASSERT_NO_FATAL_FAILURE(dictionaryWithUsers("GRANT SELECT ON t TO [PUBLIC];\n", target));
  // No --password is given: for this user the configured password has to be found without asking.
  Result asPublic = runArgs("--user public -c 'SELECT count(*) AS n FROM t;' " + target);
  EXPECT_EQ(asPublic.status, 0) << asPublic.err;
  EXPECT_EQ(asPublic.out, "n\n0\n");
  // Without a controlling terminal there is nobody to ask.
  Result asBob = runArgs("--user bob -c 'SELECT 1;' " + target, "setsid -w ");
  // setsid starts the program in a session without a controlling terminal, so /dev/tty cannot be
  // opened. Without it, a test run started from a terminal would wait at the prompt, since
  // redirecting standard input does not affect /dev/tty. The -w makes setsid wait and pass on the
  // program's exit status.
  EXPECT_EQ(asBob.status, 2);
  EXPECT_NE(asBob.err.find("the password of user bob is needed and there is no terminal"),
            std::string::npos)
      << asBob.err;
  Result bobWithPassword = runArgs("--user bob --password Bob-pw1 -c 'SELECT 1 AS x;' " + target);
  EXPECT_EQ(bobWithPassword.status, 0) << bobWithPassword.err;
}

TEST_F(BrvsqlProgram, DumpWritesRowsThatLoadAgain) {
  fs::path dict = createDictionary();
  const std::string target = quoted(dict.string());
  // The values are the awkward ones for a dump: a quote inside text, a memo with a line beginning
  // with a dot that must not be read back as a command, a fraction, a date, and NULL in three
  // column types.
  Result setup = run(target,
                     "CREATE TABLE t (k Char(5), n Numeric(9,3), m Memo, d Date) IN DATABASE;\n"
                     "INSERT INTO t VALUES ('it''s', 0.07, 'two\n.lines', '2019-01-31');\n"
                     "INSERT INTO t VALUES ('b', NULL, NULL, NULL);\n");
  ASSERT_EQ(setup.status, 0) << setup.err;
  std::string dumped;
  ASSERT_NO_FATAL_FAILURE(dumpAndReload(target, dumped));
  EXPECT_EQ(runArgs("-c '.dump t' " + target).out, dumped);
  // Two equal dumps could both be wrong in the same way, so this compares with the original value:
  // the quote must be written doubled.
  EXPECT_NE(dumped.find("'it''s'"), std::string::npos) << dumped;
}

// Doubles that no decimal of 38 digits holds, and the infinities, load back as the same
// doubles from a dump.
TEST_F(BrvsqlProgram, DumpKeepsDoublesBeyondDecimals) {
  const std::string target = quoted(createDictionary().string());
  // The same six numbers that are inserted below, as literals for the IN list. 1e999 is beyond the
  // largest double, about 1.8e308, and so becomes infinity.
  const std::string values = "1e-300, 1.2345678901234567e-30, 1.5e300, 1e999, -1e999, 0.07";
  Result setup = run(target,
                     "CREATE TABLE t (k Integer, v Double) IN DATABASE;\n"
                     "INSERT INTO t SELECT 0, column1 FROM (VALUES (1e-300), "
                     "(1.2345678901234567e-30), (1.5e300), (1e999), (-1e999), (0.07));\n");
  ASSERT_EQ(setup.status, 0) << setup.err;
  std::string dumped;
  ASSERT_NO_FATAL_FAILURE(dumpAndReload(target, dumped));
  Result same =
      runArgs("--no-header -c 'SELECT count(DISTINCT v) FROM t WHERE v IN (" + values + ");' " +
              target);
  // A value changed by even one bit no longer equals its literal and drops out of the IN list,
  // giving 5 or less.
  EXPECT_EQ(same.out, "6\n") << same.err << dumped;
  EXPECT_EQ(runArgs("-c '.dump t' " + target).out, dumped);
}

// A script is read once: each statement is found and run where it stands, never by reading
// the text before or after it again, so a script four times as long takes about four times as
// long (the bound leaves room for a machine shared with other work, not for a quadratic cost).
TEST_F(BrvsqlProgram, ScriptTimeGrowsInProportionToItsLength) {
  fs::path dict = createDictionary();
  const std::string target = quoted(dict.string());
  ASSERT_EQ(runArgs("-c 'CREATE TABLE t (k Integer, s Char(20)) IN DATABASE;' " + target).status,
            0);
  // Each call empties t within its own transaction, so the measurements do not depend on each
  // other, and a single COMMIT keeps the cost of committing from growing with the number of rows.
  auto secondsFor = [&](int statements) {
    std::string script = "BEGIN TRANSACTION;\nDELETE FROM t;\n";
    for (int i = 0; i < statements; ++i)
      script += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) +
                "');\n";
    script += "COMMIT WORK;\n";
    // The script text is built before the clock starts and the rows are counted after it stops, so
    // neither adds to the time.
    const auto start = std::chrono::steady_clock::now();
    Result r = run(target, script);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(runArgs("--no-header -c 'SELECT COUNT(*) FROM t;' " + target).out,
              std::to_string(statements) + "\n");
    return seconds;
  };
  const double small = secondsFor(50000);
  const double large = secondsFor(200000);
  // Four times the statements cost about 4 times as much when the work is linear and up to 16
  // times when it is quadratic; 6 lies between. With 2 s for the small script, the large one may
  // take 12 s.
  EXPECT_LE(large, 6 * small) << "50,000 statements " << small << " s, 200,000 " << large << " s";
}

TEST_F(BrvsqlProgram, ReindexRebuildsAnIndexOfAnotherCollatorVersion) {
  fs::path dict = createDictionary();
  {
    // The table and its index as another collator version built them.
    engine::setCollationVersionOverride("another-collator-1.0");
    // The override acts in this test process alone. The brvsql runs below are processes with their
    // own collator version, and that difference is what makes the index stale for them.
    auto c = engine::Connection::toDictionary(dict, "AdsSys", engine::passwords().admin);
    c->runScript(
        "CREATE TABLE t (a Char(3)) IN DATABASE;\n"
        "EXECUTE PROCEDURE sp_CreateIndex90('t', 't.adi', '[A]', 'a', '', 2051, 512, '');\n"
        "INSERT INTO t VALUES ('x');\n",
        {}, nullptr);
    engine::setCollationVersionOverride("");
  }
  const std::string target = quoted(dict.string());
  Result stale = runArgs("-c '.open t' " + target);
  EXPECT_EQ(stale.status, 1);
  EXPECT_NE(stale.err.find("error 5175"), std::string::npos) << stale.err;
  // Repair and reopening are separate runs here, so the rebuilt index must have reached the disk.
  Result repaired = runArgs("-c '.reindex t' " + target);
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  EXPECT_EQ(repaired.err, "");
  Result open = runArgs("-c '.open t' " + target);
  EXPECT_EQ(open.status, 0) << open.err;
  EXPECT_EQ(open.out, "1\n");
}

// A user who is not the administrator: .objects lists what he may use and nothing of the
// administrator's (users, links, triggers, rules); CREATE DATABASE is refused to him.
TEST_F(BrvsqlProgram, ObjectsAndCreateDatabaseOfAUser) {
  std::string target;
  ASSERT_NO_FATAL_FAILURE(dictionaryWithUsers(
      "CREATE TABLE hidden (a Integer) IN DATABASE;\n"
      "EXECUTE PROCEDURE sp_CreateIndex90('t', 't.adi', 'A', 'a', '', 2, 512, '');\n"
      "EXECUTE PROCEDURE sp_CreateIndex90('hidden', 'hidden.adi', 'A', 'a', '', 2, 512, '');\n"
      "CREATE PROCEDURE pOpen() BEGIN SELECT 1; END;\n"
      "CREATE PROCEDURE pShut() BEGIN SELECT 2; END;\n"
      "CREATE VIEW wT AS SELECT a FROM t;\n"
      "CREATE TRIGGER trT ON t AFTER INSERT BEGIN SELECT 1; END;\n"
      "GRANT INSERT ON t TO [PUBLIC];\n"
      "GRANT EXECUTE ON pOpen TO [PUBLIC];\n"
      "GRANT SELECT ON wT TO [PUBLIC];\n",
      target));
  Result objects = run("--user public " + target, ".objects\n");
  EXPECT_EQ(objects.status, 0) << objects.err;
  // The whole list in its order, so anything extra fails: hidden, its index, pShut and trT must
  // not appear. INSERT alone is enough for t to be listed, together with its index.
  EXPECT_EQ(objects.out, "table\tt\nindex\tt.A\nprocedure\tpOpen\nview\twT\n");
  // The same command for the administrator shows that the hidden objects do exist, so the shorter
  // list above comes from the user's rights.
  Result all = run(target, ".objects\n");
  EXPECT_NE(all.out.find("user\tbob\n"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("table\thidden\n"), std::string::npos) << all.out;

  const fs::path elsewhere = dir_ / "other" / "bvico.add";
  Result create = run("--user public " + target,
                      "CREATE DATABASE '" + elsewhere.string() + "' PASSWORD 'x' ENCRYPT False;\n");
  // The login itself succeeded and a statement failed, hence 1 and not 2.
  EXPECT_EQ(create.status, 1);
  EXPECT_EQ(create.err.rfind("error 7213 at line 1", 0), 0u) << create.err;
  // The directory is checked and not just the file: the refusal must come before anything is
  // created on disk.
  EXPECT_FALSE(fs::exists(dir_ / "other"));
}

}  // namespace
