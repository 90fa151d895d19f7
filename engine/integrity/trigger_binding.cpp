/*
 * Rebuilds a table's native triggers from the catalog. bindStoredTriggers reads the enabled
 * records once, sorts them by timing and event, and replaces the native trigger of each such pair.
 */
#include "engine/integrity/trigger_binding.h"

#include <vector>

#include "engine/base/text.h"
#include "engine/script/native_triggers.h"
#include "engine/store/catalog_triggers.h"
#include "engine/store/sqlite.h"

namespace engine::integrity {

using script::TriggerDef;
using script::TriggerEvent;
using script::TriggerTiming;

void bindStoredTriggers(store::Dictionary& dictionary, const std::string& tableText) {
  TableDef table = dictionary.tableDef(tableText);
  std::vector<std::string> columns;
  for (const FieldDef& f : table.fields) columns.push_back(f.name);
  sqlite3* db = dictionary.db();
  std::vector<TriggerDef> stored;
  for (const store::TriggerRecord& t : store::enabledTriggersOf(db, table.name)) {
    TriggerDef def;
    def.name = t.name;
    def.table = table.name;
    def.timing = static_cast<TriggerTiming>(t.timing);
    def.event = static_cast<TriggerEvent>(t.event);
    stored.push_back(std::move(def));
  }
  for (TriggerTiming timing : {TriggerTiming::Before, TriggerTiming::After}) {
    for (TriggerEvent event : {TriggerEvent::Insert, TriggerEvent::Update, TriggerEvent::Delete}) {
      std::vector<TriggerDef> firing;
      // Copying in sequence keeps the order in which the catalog returned the records.
      for (const TriggerDef& def : stored)
        if (def.timing == timing && def.event == event) firing.push_back(def);
      // Dropped for every pair, even one with nothing left to fire, so that switching off the last
      // stored trigger also removes its native one; the SQL is then empty and nothing is created.
      store::exec(db, "DROP TRIGGER IF EXISTS " +
                          quoteName(script::nativeTriggerName(table.name, timing, event)));
      std::string sql = script::nativeTriggerSql(firing, columns);
      if (!sql.empty()) store::exec(db, sql);
    }
  }
}

void forgetStoredTriggers(sqlite3* db, const std::string& table) {
  store::forgetTriggersOf(db, table);
}

}  // namespace engine::integrity
