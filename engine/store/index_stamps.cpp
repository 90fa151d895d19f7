/*
 * Compares the collation stamp read from a table's .adi with the one in effect and builds the
 * error for a mismatch. A check filters out names by their form, then asks the set of sound
 * tables, and only on a miss touches the disk. Only a table that passed the comparison enters the
 * set, so a refused one is read again at its next check.
 */
#include "engine/store/index_stamps.h"

#include <filesystem>

#include "engine/base/text.h"
#include "engine/store/catalog.h"
#include "engine/store/table_files.h"

namespace engine::store {

Error indexCollationMismatch(const std::string& table, const CollationStamp& built,
                             const CollationStamp& current) {
  return Error(code::IndexCollationMismatch,
               "the indexes of table " + table + " were built under collation " + built.name +
                   " " + built.version + ", not the current " + current.name + " " +
                   current.version + "; the table must be reindexed",
               table);
}

std::optional<Error> IndexStampCheck::check(const char* schema, const char* table) {
  if (!table || !*table) return std::nullopt;
  std::string db = schema && *schema ? schema : "main";
  if (equalsIgnoreCase(db, "temp") || equalsIgnoreCase(std::string(table).substr(0, 7), "sqlite_") ||
      isReservedName(table))
    return std::nullopt;

  const CollationStamp current = currentCollationStamp();
  // Must come before the lookup: names remembered under the old collation would otherwise still
  // pass.
  if (!(current == soundUnder_)) {
    sound_.clear();
    soundUnder_ = current;
  }
  const std::string key = toLowerAscii(db) + "\t" + toLowerAscii(table);
  if (sound_.count(key)) return std::nullopt;

  // Null for a schema that is not attached, empty for an in-memory database.
  const char* storeFile = sqlite3_db_filename(db_, db.c_str());
  if (!storeFile || !*storeFile) return std::nullopt;
  const std::filesystem::path adi =
      std::filesystem::path(storeFile).parent_path() / (std::string(table) + ".adi");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(adi, ec)) return std::nullopt;  // not a table's files
  AdiHeader header;
  try {
    header = readAdi(adi);
  } catch (const Error&) {
    return std::nullopt;  // a damaged .adi is the component open's to report
  }
  // Without indexes nothing depends on the order, so a differing stamp passes.
  if (!header.indexes.empty() && !(header.stamp == current))
    return indexCollationMismatch(header.table.empty() ? table : header.table, header.stamp,
                                  current);
  sound_.insert(key);
  return std::nullopt;
}

}  // namespace engine::store
