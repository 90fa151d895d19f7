/*
 * Joins SQLite's row triggers to the script interpreter from two sides: nativeTriggerSql writes
 * the CREATE TRIGGER text, and runTrigger is the SQL function which that text calls when a row
 * fires. The text passes the trigger's name, a count of old values and then the bare column
 * values; runTrigger takes them apart by position. Both sides must therefore agree on the order of
 * arguments and on the column list. A connection needs registerTriggerFunction before it runs a
 * statement that fires such a trigger.
 */
#include "engine/script/native_triggers.h"

#include "engine/base/error.h"
#include "engine/base/sqlite_value.h"
#include "engine/base/text.h"
#include "engine/script/script_error.h"
#include "engine/store/catalog.h"
#include "engine/store/sqlite.h"

namespace engine::script {

namespace {

// The name becomes part of the schema text of the native triggers, so changing it would leave
// existing triggers calling a function that is not registered.
constexpr const char* kFunctionName = "__run_trigger";
// SQLite passes at most 127 arguments to a function: the name, the count of old values, and
// both rows of an update.
constexpr std::size_t kMaxColumns = 62;

// User data of the SQL function. SQLite deletes it through the callback given at registration; the
// interpreter is only borrowed.
struct TriggerFunction {
  Interpreter* interpreter;
  TriggerLookup lookup;
};


void fail(sqlite3_context* ctx, const engine::Error& e) {
  std::string message = engine::store::markedMessage(e.code(), e.what());
  // This call resets the code to SQLITE_ERROR, so the constraint code has to be set after it. The
  // engine's own code goes to markedMessage, as the SQLite code is the same for each engine error.
  sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
  sqlite3_result_error_code(ctx, SQLITE_CONSTRAINT_TRIGGER);
}

// __run_trigger(name, number of old values, old values..., new values...)
void runTrigger(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* f = static_cast<TriggerFunction*>(sqlite3_user_data(ctx));
  // An exception must not unwind through SQLite's C code, so the handlers below turn errors into
  // SQL errors.
  try {
    if (argc < 2) throw engine::Error(code::RoutineArgumentCount,
        "__run_trigger: no trigger named");
    const std::string name(engine::sqlite::textOf(argv[0]));
    std::shared_ptr<const StoredTrigger> trigger = f->lookup(name);
    if (!trigger) {
      throw engine::Error(code::UnknownProcedure, "trigger " + name + " is not in the dictionary",
                          name);
    }
    // Comes before the column check, so a trigger that is off does not fail statements over an
    // outdated column list.
    if (!trigger->enabled) {
      sqlite3_result_null(ctx);
      return;
    }
    std::size_t oldCount = static_cast<std::size_t>(sqlite3_value_int64(argv[1]));
    // With argc 8 and three old values this gives 8 - 2 - 3 = 3, an update of three columns. The
    // subtraction is unsigned: a count larger than the arguments present wraps to a huge number,
    // which the comparison below refuses.
    std::size_t newCount = static_cast<std::size_t>(argc) - 2 - oldCount;
    const std::vector<std::string>& columns = trigger->columns;
    // Zero means the event has no such row. Any other count must match exactly, because values get
    // their names by position alone.
    if ((oldCount != 0 && oldCount != columns.size()) ||
        (newCount != 0 && newCount != columns.size())) {
      throw engine::Error(code::RoutineArgumentCount,
                          "trigger " + name + ": the table's columns changed since it was created",
                          name);
    }
    RowFrame oldRow, newRow;
    if (oldCount) {
      oldRow.columns = columns;
      oldRow.values.reserve(oldCount);
      for (std::size_t i = 0; i < oldCount; ++i) oldRow.values.push_back(sqlite::valueOf(argv[2 + i]));
    }
    if (newCount) {
      newRow.columns = columns;
      newRow.values.reserve(newCount);
      for (std::size_t i = 0; i < newCount; ++i)
        newRow.values.push_back(sqlite::valueOf(argv[2 + oldCount + i]));
    }
    f->interpreter->runTrigger(trigger->def, oldCount ? &oldRow : nullptr,
                               newCount ? &newRow : nullptr);
    sqlite3_result_null(ctx);
  } catch (const engine::Error& e) {
    fail(ctx, e);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// For NEW and the columns a and b gives ", NEW.a, NEW.b" with the names quoted. The leading comma
// lets it follow the count directly.
std::string rowArguments(const char* row, const std::vector<std::string>& columns) {
  std::string out;
  for (const std::string& c : columns) out += ", " + std::string(row) + "." + engine::quoteName(c);
  return out;
}

}  // namespace

void registerTriggerFunction(sqlite3* db, Interpreter& interpreter, TriggerLookup lookup) {
  // SQLite runs the delete callback when the registration fails too, so the error path must not
  // delete this again.
  auto* data = new TriggerFunction{&interpreter, std::move(lookup)};
  // Not deterministic and not direct-only: it writes, and it is called from triggers.
  int rc = sqlite3_create_function_v2(
      db, kFunctionName, -1, SQLITE_UTF8, data, runTrigger, nullptr, nullptr,
      [](void* p) { delete static_cast<TriggerFunction*>(p); });
  if (rc != SQLITE_OK) engine::store::throwSqlite(db, rc, kFunctionName);
}

void checkNativeTrigger(const TriggerDef& def, const std::vector<std::string>& columns) {
  if (def.timing == TriggerTiming::InsteadOf) {
    throw engine::Error(code::NotAllowedHere,
                        "trigger " + def.name + ": INSTEAD OF triggers exist only on views",
                        def.name);
  }
  // An update at the limit passes 2 + 2 * 62 = 126 values; 63 columns would need 128.
  if (columns.size() > kMaxColumns) {
    throw engine::Error(code::NotAllowedHere,
                        "trigger " + def.name + ": table " + def.table + " has more than " +
                            std::to_string(kMaxColumns) + " columns",
                        def.name);
  }
}

namespace {

const char* timingWord(TriggerTiming timing) {
  return timing == TriggerTiming::Before ? "BEFORE" : "AFTER";
}

const char* eventWord(TriggerEvent event) {
  return event == TriggerEvent::Insert   ? "INSERT"
         : event == TriggerEvent::Update ? "UPDATE"
                                         : "DELETE";
}

}  // namespace

std::string nativeTriggerName(const std::string& table, TriggerTiming timing,
                              TriggerEvent event) {
  return engine::toLowerAscii(std::string(store::kReservedPrefix) + "fire_" + timingWord(timing) + "_" +
                              eventWord(event) + "_") +
         table;
}

std::string nativeTriggerSql(const std::vector<TriggerDef>& firing,
                             const std::vector<std::string>& columns) {
  if (firing.empty()) return {};
  // Table, timing and event are read from the first trigger alone, so the list must not mix
  // groups.
  const TriggerDef& first = firing.front();
  std::string rows;
  if (first.event == TriggerEvent::Insert) {
    rows = ", 0" + rowArguments("NEW", columns);
  } else if (first.event == TriggerEvent::Update) {
    // Columns a and b give ", 2, OLD.a, OLD.b, NEW.a, NEW.b": old before new, as runTrigger reads
    // them.
    rows = ", " + std::to_string(columns.size()) + rowArguments("OLD", columns) +
           rowArguments("NEW", columns);
  } else {
    rows = ", " + std::to_string(columns.size()) + rowArguments("OLD", columns);
  }
  std::string body;
  for (const TriggerDef& def : firing) {
    checkNativeTrigger(def, columns);
    body += " SELECT " + std::string(kFunctionName) + "(" + engine::quoteLiteral(def.name) +
            rows + ");";
  }
  return "CREATE TRIGGER " +
         engine::quoteName(nativeTriggerName(first.table, first.timing, first.event)) + " " +
         timingWord(first.timing) + " " + eventWord(first.event) + " ON " +
         engine::quoteName(first.table) + " FOR EACH ROW BEGIN" + body + " END";
}

}  // namespace engine::script
