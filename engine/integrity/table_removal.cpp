/*
 * Adds a step to the dictionary's table removal that drops the table's rules, then forgets its
 * stored triggers and the grants on it.
 */
#include "engine/integrity/table_removal.h"

#include "engine/integrity/referential_integrity.h"
#include "engine/integrity/trigger_binding.h"
#include "engine/store/catalog_rights.h"

namespace engine::integrity {

void removeWithDeletedTables(store::Dictionary& dictionary) {
  dictionary.addTableRemovalStep([](sqlite3* db, const std::string& table) {
    dropRulesOfTable(db, table);
    forgetStoredTriggers(db, table);
    store::forgetGrantsOn(db, table);
  });
}

}  // namespace engine::integrity
