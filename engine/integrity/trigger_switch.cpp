#include "engine/integrity/trigger_switch.h"

#include <string>

#include "engine/access/procedure_args.h"
#include "engine/store/sqlite.h"
#include "engine/text.h"

namespace engine::integrity {

namespace {

struct Trigger {
  std::string name;
  bool enabled;
};

std::vector<Trigger> selectTriggers(sqlite3* db, const std::string& where, const std::string& a,
                                    const std::string& b) {
  store::Statement s(db, "SELECT name, enabled FROM _dd_triggers" + where + " ORDER BY name");
  int bound = 0;
  if (where.find('?') != std::string::npos) s.bind(++bound, a);
  if (where.find('?', where.find('?') + 1) != std::string::npos) s.bind(++bound, b);
  std::vector<Trigger> out;
  while (s.step()) out.push_back({s.columnText(0), s.columnInt(1) != 0});
  return out;
}

// The triggers the procedure's object and table arguments name.
std::vector<Trigger> namedTriggers(store::Dictionary& d, const access::ProcedureArgs& args) {
  sqlite3* db = d.db();
  std::string object = args.text(0), table = args.isNull(1) ? "" : args.text(1);
  if (args.isNull(0) && table.empty()) return selectTriggers(db, "", "", "");
  if (args.isNull(0)) {
    std::string name = d.tableDef(table).name;  // TableNotFound for an unknown table
    return selectTriggers(db, " WHERE table_name = ?", name, "");
  }
  std::vector<Trigger> one = table.empty()
                                 ? selectTriggers(db, " WHERE name = ?", object, "")
                                 : selectTriggers(db, " WHERE name = ? AND table_name = ?",
                                                  object, table);
  if (!one.empty()) return one;
  if (table.empty() && d.hasTable(object))
    return selectTriggers(db, " WHERE table_name = ?", d.tableDef(object).name, "");
  throw Error(engine::code::ObjectNotFound,
              args.procedure() + ": no trigger " + object +
                  (table.empty() ? std::string() : " on table " + table),
              object);
}

void switchOff(sqlite3* db, const std::string& name) {
  store::Statement native(db, "SELECT sql FROM sqlite_schema WHERE type = 'trigger' AND name = ?");
  native.bind(1, name);
  if (native.step()) {
    std::string sql = native.columnText(0);
    native.reset();
    store::Statement keep(db, "INSERT OR REPLACE INTO _dd_disabled_triggers (name, native_sql) "
                              "VALUES (?, ?)");
    keep.bindAll({name, sql});
    keep.run();
    store::exec(db, "DROP TRIGGER " + quoteName(name));
  }
}

void switchOn(sqlite3* db, const std::string& name) {
  store::Statement kept(db, "SELECT native_sql FROM _dd_disabled_triggers WHERE name = ?");
  kept.bind(1, name);
  if (!kept.step()) return;
  std::string sql = kept.columnText(0);
  kept.reset();
  store::exec(db, sql);
  store::Statement forget(db, "DELETE FROM _dd_disabled_triggers WHERE name = ?");
  forget.bind(1, name);
  forget.run();
}

}  // namespace

void switchTriggers(store::Dictionary& dictionary, const std::vector<Value>& values,
                    bool enable) {
  access::ProcedureArgs args(enable ? "sp_EnableTriggers" : "sp_DisableTriggers", values, 2, 4);
  if (!dictionary.isAdministrator())
    throw Error(engine::code::AccessDenied,
                "only the administrator may switch triggers " + std::string(enable ? "on" : "off"));
  sqlite3* db = dictionary.db();
  store::Savepoint sp(db, "_dd_trigger_switch");
  store::exec(db,
              "CREATE TABLE IF NOT EXISTS _dd_disabled_triggers ("
              "name TEXT PRIMARY KEY COLLATE NOCASE, native_sql TEXT NOT NULL)");
  store::Statement mark(db, "UPDATE _dd_triggers SET enabled = ? WHERE name = ?");
  for (const Trigger& t : namedTriggers(dictionary, args)) {
    if (enable)
      switchOn(db, t.name);
    else
      switchOff(db, t.name);
    mark.bindAll({std::int64_t(enable ? 1 : 0), t.name});
    mark.run();
    mark.reset();
  }
  sp.release();
  dictionary.settleFiles();
}

}  // namespace engine::integrity
