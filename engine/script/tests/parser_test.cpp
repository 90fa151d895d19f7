// Parsing: the shape of the statement trees, comments, translation to SQLite and the errors
// that name line, column and token.
#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "engine/script/parser.h"
#include "engine/script/script_error.h"

namespace engine::script {
namespace {

// Gives the body of a statement as the expected kind. A body of another kind throws, because
// gtest's ASSERT macros only work in functions returning void; gtest then reports the escaped
// exception as a failure of the running test. The reference points into the statement, so the
// Block it came from must outlive it, which is why the tests keep the parsed script in a local.
template <typename T>
const T& as(const StatementPtr& s) {
  const T* body = std::get_if<T>(&s->body);
  if (!body) throw std::runtime_error("statement of another kind");
  return *body;
}

// The eight lines that create a dictionary, exactly as the builder writes them.
std::string creatingScript(const std::string& path, const std::string& password) {
  // Path and password are pasted in unescaped, so the path must hold no double quote and the
  // password no single quote. The stray blanks and line breaks belong to the text under test, and
  // CREATE DATABASE has to stay on the third line, because the test below checks that number.
  return "BEGIN TRANSACTION; \n"
         "TRY  \n"
         "  CREATE DATABASE \"" + path + "\" PASSWORD '" + password + "' ENCRYPT False;  \n"
         "  COMMIT WORK;  \n"
         "CATCH ALL  \n"
         "  ROLLBACK WORK;  \n"
         "  RAISE;  \n"
         "END;  \n";
}

TEST(Parser, CreatingScriptBecomesTransactionTryAndRaise) {
  Block script = parseScript(creatingScript("/data/BRVN-D10/12345678/bvico.add", "9062"));
  // BEGIN TRANSACTION is a statement of its own and opens no block, so the whole TRY ... END is
  // the second statement and COMMIT lands inside its body.
  ASSERT_EQ(script.size(), 2u);
  EXPECT_EQ(as<TransactionStatement>(script[0]).op, TransactionStatement::Begin);
  const TryStatement& t = as<TryStatement>(script[1]);
  ASSERT_EQ(t.body.size(), 2u);
  const CreateDatabaseStatement& create = as<CreateDatabaseStatement>(t.body[0]);
  EXPECT_EQ(create.path->text, "/data/BRVN-D10/12345678/bvico.add");
  EXPECT_EQ(create.password->text, "9062");
  EXPECT_FALSE(create.encrypt);
  EXPECT_EQ(as<TransactionStatement>(t.body[1]).op, TransactionStatement::Commit);
  ASSERT_EQ(t.handler.size(), 2u);
  EXPECT_EQ(as<TransactionStatement>(t.handler[0]).op, TransactionStatement::Rollback);
  // RAISE without a name, code or text passes on the error that was caught.
  EXPECT_TRUE(as<RaiseStatement>(t.handler[1]).rethrow);
  // Statement lines are counted from 1 in the whole script, not from the start of the enclosing
  // TRY.
  EXPECT_EQ(t.body[0]->line, 3);
}

TEST(Parser, CommentsOfAllThreeFormsAreDropped) {
  // The comment marks inside the two strings must survive, while the real comments go. The
  // semicolon and line break inside the block comment must not end the statement, the gap left
  // before FROM shrinks to one blank, and the comments after the last semicolon must not produce a
  // second, empty statement.
  Block script = parseScript(
      "// brvn_1b_com_set database\n"
      "SELECT 'a//b', 'c--d' -- trailing comment\n"
      "  /* a block comment\n spanning ; two lines */ FROM t; // end\n"
      "-- nothing more\n");
  ASSERT_EQ(script.size(), 1u);
  EXPECT_EQ(as<SqlStatement>(script[0]).sql.sql, "SELECT 'a//b', 'c--d' FROM t");
}

TEST(Parser, TranslatesDialectToSqlite) {
  // TOP moves to the end of its own SELECT, so in a subquery LIMIT stays within the brackets.
  // START AT counts from 1 but OFFSET counts skipped rows: START AT 3 skips (3) - 1 = 2. Parameter
  // names are lowered while column names keep their case. Type and interval words become strings,
  // since SQLite would read them bare as column names. LEFT is renamed only where it is a
  // function, so LEFT JOIN stays as it was.
  struct Case {
    const char* dialect;
    const char* sqlite;
  } cases[] = {
      {"SELECT TOP 1 Obd FROM cis_obd ORDER BY Obd ASC",
       "SELECT Obd FROM cis_obd ORDER BY Obd ASC LIMIT 1"},
      {"SELECT DISTINCT TOP 5 a FROM t", "SELECT DISTINCT a FROM t LIMIT 5"},
      {"SELECT TOP 10 START AT 3 a FROM t", "SELECT a FROM t LIMIT 10 OFFSET (3) - 1"},
      {"SELECT a FROM t WHERE b = (SELECT TOP 1 b FROM u ORDER BY b DESC) AND c = :Par",
       "SELECT a FROM t WHERE b = (SELECT b FROM u ORDER BY b DESC LIMIT 1) AND c = :par"},
      {"SELECT CAST(a AS SQL_INTEGER), CONVERT(b, SQL_CHAR), CAST(c AS TEXT) FROM t",
       "SELECT CONVERT(a, 'SQL_INTEGER'), CONVERT(b, 'SQL_CHAR'), CAST(c AS TEXT) FROM t"},
      {"SELECT CAST(x * 2 AS Numeric(10, 2)), CAST(n AS Char(3)), CONVERT(d, SQL_BIGINT) FROM t",
       "SELECT ROUND(CONVERT(x * 2, 'SQL_NUMERIC'), 2), substr(CONVERT(n, 'SQL_CHAR'), 1, 3),"
       " CONVERT(d, 'SQL_BIGINT') FROM t"},
      {"SELECT LEFT(a, 2), Right(b, 1) FROM t LEFT JOIN u ON ISNULL(t.a, 0) = u.a",
       "SELECT __left(a, 2), __right(b, 1) FROM t LEFT JOIN u ON __isnull(t.a, 0) = u.a"},
      {"SELECT POSITION('.' IN Obd), TIMESTAMPADD(SQL_TSI_DAY, 1, d), TIMESTAMPDIFF(Month, a, b) FROM t",
       "SELECT POSITION('.', Obd), TIMESTAMPADD('SQL_TSI_DAY', 1, d), TIMESTAMPDIFF('MONTH', a, b) FROM t"},
      {"UPDATE [kar_evs] SET \"p01\" = @Poc WHERE kCis = @kCis",
       "UPDATE [kar_evs] SET \"p01\" = @poc WHERE kCis = @kcis"},
      {"SELECT LinkIco.cis_obd.Obd FROM LinkIco.cis_obd", "SELECT LinkIco.cis_obd.Obd FROM LinkIco.cis_obd"},
  };
  for (const Case& c : cases) {
    Block script = parseScript(c.dialect);
    // ASSERT leaves the whole test at the first script that does not give exactly one statement,
    // since the next line indexes it; a wrong translation only marks its case and the loop goes
    // on.
    ASSERT_EQ(script.size(), 1u) << c.dialect;
    EXPECT_EQ(as<SqlStatement>(script[0]).sql.sql, c.sqlite) << c.dialect;
  }
}

TEST(Parser, CreateTableBecomesTableDefinition) {
  // The spacing in Char( 6 ) and the line break in the field list must not matter. Fields keep the
  // order of the text, which the indexes below rely on, and only Zod carries a NOT NULL
  // constraint.
  Block script = parseScript(
      "CREATE TABLE cis_obd ( Obd Char( 6 ), Zod CIChar(30) CONSTRAINT NOT NULL, Poc Short,\n"
      "  Cen Numeric(10, 5), Pop Memo, Dat Date, Ok Logical, Cas Timestamp, N Integer )\n"
      "IN DATABASE;");
  const TableDef& t = as<CreateTableStatement>(script[0]).table;
  EXPECT_EQ(t.name, "cis_obd");
  ASSERT_EQ(t.fields.size(), 9u);
  EXPECT_EQ(t.fields[0].type, FieldType::Char);
  EXPECT_EQ(t.fields[0].length, 6);
  EXPECT_EQ(t.fields[1].type, FieldType::CIChar);
  EXPECT_FALSE(t.fields[1].canBeNull);
  EXPECT_EQ(t.fields[2].type, FieldType::Short);
  EXPECT_EQ(t.fields[3].type, FieldType::Numeric);
  // Numeric(10, 5) keeps its first number as the length and its second as the decimals.
  EXPECT_EQ(t.fields[3].length, 10);
  EXPECT_EQ(t.fields[3].decimals, 5);
  EXPECT_EQ(t.fields[4].type, FieldType::Memo);
  EXPECT_EQ(t.fields[5].type, FieldType::Date);
  EXPECT_EQ(t.fields[6].type, FieldType::Logical);
  EXPECT_EQ(t.fields[7].type, FieldType::Timestamp);
  EXPECT_EQ(t.fields[8].type, FieldType::Integer);
}

TEST(Parser, RoutinesTriggersViewsAndGrantsKeepTheirParts) {
  // Semicolons inside the BEGIN ... END bodies do not end the outer statement. The trigger goes on
  // after its END: the options up to PRIORITY 1 still belong to it, so the text holds five
  // statements.
  Block script = parseScript(
      "CREATE PROCEDURE sp_KarEvs_Change ( PV Char(1), Cen Numeric(10,5) )\n"
      "BEGIN\n  DECLARE @x Integer;\n  IF PV = 'P' THEN @x = 1; ELSE @x = 2; END IF;\nEND;\n"
      "CREATE FUNCTION fRok() RETURNS Char(4) BEGIN RETURN '2000'; END;\n"
      "CREATE TRIGGER pri_poh_AfterInsert ON pri_poh AFTER INSERT\n"
      "BEGIN EXECUTE PROCEDURE sp_KarEvs_Change('P', (SELECT Cen FROM __new)); END\n"
      "NO MEMOS NO TRANSACTION PRIORITY 1;\n"
      "CREATE VIEW wPoh_KP AS SELECT 'K' AS KPV, kCis FROM kar_poh UNION ALL SELECT 'P', kCis FROM pri_poh;\n"
      "GRANT SELECT, UPDATE (Ini) ON cis_rok TO [PUBLIC];\n");
  ASSERT_EQ(script.size(), 5u);
  const RoutineDef& p = as<CreateRoutineStatement>(script[0]).routine;
  EXPECT_EQ(p.name, "sp_KarEvs_Change");
  ASSERT_EQ(p.params.size(), 2u);
  EXPECT_EQ(p.params[1].name, "Cen");
  // Parameter and return types stay as text here, unlike table fields, which are resolved to a
  // FieldType with length and decimals.
  EXPECT_EQ(p.params[1].type, "Numeric(10,5)");
  // The stored body runs from BEGIN to END without the closing semicolon, and in that form
  // parseRoutineBody has to accept it. It returns the statements between the two words: DECLARE
  // and IF make 2, as the assignments are nested in the IF.
  EXPECT_EQ(p.body.substr(0, 5), "BEGIN");
  EXPECT_EQ(p.body.substr(p.body.size() - 3), "END");
  EXPECT_EQ(parseRoutineBody(p.body).size(), 2u);

  const CreateRoutineStatement& f = as<CreateRoutineStatement>(script[1]);
  EXPECT_TRUE(f.isFunction);
  EXPECT_EQ(f.routine.returnType, "Char(4)");

  const TriggerDef& t = as<CreateTriggerStatement>(script[2]).trigger;
  EXPECT_EQ(t.table, "pri_poh");
  EXPECT_EQ(t.timing, TriggerTiming::After);
  EXPECT_EQ(t.event, TriggerEvent::Insert);
  EXPECT_TRUE(t.noMemos);
  EXPECT_TRUE(t.noTransaction);
  EXPECT_EQ(t.priority, 1);

  // The view keeps just the query after AS, already translated and without its semicolon.
  EXPECT_EQ(as<CreateViewStatement>(script[3]).view.sqliteSelect,
            "SELECT 'K' AS KPV, kCis FROM kar_poh UNION ALL SELECT 'P', kCis FROM pri_poh");

  const std::vector<GrantDef>& g = as<GrantStatement>(script[4]).grants;
  // One GRANT is split into a record per privilege. The column list belongs only to the privilege
  // it follows, so SELECT has no columns while UPDATE has Ini, and the brackets around PUBLIC are
  // stripped.
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].privilege, "SELECT");
  EXPECT_TRUE(g[0].columns.empty());
  EXPECT_EQ(g[1].privilege, "UPDATE");
  EXPECT_EQ(g[1].columns, std::vector<std::string>{"Ini"});
  EXPECT_EQ(g[1].object, "cis_rok");
  EXPECT_EQ(g[1].grantee, "PUBLIC");
}

