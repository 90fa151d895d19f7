// Referential-integrity rules as the year dictionary declares them, and switching triggers
// off and on: through scripts on real dictionaries.
#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "engine/store/sqlite.h"
#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;
using testing::query;
using testing::run;
using testing::TextRows;

// Compared as a whole with the error text, so it must stay identical, character for character, to
// the first message recipeTables passes to sp_CreateReferentialIntegrity.
constexpr const char* kNoParent =
    "Neexistuje záznam v nadriadenom súbore cis_rec (RI cis_ree<=cis_rec) !";
// Second message of the same rule. Tests compare it with the first line of the error only, because
// the cause of the failed cascade follows after a line break.
constexpr const char* kCascadeFailed = "Kaskádna chyba (RI cis_ree<=cis_rec) !";

// Recipes and their per-age values; the child's recipe number is narrower than the parent's,
// so that a cascade can be made to fail.
std::string recipeTables(int updateRule, int deleteRule) {
  // Rows go in before the rule is created, and creating a rule checks the rows already there, so
  // every child inserted here needs its parent. Of the four children, two belong to ('01.001',
  // 'A'), one to ('01.001', 'B') and one to ('02.002', 'A'); the counts in the tests rest on this.
  // Both tables also need an index tagged RCIS_RDAS before the rule can name it. For either rule
  // number, 1 cascades to the children and 2 refuses the change while children exist.
  return std::string(R"(
CREATE TABLE cis_rec ( rCis Char(15), rDas Char(1), rNaz Char(20) ) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_rec', 'cis_rec.adi', '[RCIS_RDAS]', 'rCis;rDas', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_rec', 'Table_Primary_Key', '[RCIS_RDAS]', 'APPEND_FAIL', 'cis_recfail' );
CREATE TABLE cis_ree ( rCis Char(6), rDas Char(1), Vek Char(1) ) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_ree', 'cis_ree.adi', '[RCIS_RDAS]', 'rCis;rDas', '', 2, 512, '' );
INSERT INTO cis_rec VALUES ('01.001', 'A', 'Chlieb');
INSERT INTO cis_rec VALUES ('01.001', 'B', 'Chlieb nový');
INSERT INTO cis_rec VALUES ('02.002', 'A', 'Polievka');
INSERT INTO cis_ree VALUES ('01.001', 'A', 'A');
INSERT INTO cis_ree VALUES ('01.001', 'A', 'B');
INSERT INTO cis_ree VALUES ('01.001', 'B', 'A');
INSERT INTO cis_ree VALUES ('02.002', 'A', 'C');
EXECUTE PROCEDURE sp_CreateReferentialIntegrity( 'rCisRec_CisRee', 'cis_rec', 'cis_ree', '[RCIS_RDAS]', )") +
         std::to_string(updateRule) + ", " + std::to_string(deleteRule) + R"(, NULL,
  'Neexistuje záznam v nadriadenom súbore cis_rec (RI cis_ree<=cis_rec) !',
  'Kaskádna chyba (RI cis_ree<=cis_rec) !' );
)";
}

// Gives each test its own dictionary holding the recipe tables, with cascading rules unless the
// test asks for others.
class IntegrityTest : public testing::EngineTest {
 protected:
  std::unique_ptr<Connection> create(int updateRule = 1, int deleteRule = 1) {
    auto c = testing::createDictionary(dir.path() / "bvicorok.add", "9062");
    run(*c, recipeTables(updateRule, deleteRule));
    return c;
  }
  // Sorted by all three fields, so that whole results can be compared whatever order the rows are
  // stored in.
  static TextRows children(Connection& c) {
    return query(c, "SELECT rCis, rDas, Vek FROM cis_ree ORDER BY rCis, rDas, Vek");
  }
};

TEST_F(IntegrityTest, ChildWithoutParentIsRefusedWithTheRulesMessage) {
  auto c = create();
  TextRows before = children(*c);
  // Three ways to make an orphan: an unknown number, a known number with an unknown rDas, since
  // both fields form the key, and an update that moves the existing child ('02.002', 'A') to a key
  // no parent has.
  for (const char* sql : {"INSERT INTO cis_ree VALUES ('09.999', 'A', 'A')",
                          "INSERT INTO cis_ree VALUES ('01.001', 'C', 'A')",
                          "UPDATE cis_ree SET rDas = 'Z' WHERE Vek = 'C'"}) {
    std::string message;
    EXPECT_EQ(code::ParentMissing, errorCode([&] { run(*c, sql); }, &message)) << sql;
    EXPECT_EQ(kNoParent, message) << sql;
  }
  // Compares the rows, not just their count, so that the refused UPDATE is seen to have left its
  // row as it was.
  EXPECT_EQ(before, children(*c));
  // A child whose parent exists, and one without a key, are taken.
  run(*c, "INSERT INTO cis_ree VALUES ('02.002', 'A', 'D')");
  // Both key fields stay NULL here, and such a row is not held to the rule.
  run(*c, "INSERT INTO cis_ree (Vek) VALUES ('X')");
  EXPECT_EQ(before.size() + 2, children(*c).size());
}

