#include "engine/integrity/replace_check.h"

#include <cstddef>
#include <vector>

#include "engine/access/sql_tokens.h"
#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/store/sqlite.h"

namespace engine::integrity {

namespace {

// The head of a trigger's SQL, before the BEGIN of its body, says when it fires:
// `... DELETE ON table`. Read in SQLite's tokens, so no quoted name or comment can hide or
// fake the words.
bool firesOnDelete(const std::string& sql) {
  const std::vector<access::SqlToken> tokens = access::splitSql(sql);
  for (std::size_t k = 0; k + 1 < tokens.size() && !access::isBareWord(tokens[k], "BEGIN"); ++k)
    if (access::isBareWord(tokens[k], "DELETE") && access::isBareWord(tokens[k + 1], "ON"))
      return true;
  return false;
}

}  // namespace

void refuseReplaceThatSkipsDeletes(sqlite3* db, const std::string& schema,
                                   const std::string& table) {
  store::Statement triggers(db, "SELECT sql FROM " + quoteName(schema) +
                                    ".sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 "
                                    "COLLATE NOCASE");
  triggers.bind(1, table);
  while (triggers.step()) {
    if (!firesOnDelete(triggers.columnText(0))) continue;
    throw Error(code::Unsupported,
                "REPLACE would delete rows of table " + table +
                    " without the delete triggers and integrity rules an explicit DELETE runs; "
                    "delete the rows first, or write ON CONFLICT DO UPDATE",
                table);
  }
}

}  // namespace engine::integrity