TEST(Parser, SplitsScriptIntoTopLevelStatements) {
  // The result is source text, not trees. Semicolons within a routine or a TRY do not split, a
  // piece keeps its own closing semicolon, and comments between pieces belong to none. The TRY
  // ends at its END even without a semicolon, and the last statement may lack one too.
  std::vector<std::string> pieces = splitStatements(
      "// header\nSELECT 1;  -- one\n"
      "CREATE PROCEDURE p (a Integer) BEGIN IF a > 1 THEN SELECT 2; END IF; END;\n"
      "TRY SELECT 3; CATCH ALL RAISE; END\n"
      "SELECT 4");
  std::vector<std::string> expected = {
      "SELECT 1;",
      "CREATE PROCEDURE p (a Integer) BEGIN IF a > 1 THEN SELECT 2; END IF; END;",
      "TRY SELECT 3; CATCH ALL RAISE; END",
      "SELECT 4",
  };
  EXPECT_EQ(pieces, expected);
}

TEST(Parser, ErrorsNameLineColumnAndToken) {
  // Lines and columns count from 1. An unclosed string, name or comment is reported where it
  // opens, not where the text runs out: in the third case the quote is at column 8. A missing END
  // is reported at the end of the script, which after a final line break is column 1 of the next
  // line. A PRIORITY too large for a 32-bit integer counts as no whole number.
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"BEGIN TRANSACTION;\nTRY\n  SELECT 1;\nCATCH\n  RAISE;\nEND;",
       "line 5, column 3: expected ALL after CATCH, found 'RAISE'"},
      {"IF :a = 1 THEN\n  SELECT 1;\n", "line 3, column 1: expected END to close the block, found the end of the script"},
      {"SELECT 'abc FROM t;", "line 1, column 8: string is not closed"},
      {"SELECT 1; /* open", "line 1, column 11: comment \"/*\" is not closed"},
      {"CREATE TABLE t (a Char(5),\n  b Money) IN DATABASE;", "line 2, column 5: field b: unknown type 'Money'"},
      {"DECLARE @x Char;", "line 1, column 12: type Char needs a length"},
      {"WHILE @i < 3\n  @i = @i + 1;\nEND;", "line 2, column 3: expected DO after the condition of WHILE, found '@i'"},
      {"CREATE VIEW v AS SELECT * FROM t WHERE a = :p;", "view v cannot use parameters or variables (:p)"},
      {"SELECT a # b FROM t;", "line 1, column 10: unexpected character '#'"},
      // Literals and names over several lines, doubled quotes in them: the lines after them
      // are counted from the literal's own line breaks.
      {"SELECT 'a''b\nc\n''d' # x;", "line 3, column 6: unexpected character '#'"},
      {"SELECT \"x\n\"\"y\", [a\nb] # 1;", "line 3, column 4: unexpected character '#'"},
      {"SELECT 1;\nSELECT [abc", "line 2, column 8: bracketed name is not closed"},
      {"SELECT 1,\n  \"ab\"\"c", "line 2, column 3: quoted name is not closed"},
      {"CREATE TRIGGER t ON a AFTER INSERT BEGIN END PRIORITY 99999999999;",
       "line 1, column 55: expected a whole number after PRIORITY"},
  };
  for (const Case& c : cases) {
    // A script that parses is noted with ADD_FAILURE, which lets the remaining cases run. Only
    // engine::Error is caught, so an exception of another type escapes and fails the test.
    try {
      parseScript(c.script);
      ADD_FAILURE() << "parsed: " << c.script;
    } catch (const engine::Error& e) {
      EXPECT_EQ(e.code(), code::SyntaxError) << c.script;
      // The message is searched for, not compared whole, so text around it may change without
      // breaking the case.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.script << "\n  got: " << e.what();
    }
  }
}

