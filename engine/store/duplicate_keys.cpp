#include "engine/store/duplicate_keys.h"

#include "engine/store/sqlite.h"
#include "engine/store/table_ddl.h"
#include "engine/text.h"

namespace engine::store {

std::string duplicateKeys(sqlite3* db, const std::string& table, const std::string& expression) {
  // GROUP BY compares with the columns' collations, as the index does.
  std::string keys;
  for (const std::string& k : splitKeyExpression(expression))
    keys += (keys.empty() ? "" : ", ") + quoteName(k);
  Statement dup(db, "SELECT " + keys + ", count(*) FROM " + quoteName(table) + " GROUP BY " +
                        keys + " HAVING count(*) > 1 LIMIT 5");
  std::string list;
  while (dup.step()) {
    std::string one;
    for (int c = 0; c + 1 < dup.columnCount(); ++c) one += (c ? ";" : "") + dup.columnText(c);
    list += (list.empty() ? "" : ", ") + std::string("\"") + one + "\"";
  }
  return list;
}

}  // namespace engine::store
