// Native SQLite triggers that run a stored trigger's body in the interpreter.
//
// The dictionary keeps the trigger's body; SQLite keeps one row trigger per table, timing and
// event whose statements hand each stored trigger's name and the old and new row to the SQL
// function `__run_trigger`, one statement per stored trigger in the order they must fire
// (SQLite runs the statements of one trigger in order, but promises no order among several
// triggers). That function, registered on every connection that writes the dictionary, looks
// the trigger up, skips it while it is switched off, and otherwise runs its body with the rows
// as `__old` and `__new`. An error in the body fails the statement that fired the trigger,
// with the error's engine code, and SQLite undoes that statement and everything the body
// changed.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/host.h"
#include "engine/script/interpreter.h"

namespace engine::script {

// What `__run_trigger` needs to know of a trigger when it fires.
struct StoredTrigger {
  TriggerDef def;
  std::vector<std::string> columns;  // the table's columns, in the order the SQL passes them
  bool enabled = true;
};

// The trigger of that name, or null when the dictionary has none. Called for every row that
// fires a trigger: keep the answer cached.
using TriggerLookup =
    std::function<std::shared_ptr<const StoredTrigger>(const std::string& name)>;

// Registers `__run_trigger` on `db`. `interpreter` and `lookup` must outlive the connection.
void registerTriggerFunction(sqlite3* db, Interpreter& interpreter, TriggerLookup lookup);

// Refuses (engine::Error, code::NotAllowedHere) what a native trigger cannot carry: INSTEAD OF
// on a table, which SQLite allows only on views, and a table too wide to pass both rows to a
// function.
void checkNativeTrigger(const TriggerDef& def, const std::vector<std::string>& columns);

// The name of the native trigger that fires the stored triggers of `table` at `timing` on
// `event`: the store's reserved prefix, then "fire_after_insert_moves" for example.
std::string nativeTriggerName(const std::string& table, TriggerTiming timing, TriggerEvent event);

// The statement that creates the native trigger firing `firing` (stored triggers of one
// table, timing and event, in the order they are to fire) on a table with `columns`; empty
// when `firing` is empty. Each trigger is checked as checkNativeTrigger does.
std::string nativeTriggerSql(const std::vector<TriggerDef>& firing,
                             const std::vector<std::string>& columns);

}  // namespace engine::script
