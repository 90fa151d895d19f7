#include "engine/integrity/trigger_binding.h"

#include <vector>

#include "engine/script/native_triggers.h"
#include "engine/store/sqlite.h"
#include "engine/text.h"

namespace engine::integrity {

using script::TriggerDef;
using script::TriggerEvent;
using script::TriggerTiming;

void bindStoredTriggers(store::Dictionary& dictionary, const std::string& tableText) {
  TableDef table = dictionary.tableDef(tableText);
  std::vector<std::string> columns;
  for (const FieldDef& f : table.fields) columns.push_back(f.name);
  sqlite3* db = dictionary.db();
  // rowid follows creation: a trigger created later fires later among equal priorities.
  store::Statement s(db,
                     "SELECT name, timing, event FROM _dd_triggers "
                     "WHERE table_name = ? AND enabled <> 0 ORDER BY priority, rowid");
  s.bind(1, table.name);
  std::vector<TriggerDef> stored;
  while (s.step()) {
    TriggerDef def;
    def.name = s.columnText(0);
    def.table = table.name;
    def.timing = static_cast<TriggerTiming>(s.columnInt(1));
    def.event = static_cast<TriggerEvent>(s.columnInt(2));
    stored.push_back(std::move(def));
  }
  s.reset();
  for (TriggerTiming timing : {TriggerTiming::Before, TriggerTiming::After}) {
    for (TriggerEvent event : {TriggerEvent::Insert, TriggerEvent::Update, TriggerEvent::Delete}) {
      std::vector<TriggerDef> firing;
      for (const TriggerDef& def : stored)
        if (def.timing == timing && def.event == event) firing.push_back(def);
      store::exec(db, "DROP TRIGGER IF EXISTS " +
                          quoteName(script::nativeTriggerName(table.name, timing, event)));
      std::string sql = script::nativeTriggerSql(firing, columns);
      if (!sql.empty()) store::exec(db, sql);
    }
  }
}

void forgetStoredTriggers(sqlite3* db, const std::string& table) {
  store::Statement s(db, "DELETE FROM _dd_triggers WHERE table_name = ?");
  s.bind(1, table);
  s.run();
}

}  // namespace engine::integrity
