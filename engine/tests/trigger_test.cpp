// Stored triggers: a trigger that calls a procedure with the new row, an error inside it that
// undoes the firing statement, and switching triggers off and on.
#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "engine/script/script_error.h"
#include "engine/tests/session_support.h"
#include "platform/tests/temp_dir.h"

namespace engine::testing {
namespace {

// Each row inserted into pohyb is added to the balance in stav under the same kCis. pStav first
// creates a missing balance row at 0, so its UPDATE has a row to change: 2.5 and then 1.25 for
// '00101' give 0, 2.5, 3.75. The sign check stands before both writes to stav, so a negative Poc
// raises 9001 before the balance is touched.
constexpr const char* kSchema = R"(
CREATE TABLE pohyb ( kCis Char(5), Poc Numeric(10,3) ) IN DATABASE;
CREATE TABLE stav ( kCis Char(5), Zos Numeric(12,3) ) IN DATABASE;
CREATE PROCEDURE pStav ( kCis Char(5), Poc Numeric(10,3) )
BEGIN
  DECLARE @k Char(5);
  DECLARE @p Numeric(10,3);
  @k = (SELECT kCis FROM __input);
  @p = (SELECT Poc FROM __input);
  IF @p < 0 THEN
    RAISE StavChyba(9001, 'záporné množstvo');
  END IF;
  IF (SELECT COUNT(*) FROM stav WHERE kCis = @k) = 0 THEN
    INSERT INTO stav (kCis, Zos) VALUES (@k, 0);
  END IF;
  UPDATE stav SET Zos = Zos + @p WHERE kCis = @k;
END;
CREATE TRIGGER trPohybIns ON pohyb AFTER INSERT
BEGIN
  DECLARE @k Char(5);
  DECLARE @p Numeric(10,3);
  @k = (SELECT kCis FROM __new);
  @p = (SELECT Poc FROM __new);
  EXECUTE PROCEDURE pStav(@k, @p);
END NO MEMOS NO TRANSACTION PRIORITY 1;
)";

class TriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = createDictionary(dir.path() / "bvicorok.add", "9062");
    run(*c, kSchema);
  }
  // Gives the balance as text, or "none" when stav has no row for k, which keeps a missing row
  // distinct from a balance of zero. Callers compare through std::stod, so the number of decimals
  // printed does not matter.
  std::string balance(const std::string& k) {
    TextRows rows = query(*c, "SELECT Zos FROM stav WHERE kCis = '" + k + "';");
    return rows.empty() ? "none" : rows[0][0];
  }
  // Must stay declared before the connection: members are destroyed in reverse order, so the
  // connection goes before the directory that holds its dictionary.
  platform::testing::TempDir dir;
  std::unique_ptr<Connection> c;
};

TEST_F(TriggerTest, AfterInsertTriggerCallsTheProcedureWithTheNewRow) {
  run(*c, "INSERT INTO pohyb VALUES ('00101', 2.5); INSERT INTO pohyb VALUES ('00101', 1.25);");
  // 2.5, 1.25 and their sum are exact in binary, so comparing doubles for equality is sound here.
  EXPECT_EQ(std::stod(balance("00101")), 3.75);
  EXPECT_EQ(query(*c, "SELECT COUNT(*) FROM pohyb;")[0][0], "2");
}

TEST_F(TriggerTest, ErrorInsideTheTriggerUndoesTheInsertAndTheProcedureChanges) {
  // An accepted row comes first, so the checks below can tell undoing the failed statement from
  // losing earlier work as well.
  run(*c, "INSERT INTO pohyb VALUES ('00101', 2);");
  try {
    run(*c, "INSERT INTO pohyb VALUES ('00101', -1);");
    // FAIL returns from the test, so the handler below is reached only by a throw.
    FAIL() << "the insert should have failed";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), 9001);
    EXPECT_NE(std::string(e.what()).find("záporné množstvo"), std::string::npos);
  }
  EXPECT_EQ(query(*c, "SELECT COUNT(*) FROM pohyb;")[0][0], "1");
  EXPECT_EQ(std::stod(balance("00101")), 2.0);
}

