/*
 * Switches stored triggers on or off in the catalog and rebuilds the native triggers of the tables
 * concerned. switchTriggers has namedTriggers turn the arguments into records, flips each record
 * and passes each affected table once to bindStoredTriggers. The switches must be written before
 * that call, because it reads the enabled triggers back from the catalog.
 */
#include "engine/integrity/trigger_switch.h"

#include <set>
#include <string>

#include "engine/access/procedure_args.h"
#include "engine/base/text.h"
#include "engine/integrity/trigger_binding.h"
#include "engine/store/catalog.h"
#include "engine/store/catalog_triggers.h"
#include "engine/store/sqlite.h"

namespace engine::integrity {

namespace {

using Trigger = store::TriggerRecord;

// The triggers the procedure's object and table arguments name.
std::vector<Trigger> namedTriggers(store::Dictionary& d, const access::ProcedureArgs& args) {
  sqlite3* db = d.db();
  const std::nullopt_t any = std::nullopt;
  std::string object = args.text(0), table = args.isNull(1) ? "" : args.text(1);
  // An empty table text counts like a null one.
  if (args.isNull(0) && table.empty()) return store::triggersMatching(db, any, any);
  if (args.isNull(0)) {
    std::string name = d.tableDef(table).name;  // TableNotFound for an unknown table
    return store::triggersMatching(db, any, name);
  }
  std::vector<Trigger> one = table.empty() ? store::triggersMatching(db, object, any)
                                           : store::triggersMatching(db, object, table);
  if (!one.empty()) return one;
  // A trigger name takes precedence: the object is tried as a table only when no trigger matched
  // and no table was given. An object that is neither is an error.
  if (table.empty() && d.hasTable(object))
    return store::triggersMatching(db, any, d.tableDef(object).name);
  throw Error(engine::code::ObjectNotFound,
              args.procedure() + ": no trigger " + object +
                  (table.empty() ? std::string() : " on table " + table),
              object);
}

}  // namespace

void switchTriggers(store::Dictionary& dictionary, const std::vector<Value>& values,
                    bool enable) {
  access::ProcedureArgs args(enable ? "sp_EnableTriggers" : "sp_DisableTriggers", values, 2, 4);
  if (!dictionary.isAdministrator())
    throw Error(engine::code::AccessDenied,
                "only the administrator may switch triggers " + std::string(enable ? "on" : "off"));
  sqlite3* db = dictionary.db();
  store::Savepoint sp(db, std::string(store::kReservedPrefix) + "trigger_switch");
  // A set, so a table with several switched triggers is rebuilt only once.
  std::set<std::string> tables;
  for (const Trigger& t : namedTriggers(dictionary, args)) {
    store::setTriggerEnabled(db, t.name, enable);
    tables.insert(t.table);
  }
  for (const std::string& table : tables) bindStoredTriggers(dictionary, table);
  sp.release();
  dictionary.settleFiles();
}

}  // namespace engine::integrity