TEST_F(IntegrityTest, ChangingAParentsKeyChangesItsChildrenAndDeletingItDeletesThem) {
  auto c = create();
  // Both key fields change at once. The two children of ('01.001', 'A') follow to ('01.009', 'C'),
  // while the child of ('01.001', 'B') stays, although it shares the number. The new number has
  // six characters, so it fits the child's narrower field.
  run(*c, "UPDATE cis_rec SET rCis = '01.009', rDas = 'C' WHERE rCis = '01.001' AND rDas = 'A'");
  EXPECT_EQ((TextRows{{"01.001", "B", "A"},
                      {"01.009", "C", "A"},
                      {"01.009", "C", "B"},
                      {"02.002", "A", "C"}}),
            children(*c));
  // A change of other columns leaves the children alone.
  run(*c, "UPDATE cis_rec SET rNaz = 'Iný'");
  EXPECT_EQ(4u, children(*c).size());

  // Only ('01.009', 'C') matches, so its two children go and two of the four remain.
  run(*c, "DELETE FROM cis_rec WHERE rCis = '01.009'");
  EXPECT_EQ((TextRows{{"01.001", "B", "A"}, {"02.002", "A", "C"}}), children(*c));
}

// Deleting a table takes its rules (and their native triggers on the other table) and its
// stored triggers with it; the other table works on, and the names can be used again.
TEST_F(IntegrityTest, DeletingATableDropsItsRulesAndTriggers) {
  // Runs once with the child table deleted and once with the parent, since the rule has to go from
  // either side.
  for (const char* deleted : {"cis_ree", "cis_rec"}) {
    SCOPED_TRACE(deleted);
    // Each pass creates a dictionary of the same file name, so each needs a directory of its own.
    testing::TempDir dirOfCase;
    auto c = testing::createDictionary(dirOfCase.path() / "bvicorok.add", "9062");
    run(*c, recipeTables(1, 1));
    run(*c, std::string("CREATE TRIGGER trZmaz ON ") + deleted +
                " AFTER DELETE BEGIN INSERT INTO cis_rec (rCis) VALUES ('x'); END;");
    c->deleteTable(deleted);
    EXPECT_EQ((TextRows{{"0", "0"}}),
              query(*c, "SELECT (SELECT count(*) FROM _dd_ri_rules), "
                        "(SELECT count(*) FROM _dd_triggers);"));
    // The prefix '_ri_' is compared through substr because an underscore in LIKE matches any
    // character.
    EXPECT_EQ(TextRows{}, query(*c, "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND "
                                    "(substr(name, 1, 4) = '_ri_' OR name LIKE '%trZmaz%' OR name LIKE '_dd_fire%')"));
    // The table that stays takes any row, and changes and deletes without a cascade.
    const char* kept = std::string(deleted) == "cis_ree" ? "cis_rec" : "cis_ree";
    // With the rule still in force and cis_rec gone, the insert and update on cis_ree would have
    // no parent to find.
    run(*c, std::string("INSERT INTO ") + kept + " (rCis, rDas) VALUES ('09.999', 'Z');"
            "UPDATE " + kept + " SET rCis = '01.002' WHERE rCis = '01.001';"
            "DELETE FROM " + kept + " WHERE rCis = '02.002';");
    // Two rows match whichever table is kept: the new ('09.999', 'Z') and the one 'B' row
    // renumbered from 01.001 to 01.002. The renumbered 'A' rows, one in cis_rec or two in cis_ree,
    // are left out by the rDas condition.
    EXPECT_EQ("2", query(*c, std::string("SELECT count(*) FROM ") + kept +
                             " WHERE rCis IN ('09.999', '01.002') AND rDas IN ('Z', 'B');")[0][0]);
    // Their names are free again.
    run(*c, std::string("CREATE TRIGGER trZmaz ON ") + kept + " AFTER DELETE BEGIN END;");
    // Only in this pass is the parent still there to take a new child table. The rule is created
    // again under its old name, and the orphan below shows that it works.
    if (std::string(deleted) == "cis_ree") {
      run(*c, R"(
CREATE TABLE cis_ree ( rCis Char(6), rDas Char(1), Vek Char(1) ) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_ree', 'cis_ree.adi', '[RCIS_RDAS]', 'rCis;rDas', '', 2, 512, '' );
EXECUTE PROCEDURE sp_CreateReferentialIntegrity( 'rCisRec_CisRee', 'cis_rec', 'cis_ree',
  '[RCIS_RDAS]', 1, 1, NULL, 'bez rodiča', 'kaskáda' );
)");
      EXPECT_EQ(code::ParentMissing,
                errorCode([&] { run(*c, "INSERT INTO cis_ree VALUES ('07.007', 'A', 'A')"); }));
    }
  }
}

