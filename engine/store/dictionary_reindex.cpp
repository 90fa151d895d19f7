// Rebuilding a dictionary's indexes under the collation in effect, and checking them against
// the records before they are stamped as sound.
#include "engine/store/dictionary.h"

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/store/collation.h"
#include "engine/store/duplicate_keys.h"
#include "engine/store/index_check.h"
#include "engine/store/sqlite.h"
#include "engine/store/table_ddl.h"
#include "engine/store/table_files.h"

namespace engine::store {

void Dictionary::reindexTable(const std::string& name) {
  TableDef def = tableDef(name);
  atomically("reindex", [&] {
    for (const IndexDef& i : def.indexes) {
      try {
        exec(db_, "REINDEX " + quoteName(indexSqlName(def.name, i.tag)));
      } catch (const Error& e) {
        if (e.code() != code::KeyViolation) throw;
        // Name the keys that the current collation makes equal.
        throw Error(code::KeyViolation,
                    "table " + def.name + ": unique index " + i.tag +
                        " cannot be rebuilt, these keys are now equal: " +
                        duplicateKeys(db_, def.name, i.expression),
                    def.name);
      }
    }
  });
  // A rebuilt index is trusted, and stamped with the collation in effect, only once it
  // agrees with the records. The check reads the whole table, so it runs after the rebuild
  // is stored: inside the rebuild's transaction its reads would push the rebuilt pages out
  // of the cache into the file one by one. An index that fails keeps a stamp that no open
  // and no statement accepts, until a rebuild passes.
  try {
    checkIndexesAgainstRecords(db_, def);
  } catch (const Error&) {
    CollationStamp unchecked = currentCollationStamp();
    unchecked.version = "unchecked";
    atomically("reindex stamp", [&] { writeAdi(def.name, unchecked); });
    throw;
  }
  atomically("reindex stamp", [&] { writeAdi(def.name, currentCollationStamp()); });
}

void Dictionary::reindexAll() {
  for (const std::string& t : tableNames()) reindexTable(t);
}

}  // namespace engine::store
