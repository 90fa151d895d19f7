#include "engine/store/duplicate_keys.h"

#include "engine/base/text.h"
#include "engine/store/sqlite.h"
#include "engine/store/table_ddl.h"

namespace engine::store {

std::string duplicateKeys(sqlite3* db, const std::string& table, const std::string& expression) {
  // GROUP BY compares with the columns' collations, as the index does.
  // Every list is appended to piece by piece: `"literal" + std::string` makes GCC 12 report
  // an overlapping copy inside <string> (-Wrestrict) in optimised builds.
  std::string keys;
  for (const std::string& k : splitKeyExpression(expression)) {
    if (!keys.empty()) keys += ", ";
    keys += quoteName(k);
  }
  Statement dup(db, "SELECT " + keys + ", count(*) FROM " + quoteName(table) + " GROUP BY " +
                        keys + " HAVING count(*) > 1 LIMIT 5");
  std::string list;
  while (dup.step()) {
    if (!list.empty()) list += ", ";
    list += '"';
    for (int c = 0; c + 1 < dup.columnCount(); ++c) {
      if (c) list += ';';
      list += dup.columnText(c);
    }
    list += '"';
  }
  return list;
}

}  // namespace engine::store