TEST_F(IntegrityTest, FailingCascadeReportsTheRulesMessageAndChangesNothing) {
  auto c = create();
  // The children's rCis holds six characters: the new key does not fit.
  std::string message;
  // The new key has 12 characters: it fits the parent's 15 but not the child's 6, so the failure
  // comes from the cascade and not from the parent's own field.
  EXPECT_EQ(code::CascadeFailed, errorCode([&] {
              run(*c, "UPDATE cis_rec SET rCis = '01.001-extra' WHERE rCis = '01.001'");
            }, &message));
  // Without a line break find returns npos, and substr then yields the whole message.
  EXPECT_EQ(kCascadeFailed, message.substr(0, message.find('\n')));
  EXPECT_NE(std::string::npos, message.find("rCis")) << "the cause names the field: " << message;
  // Both parents numbered 01.001 and their three children keep the old key.
  EXPECT_EQ(2u, query(*c, "SELECT 1 FROM cis_rec WHERE rCis = '01.001'").size());
  EXPECT_EQ(3u, query(*c, "SELECT 1 FROM cis_ree WHERE rCis = '01.001'").size());
}

TEST_F(IntegrityTest, RestrictRuleKeepsParentsThatHaveChildren) {
  auto c = create(2, 2);
  EXPECT_EQ(code::ChildrenExist,
            errorCode([&] { run(*c, "DELETE FROM cis_rec WHERE rCis = '02.002'"); }));
  // Changing one field of the key is enough to be refused, as it would leave the child behind just
  // the same.
  EXPECT_EQ(code::ChildrenExist,
            errorCode([&] { run(*c, "UPDATE cis_rec SET rDas = 'Z' WHERE rCis = '02.002'"); }));
  // Once its only child is gone the parent can be deleted, which leaves two of the three recipes.
  run(*c, "DELETE FROM cis_ree WHERE rCis = '02.002'");
  run(*c, "DELETE FROM cis_rec WHERE rCis = '02.002'");
  EXPECT_EQ(2u, query(*c, "SELECT 1 FROM cis_rec").size());
}

TEST_F(IntegrityTest, UnusableRulesAreRefusedAndLeaveNothingBehind) {
  auto c = create();
  // cis_ret starts without an index and with a row that has no parent. The missing index serves
  // the cases below; the orphan matters only after the index is made.
  run(*c, "CREATE TABLE cis_ret ( rCis Char(15), rDas Char(1) ) IN DATABASE;"
          "INSERT INTO cis_ret VALUES ('07.007', 'A');");
  // The rule numbers are spliced in as raw text, so that a case can also pass too few arguments.
  auto rule = [](const std::string& name, const std::string& child, const std::string& tag,
                 const std::string& rules) {
    return "EXECUTE PROCEDURE sp_CreateReferentialIntegrity( '" + name + "', 'cis_rec', '" +
           child + "', '" + tag + "', " + rules + ", NULL, 'chýba rodič', 'kaskáda' );";
  };
  struct Case {
    std::string script;
    int code;
  } cases[] = {
      {rule("rCisRec_CisRee", "cis_ree", "[RCIS_RDAS]", "1, 1"), code::ObjectExists},
      {rule("r2", "no_such", "[RCIS_RDAS]", "1, 1"), code::TableNotFound},
      {rule("r2", "cis_ret", "[RCIS_RDAS]", "1, 1"), code::ObjectNotFound},  // no such index
      {rule("r 2", "cis_ree", "[RCIS_RDAS]", "1, 1"), code::UnusableArgument},
      {rule("r2", "cis_ree", "[RCIS_RDAS]", "3, 1"), code::UnusableArgument},
      {rule("r2", "cis_ree", "[RCIS_RDAS]", "1"), code::UnusableArgument},  // too few
  };
  // The name r2 is used by several cases in turn; had a refused call stored it, a later one would
  // report ObjectExists instead of its own code.
  for (const Case& k : cases) EXPECT_EQ(k.code, errorCode([&] { run(*c, k.script); })) << k.script;

  // A child table that already holds a row without a parent.
  run(*c, "EXECUTE PROCEDURE sp_CreateIndex90( 'cis_ret', 'cis_ret.adi', '[RCIS_RDAS]', "
          "'rCis;rDas', '', 2, 512, '' );");
  std::string message;
  // With the index in place, creation gets as far as the rows and stops at ('07.007', 'A'),
  // reporting the message given for the new rule itself.
  EXPECT_EQ(code::ParentMissing,
            errorCode([&] { run(*c, rule("r3", "cis_ret", "[RCIS_RDAS]", "1, 1")); }, &message));
  EXPECT_EQ("chýba rodič", message);
  EXPECT_EQ((TextRows{{"rCisRec_CisRee"}}), query(*c, "SELECT name FROM _dd_ri_rules"));
  run(*c, "INSERT INTO cis_ret VALUES ('01.001', 'A')");  // no rule watches cis_ret
}