// SQLite reads a statement only up to a NUL byte and then reports an "unrecognized token"
// under the store's code: the dialect refuses the byte itself, wherever it stands.
TEST(Parser, NulBytesAreSyntaxErrorsWhereverTheyStand) {
  using namespace std::string_literals;
  struct Case {
    // This has to be std::string built with the s suffix, because a const char* would end at the
    // first NUL. In new cases do not put a digit from 0 to 7 right after \0, or the compiler reads
    // a longer octal escape. The position is that of the byte itself: in the first script the
    // string opens at column 8 and the NUL is at column 10.
    std::string script;
    const char* message;
  } cases[] = {
      {"SELECT 1;\nSELECT 'a\0b' FROM t;"s, "line 2, column 10: a NUL character"},
      {"DECLARE @x Memo;\n@x = 'a\0b';"s, "line 2, column 8: a NUL character"},
      {"SELECT \"a\0\" FROM t;"s, "line 1, column 10: a NUL character"},
      {"SELECT [a\0] FROM t;"s, "line 1, column 10: a NUL character"},
      {"SELECT 1 \0;"s, "line 1, column 10: a NUL character"},
      {"SELECT 1; -- a\0b\n"s, "line 1, column 15: a NUL character"},
  };
  for (const Case& c : cases) {
    try {
      parseScript(c.script);
      ADD_FAILURE() << "parsed: " << c.script;
    } catch (const engine::Error& e) {
      EXPECT_EQ(e.code(), code::SyntaxError) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Every prefix of a script full of nested forms either parses or fails with a syntax error:
// no other exception, no crash, whatever point the text is cut at.
TEST(Parser, EveryTruncatedScriptFailsCleanly) {
  // Blocks are closed both with a plain END and with END IF or END WHILE, so the cuts fall inside
  // either form.
  const std::string script =
      "BEGIN TRANSACTION; TRY\n"
      "  CREATE TABLE t (a Char(5) CONSTRAINT NOT NULL, b Numeric(9, 3)) IN DATABASE;\n"
      "  CREATE FUNCTION f (@x Numeric(9,3), y Char(2)) RETURNS Integer BEGIN\n"
      "    DECLARE @i Integer = 0;\n"
      "    WHILE @i < 3 DO @i = @i + 1; IF @i = 2 THEN CONTINUE; END IF; END WHILE;\n"
      "    SELECT COUNT(*) INTO @i FROM t WHERE a IN ('x', 'y') AND b BETWEEN 1 AND 2;\n"
      "    RETURN CASE WHEN @x IS NULL THEN -1 ELSE CAST(@x AS Integer) END;\n"
      "  END;\n"
      "  CREATE TRIGGER tr ON t AFTER UPDATE BEGIN EXECUTE PROCEDURE p(__new.a, (SELECT b FROM __old)); END NO MEMOS PRIORITY 1;\n"
      "  CREATE VIEW v (a) AS SELECT TOP 1 a FROM t;\n"
      "  GRANT SELECT (a) ON t TO [PUBLIC];\n"
      "  IF :p = 'a' THEN RAISE E(7000, 'x' || :p); ELSEIF EXISTS (SELECT 1) THEN SET @z = 1; END;\n"
      "  COMMIT WORK;\n"
      "CATCH ALL ROLLBACK WORK; RAISE; END;\n";
  // The whole script has to parse first. With a mistake near its start, the longer prefixes would
  // fail with a syntax error as well, and the loop would pass without reaching the later forms.
  ASSERT_NO_THROW(parseScript(script));
  for (std::size_t n = 0; n < script.size(); ++n) {
    try {
      // Starts with the empty text. A cut may also leave a complete script, such as BEGIN
      // TRANSACTION; alone, so a prefix that parses is no failure.
      parseScript(script.substr(0, n));
    } catch (const engine::Error& e) {
      EXPECT_EQ(e.code(), code::SyntaxError) << n << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace engine::script