TEST_F(TriggerTest, SwitchedOffTriggersDoNotFireAndSwitchedOnFireAgain) {
  run(*c, "EXECUTE PROCEDURE sp_DisableTriggers(NULL, NULL, FALSE, 0);");
  run(*c, "INSERT INTO pohyb VALUES ('00202', 4);");
  // A fired trigger would have created the balance row, so its absence shows that the procedure
  // did not run.
  EXPECT_EQ(balance("00202"), "none");
  run(*c, "EXECUTE PROCEDURE sp_EnableTriggers(NULL, NULL, FALSE, 0);");
  run(*c, "INSERT INTO pohyb VALUES ('00202', 4);");
  // 4 and not 8: the row inserted while triggers were off is not added afterwards.
  EXPECT_EQ(std::stod(balance("00202")), 4.0);
}

TEST_F(TriggerTest, TriggersFireOnAnotherConnectionAndNamesAreUnique) {
  auto other = Connection::toDictionary(dir.path() / "bvicorok.add", "AdsSys", "9062");
  run(*other, "INSERT INTO pohyb VALUES ('00303', 7);");
  // Read through the first connection, so the other one's trigger must have fired and its result
  // must be visible here.
  EXPECT_EQ(std::stod(balance("00303")), 7.0);
  try {
    // The event differs from that of the existing trigger, so only the name can clash.
    run(*c, "CREATE TRIGGER trPohybIns ON pohyb AFTER DELETE BEGIN END;");
    FAIL() << "a second trigger of the same name should be refused";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("trPohybIns"), std::string::npos);
  }
}

TEST_F(TriggerTest, ProcedureOfARolledBackTransactionIsGoneAfterItRan) {
  // The connection keeps procedures it has read; a rollback must take them away again.
  try {
    run(*c, "BEGIN TRANSACTION;"
            "CREATE PROCEDURE pDocasna ( kCis Char(5) ) BEGIN INSERT INTO stav VALUES (:kCis, 1); END;"
            "EXECUTE PROCEDURE pDocasna('00404');"
            "ROLLBACK WORK;"
            "EXECUTE PROCEDURE pDocasna('00404');");
    FAIL() << "the rolled-back procedure still ran";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), code::UnknownProcedure) << e.what();
  }
  // The first call inserted a balance of 1 before the rollback, and that row must be gone too.
  EXPECT_EQ(balance("00404"), "none");
}

TEST_F(TriggerTest, TriggersOfOneEventFireByPriorityThenByCreation) {
  // Created out of order; "b" and "c" share a priority, so "b", created first, fires first.
  run(*c, R"(
CREATE TABLE poradie ( Kto Char(10) ) IN DATABASE;
CREATE TRIGGER trD ON stav AFTER INSERT BEGIN INSERT INTO poradie VALUES ('d'); END PRIORITY 9;
CREATE TRIGGER trB ON stav AFTER INSERT BEGIN INSERT INTO poradie VALUES ('b'); END PRIORITY 2;
CREATE TRIGGER trA ON stav AFTER INSERT BEGIN INSERT INTO poradie VALUES ('a'); END PRIORITY 1;
CREATE TRIGGER trC ON stav AFTER INSERT BEGIN INSERT INTO poradie VALUES ('c'); END PRIORITY 2;
)");
  // Empties the log, fires the triggers on stav with one insert and joins the letters by rowid,
  // that is, in the order they were written. The same key can be inserted repeatedly because stav
  // declares no unique key.
  auto order = [&] {
    run(*c, "DELETE FROM poradie; INSERT INTO stav VALUES ('00909', 0);");
    std::string out;
    for (const auto& row : query(*c, "SELECT Kto FROM poradie ORDER BY rowid;")) out += row[0];
    return out;
  };
  EXPECT_EQ(order(), "abcd");
  // Switching one off and on again keeps the order; another connection sees the same.
  run(*c, "EXECUTE PROCEDURE sp_DisableTriggers('trB', NULL, FALSE, 0);");
  EXPECT_EQ(order(), "acd");
  run(*c, "EXECUTE PROCEDURE sp_EnableTriggers('trB', NULL, FALSE, 0);");
  auto other = Connection::toDictionary(dir.path() / "bvicorok.add", "AdsSys", "9062");
  run(*other, "DELETE FROM poradie; INSERT INTO stav VALUES ('00910', 0);");
  // rtrim removes any Char(10) padding that would otherwise stand between the joined letters.
  EXPECT_EQ(query(*c, "SELECT group_concat(rtrim(Kto), '') FROM poradie;")[0][0], "abcd");
}

}  // namespace
}  // namespace engine::testing
