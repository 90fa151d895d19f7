#include "engine/integrity/trigger_switch.h"

#include <set>
#include <string>

#include "engine/access/procedure_args.h"
#include "engine/integrity/trigger_binding.h"
#include "engine/store/sqlite.h"
#include "engine/text.h"

namespace engine::integrity {

namespace {

struct Trigger {
  std::string name;
  std::string table;
};

std::vector<Trigger> selectTriggers(sqlite3* db, const std::string& where, const std::string& a,
                                    const std::string& b) {
  store::Statement s(db, "SELECT name, table_name FROM _dd_triggers" + where + " ORDER BY name");
  int bound = 0;
  if (where.find('?') != std::string::npos) s.bind(++bound, a);
  if (where.find('?', where.find('?') + 1) != std::string::npos) s.bind(++bound, b);
  std::vector<Trigger> out;
  while (s.step()) out.push_back({s.columnText(0), s.columnText(1)});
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

}  // namespace

void switchTriggers(store::Dictionary& dictionary, const std::vector<Value>& values,
                    bool enable) {
  access::ProcedureArgs args(enable ? "sp_EnableTriggers" : "sp_DisableTriggers", values, 2, 4);
  if (!dictionary.isAdministrator())
    throw Error(engine::code::AccessDenied,
                "only the administrator may switch triggers " + std::string(enable ? "on" : "off"));
  sqlite3* db = dictionary.db();
  store::Savepoint sp(db, "_dd_trigger_switch");
  store::Statement mark(db, "UPDATE _dd_triggers SET enabled = ? WHERE name = ?");
  std::set<std::string> tables;
  for (const Trigger& t : namedTriggers(dictionary, args)) {
    mark.bindAll({std::int64_t(enable ? 1 : 0), t.name});
    mark.run();
    mark.reset();
    tables.insert(t.table);
  }
  for (const std::string& table : tables) bindStoredTriggers(dictionary, table);
  sp.release();
  dictionary.settleFiles();
}

}  // namespace engine::integrity
