// Native SQLite triggers that run stored trigger bodies: the bookkeeping they do, a failure
// inside one undoing the firing statement, and switching them off and on.
#include <gtest/gtest.h>

#include <map>

#include "engine/base/error.h"
#include "engine/script/interpreter.h"
#include "engine/script/native_triggers.h"
#include "engine/script/script_error.h"
#include "sqlite_test_host.h"

namespace engine::script {
namespace {

using testing::SqliteTestHost;

// Sets up a table of moves whose stored triggers keep a balance per card. A statement on `moves`
// fires the native trigger, which has the interpreter run the stored body, and that body calls
// `sp_Book` to change `balance`.
class NativeTriggers : public ::testing::Test {
 protected:
  void SetUp() override {
    host.execute("CREATE TABLE moves (kCis TEXT, Poc REAL)", {}, nullptr);
    host.execute("CREATE TABLE balance (kCis TEXT PRIMARY KEY, z REAL)", {}, nullptr);
    // The procedure raises 7301 for an amount above 1000. Otherwise it creates a zero balance from
    // its `__input` row if the card has none, then adds the amount.
    run.runText(R"(
CREATE PROCEDURE sp_Book ( kCis Char(5), Poc Numeric(9,3) )
BEGIN
  IF Poc > 1000 THEN
    RAISE TooMuch(7301, 'Pohyb ' || kCis || ' je priveľký');
  END IF;
  IF (SELECT COUNT(*) FROM balance WHERE kCis = :kCis) = 0 THEN
    INSERT INTO balance SELECT kCis, 0 FROM __input;
  END IF;
  UPDATE balance SET z = z + :Poc WHERE kCis = :kCis;
END;
)",
                nullptr);
    // The callback reads `stored` when it is called, so a test can change an entry after the
    // native trigger exists; an unknown name gives null.
    registerTriggerFunction(host.db(), run, [this](const std::string& name) {
      auto it = stored.find(name);
      return it == stored.end() ? nullptr : std::make_shared<const StoredTrigger>(it->second);
    });
    add("moves_After_Insert", TriggerEvent::Insert,
        "BEGIN EXECUTE PROCEDURE sp_Book(__new.kCis, (SELECT Poc FROM __new)); END");
    // An update takes the old amount back before booking the new one, which stays right even when
    // the card itself changes.
    add("moves_After_Update", TriggerEvent::Update,
        "BEGIN\n"
        "  DECLARE @k Char(5); DECLARE @p Numeric(9,3);\n"
        "  SELECT kCis, Poc INTO @k, @p FROM __old;\n"
        "  EXECUTE PROCEDURE sp_Book(@k, -@p);\n"
        "  SELECT kCis, Poc INTO @k, @p FROM __new;\n"
        "  EXECUTE PROCEDURE sp_Book(@k, @p);\n"
        "END");
  }

  // Use it once per event: the native trigger's name is made from the event and the table, so a
  // second one for the same event would clash.
  void add(const std::string& name, TriggerEvent event, const std::string& body) {
    StoredTrigger t;
    t.def.name = name;
    t.def.table = "moves";
    t.def.event = event;
    t.def.body = body;
    t.columns = {"kCis", "Poc"};
    stored[name] = t;
    host.execute(nativeTriggerSql({t.def}, t.columns), {}, nullptr);
  }

  // `sp_Book` stores the card as Char(5), padded with blanks, hence the rtrim. A card without a
  // row gives null.
  engine::Value balance(const char* card) {
    return host.scalar(std::string("SELECT z FROM balance WHERE rtrim(kCis) = '") + card + "'");
  }

  // `host` must stay above `run`, which is constructed from it; members are initialised in the
  // order they are declared.
  SqliteTestHost host;
  Interpreter run{host};
  std::map<std::string, StoredTrigger> stored;
};

TEST_F(NativeTriggers, InsertAndUpdateKeepTheBalance) {
  run.runText("INSERT INTO moves VALUES ('A', 2.5); INSERT INTO moves VALUES ('A', 1.25);", nullptr);
  EXPECT_EQ(balance("A"), engine::Value(3.75));
  run.runText("UPDATE moves SET Poc = 3 WHERE Poc = 2.5;", nullptr);
  // 3.75 - 2.5 + 3 = 4.25: the old amount is taken back and the new one added.
  EXPECT_EQ(balance("A"), engine::Value(4.25));
}

TEST_F(NativeTriggers, ErrorInsideTheTriggerFailsTheStatementAndUndoesIt) {
  run.runText("INSERT INTO moves VALUES ('A', 2);", nullptr);
  try {
    // The row for 'B' is booked before 5000 raises the error, so the checks below show that
    // finished work of the same statement is undone too.
    run.runText("INSERT INTO moves VALUES ('B', 1), ('A', 5000);", nullptr);
    FAIL() << "the insert went through";
  } catch (const engine::Error& e) {
    EXPECT_EQ(e.code(), 7301);
    // The card appears padded to its Char(5) width, so four blanks of padding and the one before
    // "je" follow the A.
    EXPECT_STREQ(e.what(), "Pohyb A     je priveľký");
  }
  // Neither the rows of the failed statement nor the procedure's changes for 'B' remain.
  EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM moves"), engine::Value(std::int64_t{1}));
  EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM balance"), engine::Value(std::int64_t{1}));
  EXPECT_EQ(balance("A"), engine::Value(2.0));
}

TEST_F(NativeTriggers, SwitchedOffTriggersDoNotFire) {
  for (auto& [name, t] : stored) t.enabled = false;
  run.runText("INSERT INTO moves VALUES ('A', 2);", nullptr);
  // Null rather than 0, because `sp_Book` never ran and no balance row was created.
  EXPECT_TRUE(engine::isNull(balance("A")));
  for (auto& [name, t] : stored) t.enabled = true;
  run.runText("INSERT INTO moves VALUES ('A', 3);", nullptr);
  // 3 and not 5: the move of 2 made while the triggers were off is not booked later. Switching
  // back on needs no new native trigger.
  EXPECT_EQ(balance("A"), engine::Value(3.0));
}

TEST(NativeTriggerSql, OneNativeTriggerFiresTheStoredOnesInOrderAndRefusesWhatItCannotCarry) {
  TriggerDef first, second;
  first.name = "t";
  second.name = "u";
  first.table = second.table = "moves";
  first.event = second.event = TriggerEvent::Update;
  EXPECT_EQ(nativeTriggerSql({first, second}, {"a", "b"}),
            "CREATE TRIGGER \"_dd_fire_after_update_moves\" AFTER UPDATE ON \"moves\" FOR EACH "
            "ROW BEGIN SELECT __run_trigger('t', 2, OLD.\"a\", OLD.\"b\", NEW.\"a\", NEW.\"b\"); "
            "SELECT __run_trigger('u', 2, OLD.\"a\", OLD.\"b\", NEW.\"a\", NEW.\"b\"); END");
  // With no stored triggers there is nothing to create, so the text is empty.
  EXPECT_EQ(nativeTriggerSql({}, {"a"}), "");
  // An update passes two leading arguments and each column twice, so 63 columns would need 2 + 2 *
  // 63 = 128 arguments, which must be refused.
  EXPECT_THROW(nativeTriggerSql({first}, std::vector<std::string>(63, "c")), engine::Error);
  second.timing = TriggerTiming::InsteadOf;
  EXPECT_THROW(checkNativeTrigger(second, {"a"}), engine::Error);
}

}  // namespace
}  // namespace engine::script