TEST_F(IntegrityTest, RulesHoldOnEveryNewConnection) {
  // Destroys the creating connection at once, so that what follows rests on what the dictionary
  // file holds.
  create().reset();
  auto c = Connection::toDictionary(dir.path() / "bvicorok.add", "AdsSys", "9062");
  EXPECT_EQ(code::ParentMissing,
            errorCode([&] { run(*c, "INSERT INTO cis_ree VALUES ('09.999', 'A', 'A')"); }));
  run(*c, "DELETE FROM cis_rec WHERE rCis = '02.002'");
  EXPECT_EQ(3u, children(*c).size());
}

TEST_F(IntegrityTest, RulesActWithTheDictionarysRightsForAnyUser) {
  auto c = create();
  // On cis_rec public may read rCis alone, which the WHERE of its DELETE needs, but not rDas, the
  // other half of the key. On cis_ree it may insert, but neither read nor delete.
  run(*c, "EXECUTE PROCEDURE sp_CreateUser( 'public', 'tamrok', '' );"
          "GRANT DELETE, SELECT (rCis) ON cis_rec TO [PUBLIC];"
          "GRANT INSERT ON cis_ree TO [PUBLIC];");
  auto pub = Connection::toDictionary(dir.path() / "bvicorok.add", "public", "tamrok");
  // The rule reads cis_rec, which public may not read, to refuse an orphan with its message.
  std::string message;
  EXPECT_EQ(code::ParentMissing,
            errorCode([&] { run(*pub, "INSERT INTO cis_ree VALUES ('09.999', 'A', 'A')"); },
                      &message));
  EXPECT_EQ(kNoParent, message);
  run(*pub, "INSERT INTO cis_ree VALUES ('02.002', 'A', 'D')");
  // Deleting a parent deletes children that public may not touch itself.
  run(*pub, "DELETE FROM cis_rec WHERE rCis = '02.002'");
  // Both children of 02.002 are gone, the original one and the one public added. The
  // administrator's connection does the reading, as public has no right to.
  EXPECT_EQ((TextRows{{"01.001", "A", "A"}, {"01.001", "A", "B"}, {"01.001", "B", "A"}}),
            children(*c));
}

// ---- trigger switching -------------------------------------------------------------------

class TriggerSwitchTest : public testing::EngineTest {
 protected:
  // Each trigger writes its table's name into log, so the rows there tell which triggers fired.
  void SetUp() override {
    EngineTest::SetUp();
    c = testing::createDictionary(dir.path() / "bvicorok.add", "9062");
    run(*c, "CREATE TABLE kar_poh ( kCis Char(5), Poc Numeric(10,3) ) IN DATABASE;"
            "CREATE TABLE pri_poh ( kCis Char(5), Poc Numeric(10,3) ) IN DATABASE;"
            "CREATE TABLE log ( what Char(20) ) IN DATABASE;");
    for (const char* table : {"kar_poh", "pri_poh"}) {
      run(*c, std::string("CREATE TRIGGER trg_") + table + " ON " + table +
                  " AFTER INSERT BEGIN INSERT INTO log VALUES ('" + table + "'); END;");
    }
  }
  // Inserts one row into each table, returns the names logged and empties log, so that each call
  // reports only its own inserts. The tables have no unique index, so the same values can go in
  // again on every call.
  TextRows fired() {
    run(*c, "INSERT INTO kar_poh VALUES ('1', 1); INSERT INTO pri_poh VALUES ('1', 1);");
    TextRows out = query(*c, "SELECT what FROM log ORDER BY what");
    run(*c, "DELETE FROM log");
    return out;
  }
  std::unique_ptr<Connection> c;
};

