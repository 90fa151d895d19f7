// Whether a table's indexes may be used under the collation in effect: the stamp in its .adi
// names the collation and collator version they were built under. Opening such a table
// through a component is refused (or repaired) by Dictionary::openTable; SQL that names it is
// refused through IndexStampCheck, since a statement would otherwise walk an index ordered
// by the old comparison with the new one and quietly return wrong rows.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <set>
#include <string>

#include "engine/base/error.h"
#include "engine/store/collation.h"

namespace engine::store {

// 5175 for `table`, built under `built` while `current` is in effect.
Error indexCollationMismatch(const std::string& table, const CollationStamp& built,
                             const CollationStamp& current);

// The check for the statements of one connection. A table found sound is remembered (until
// the collation in effect changes), so that later statements pay a set lookup for it.
class IndexStampCheck {
 public:
  explicit IndexStampCheck(sqlite3* db) : db_(db) {}

  // The refusal for `table` of the attached database `schema` ("main" or a link's alias),
  // or nullopt when it may be used. Names without a .adi beside their store file (views,
  // SQLite's and the catalog's own tables) and tables without indexes pass.
  std::optional<Error> check(const char* schema, const char* table);

 private:
  sqlite3* db_;
  std::set<std::string> sound_;  // "schema\ttable", lower case
  CollationStamp soundUnder_;
};

}  // namespace engine::store
