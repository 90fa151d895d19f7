#include "engine/integrity/replace_check.h"

#include <regex>

#include "engine/error.h"
#include "engine/store/sqlite.h"
#include "engine/text.h"

namespace engine::integrity {

namespace {

// The head of a trigger's SQL, up to its body, says when it fires.
bool firesOnDelete(const std::string& sql) {
  static const std::regex head(R"(^\s*CREATE\s+TRIGGER\s[\s\S]*?\bDELETE\s+ON\s)",
                               std::regex::icase);
  const std::size_t body = toLowerAscii(sql).find(" begin");
  return std::regex_search(sql.substr(0, body), head);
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