TEST_F(TriggerSwitchTest, SwitchedOffTriggersDoNotFireAndSwitchedOnFireAgain) {
  // Shows first that both triggers fire; without this an empty log further down would prove
  // nothing.
  ASSERT_EQ((TextRows{{"kar_poh"}, {"pri_poh"}}), fired());
  // NULL for both the trigger and the table means every trigger of the dictionary.
  run(*c, "EXECUTE PROCEDURE sp_DisableTriggers( NULL, NULL, TRUE, 0 );");
  EXPECT_EQ(TextRows{}, fired());
  EXPECT_EQ((TextRows{{"0"}, {"0"}}), query(*c, "SELECT enabled FROM _dd_triggers"));
  // The state is the dictionary's: another connection sees it.
  auto other = Connection::toDictionary(dir.path() / "bvicorok.add", "AdsSys", "9062");
  run(*other, "INSERT INTO kar_poh VALUES ('2', 2)");
  EXPECT_EQ(TextRows{}, query(*c, "SELECT what FROM log"));

  run(*c, "EXECUTE PROCEDURE sp_EnableTriggers( NULL, NULL, TRUE, 0 );");
  EXPECT_EQ((TextRows{{"kar_poh"}, {"pri_poh"}}), fired());

  // One table, then one trigger by name.
  run(*c, "EXECUTE PROCEDURE sp_DisableTriggers( NULL, 'pri_poh', TRUE, 0 );");
  EXPECT_EQ((TextRows{{"kar_poh"}}), fired());
  run(*c, "EXECUTE PROCEDURE sp_DisableTriggers( 'trg_kar_poh', NULL, TRUE, 0 );");
  EXPECT_EQ(TextRows{}, fired());
  // By now both are off, pri_poh through its table and kar_poh by name. Naming one trigger
  // together with its table brings back that one alone.
  run(*c, "EXECUTE PROCEDURE sp_EnableTriggers( 'trg_pri_poh', 'pri_poh', TRUE, 0 );");
  EXPECT_EQ((TextRows{{"pri_poh"}}), fired());
}

TEST_F(TriggerSwitchTest, SwitchRollsBackWithItsTransactionAndNamesWhatIsMissing) {
  // The import's own block: the switch inside a transaction that fails afterwards.
  EXPECT_NE(0, errorCode([&] {
              // The block raises the error again after its rollback, so the script still fails for
              // the caller. The switch ran before the failing INSERT and has to be undone with the
              // transaction.
              run(*c, "BEGIN TRANSACTION; TRY "
                      "  EXECUTE PROCEDURE sp_DisableTriggers( NULL, NULL, TRUE, 0 ); "
                      "  INSERT INTO no_such_table VALUES (1); "
                      "  COMMIT WORK; "
                      "CATCH ALL ROLLBACK WORK; RAISE; END;");
            }));
  EXPECT_EQ((TextRows{{"kar_poh"}, {"pri_poh"}}), fired());

  std::string message;
  EXPECT_EQ(code::ObjectNotFound,
            errorCode([&] { run(*c, "EXECUTE PROCEDURE sp_DisableTriggers('nic', NULL, TRUE, 0);"); },
                      &message));
  EXPECT_NE(std::string::npos, message.find("nic"));
  EXPECT_EQ(code::TableNotFound,
            errorCode([&] { run(*c, "EXECUTE PROCEDURE sp_DisableTriggers(NULL, 'nic', TRUE, 0);"); }));
  // Both names exist, but the trigger belongs to the other table; the pair must match.
  EXPECT_EQ(code::ObjectNotFound, errorCode([&] {
              run(*c, "EXECUTE PROCEDURE sp_DisableTriggers('trg_kar_poh', 'pri_poh', TRUE, 0);");
            }));
  // None of the refused calls switched anything off.
  EXPECT_EQ((TextRows{{"kar_poh"}, {"pri_poh"}}), fired());
}

}  // namespace
}  // namespace engine
