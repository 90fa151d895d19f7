// Opening a dictionary table as a cursor: its files checked against the catalog, its lock
// taken, and its indexes' collation compared with the one in effect.
#include "engine/store/dictionary.h"

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/store/collation.h"
#include "engine/store/dictionary_table.h"
#include "engine/store/index_stamps.h"
#include "engine/store/table_files.h"
#include "platform/filelock.h"

namespace engine::store {

// Compares the lists position by position, so the same fields in another order count as different.
// Names are compared without regard to case; type, length, decimals and nullability must be equal.
static bool sameFields(const std::vector<FieldDef>& a, const std::vector<FieldDef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!equalsIgnoreCase(a[i].name, b[i].name) || a[i].type != b[i].type ||
        a[i].length != b[i].length || a[i].decimals != b[i].decimals ||
        a[i].canBeNull != b[i].canBeNull)
      return false;
  return true;
}

// The order of the indexes counts here too. Both lists come from the same catalog order when the
// .adi is written by writeAdi().
static bool sameIndexes(const std::vector<IndexDef>& a, const std::vector<IndexDef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!equalsIgnoreCase(a[i].tag, b[i].tag) ||
        !equalsIgnoreCase(a[i].expression, b[i].expression) || a[i].options != b[i].options)
      return false;
  return true;
}

// Compares both files with the catalog, takes the lock, and settles the collation last. An
// exception at any step leaves the caller without a cursor. The cursor keeps a pointer to this
// dictionary, which must therefore outlive it.
std::unique_ptr<Cursor> Dictionary::openTable(const std::string& name, OpenMode mode,
                                              CollationMismatch onMismatch) {
  TableDef def = tableDef(name);
  std::filesystem::path adt = adtPath(def.name);
  std::filesystem::path adi = adiPath(def.name);
  std::error_code ec;
  // Both files are looked for first, so that a missing one is reported by name before either is
  // read.
  for (const auto& file : {adt, adi})
    if (!std::filesystem::is_regular_file(file, ec))
      throw Error(code::FileCannotBeOpened,
                  "table " + def.name + ": file " + file.string() + " is missing", def.name);
  TableDef onDisk = readAdt(adt);
  if (!equalsIgnoreCase(onDisk.name, def.name) || !sameFields(onDisk.fields, def.fields))
    throw Error(code::TableFilesDisagree,
                "table " + def.name + ": " + adt.string() +
                    " does not match the dictionary's definition of the table",
                def.name);
  AdiHeader index = readAdi(adi);
  if (!equalsIgnoreCase(index.table, def.name) || !sameIndexes(index.indexes, def.indexes))
    throw Error(code::TableFilesDisagree,
                "table " + def.name + ": " + adi.string() +
                    " does not match the dictionary's indexes of the table",
                def.name);

  // The lock is taken on the .adt alone: Exclusive mode asks for an exclusive lock, any other mode
  // for a shared one.
  auto lock = platform::FileLock::tryAcquire(
      adt, mode == OpenMode::Exclusive ? platform::LockMode::Exclusive : platform::LockMode::Shared,
      ec);
  if (!lock) {
    // This error code means that somebody else holds a conflicting lock. Other failures are
    // reported as a file that cannot be opened, with the system's message.
    if (ec == std::errc::resource_unavailable_try_again)
      throw Error(code::TableInUse,
                  "table " + def.name + " is open by another user or program" +
                      (mode == OpenMode::Exclusive ? " and cannot be opened exclusively" : ""),
                  def.name);
    throw Error(code::FileCannotBeOpened,
                "table " + def.name + ": file " + adt.string() + " cannot be opened: " +
                    ec.message(),
                def.name);
  }

  CollationStamp current = currentCollationStamp();
  // Sorted keys depend on the collation they were built under, so a different stamp means the
  // indexes may be in the wrong order. A table without indexes has nothing that depends on it and
  // skips the comparison.
  if (!def.indexes.empty() && !(index.stamp == current)) {
    if (onMismatch == CollationMismatch::Error)
      throw indexCollationMismatch(def.name, index.stamp, current);
    // The rebuild also writes the current stamp to the .adi, so the next open under the same
    // collation finds nothing to do. If it throws, as when unique keys have become equal, the
    // table is not opened.
    reindexTable(def.name);
  }
  return std::make_unique<DictionaryTable>(*this, def, mode, std::move(*lock));
}

}  // namespace engine::store
