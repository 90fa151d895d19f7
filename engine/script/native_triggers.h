// Native SQLite triggers that run a stored trigger's body in the interpreter.
//
// The dictionary keeps the trigger's body; SQLite keeps a row trigger on the table whose only
// statement hands the trigger's name and the old and new row to the SQL function
// `__run_trigger`. That function, registered on every connection that writes the dictionary,
// looks the trigger up, skips it while it is switched off, and otherwise runs its body with
// the rows as `__old` and `__new`. An error in the body fails the statement that fired the
// trigger, with the error's engine code, and SQLite undoes that statement and everything the
// body changed.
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

// The statement that creates the native trigger of `def` on its table with `columns`.
// Throws engine::Error (code::NotAllowedHere) for INSTEAD OF on a table, which SQLite allows
// only on views, and for a table too wide to pass both rows to a function.
std::string nativeTriggerSql(const TriggerDef& def, const std::vector<std::string>& columns);

}  // namespace engine::script
