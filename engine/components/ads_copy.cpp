/*
 * Copies tables and compares their contents through cursors, turning exceptions into result codes.
 * Each copy or comparison runs its body inside reported, which keeps the failure in a per-thread
 * record that AdsGetLastError reads. Fields are matched by name from the destination's side, and
 * the copies share copyRecords, which leaves the appending to the destination cursor. A comparison
 * either reads both tables or takes the sum gathered during a copy and reads just the destination.
 */
#include "engine/components/ads_copy.h"

#include <filesystem>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/field_values.h"
#include "engine/components/ads_content_check.h"
#include "engine/dbf/free_tables.h"

namespace {

struct LastError {
  UNSIGNED32 code = 0;
  std::string message;
};

thread_local LastError lastError;

// Runs `copy` and turns its failure into the client library's result code.
template <class F>
UNSIGNED32 reported(F&& copy) {
  try {
    copy();
    lastError = {};
    return 0;
  } catch (const engine::Error& e) {
    lastError = {static_cast<UNSIGNED32>(e.code()), e.what()};
  } catch (const std::exception& e) {
    lastError = {static_cast<UNSIGNED32>(engine::code::SqlError), e.what()};
  }
  return lastError.code;
}

// For each destination field, the source field of the same name, or -1.
std::vector<int> pairFieldsByName(const engine::Cursor& source, const engine::Cursor& destination) {
  std::vector<int> pairs;
  bool any = false;
  for (const engine::FieldDef& f : destination.fields()) {
    pairs.push_back(source.fieldIndex(f.name));
    any = any || pairs.back() >= 0;
  }
  // Rows of nothing but defaults would look like a successful copy.
  if (!any && !destination.fields().empty())
    throw engine::Error(engine::code::UnusableArgument,
                        "table " + destination.tableName() + " has no field of table " +
                            source.tableName() + ": nothing to copy",
                        destination.tableName());
  return pairs;
}

void copyRecords(engine::Cursor& source, engine::Cursor& destination,
                 const engine::CopyProgress& progress = {},
                 const engine::CopiedRow& copiedRow = {}) {
  std::vector<int> pairs = pairFieldsByName(source, destination);
  // A DOS table's messages name its own record numbers, which a deleted record shifts.
  destination.appendAll(
      source, pairs,
      [&source](std::int64_t ordinal) { return source.ownRecordNumber().value_or(ordinal); },
      progress, copiedRow);
}

void requireHandle(const engine::Cursor* handle, const char* which) {
  if (!handle)
    throw engine::Error(engine::code::TableNotOpen,
                        std::string("the ") + which + " table of the copy is not open");
}

}  // namespace

namespace {
// --- the content comparison (ads_content_check.h)

// The destination fields the copy fills: those with a source field of the same name.
std::vector<bool> copiedFields(const engine::Cursor& source, const engine::Cursor& destination) {
  std::vector<bool> out;
  for (const engine::FieldDef& f : destination.fields()) out.push_back(source.fieldIndex(f.name) >= 0);
  return out;
}

// The checksum of rows as the destination holds them: over the fields the copy fills, each
// value as stored.
class ContentSummer {
 public:
  ContentSummer(const engine::Cursor& source, const engine::Cursor& destination)
      : fromSource_(copiedFields(source, destination)) {}
  // `stored` is indexed by destination field. Fields without a source counterpart are skipped,
  // since their defaults have nothing on the source side to match.
  void add(TableContentSum& sum, const std::vector<engine::Value>& stored) const {
    engine::RowHash row;
    for (std::size_t d = 0; d < fromSource_.size(); ++d)
      if (fromSource_[d]) row.value(stored[d]);
    sum.add(row);
  }

 private:
  std::vector<bool> fromSource_;
};

}  // namespace

UNSIGNED32 AdsCopyTableContents(engine::Cursor* source, engine::Cursor* destination,
                                UNSIGNED16 filterOption) {
  return AdsCopyTableContents(source, destination, filterOption, {});
}

UNSIGNED32 AdsCopyTableContents(engine::Cursor* source, engine::Cursor* destination,
                                UNSIGNED16 /*filterOption*/, const engine::CopyProgress& progress) {
  return reported([&] {
    requireHandle(source, "source");
    requireHandle(destination, "destination");
    copyRecords(*source, *destination, progress);
  });
}

UNSIGNED32 AdsCopyTableContents(engine::Cursor* source, engine::Cursor* destination,
                                UNSIGNED16 /*filterOption*/, const engine::CopyProgress& progress,
                                TableContentSum* copied) {
  return reported([&] {
    requireHandle(source, "source");
    requireHandle(destination, "destination");
    if (!copied) return copyRecords(*source, *destination, progress);
    const ContentSummer summer(*source, *destination);
    TableContentSum sum;
    copyRecords(*source, *destination, progress,
                [&](const std::vector<engine::Value>& stored) { summer.add(sum, stored); });
    *copied = sum;
  });
}

UNSIGNED32 AdsCopyTable(engine::Cursor* source, UNSIGNED16 /*filterOption*/,
                        const char* fileName) {
  return reported([&] {
    requireHandle(source, "source");
    // A null name becomes an empty one and is refused below, as is a path ending in a slash, which
    // names a directory and no file.
    std::string name = fileName ? fileName : "";
    for (char& c : name)
      if (c == '\\') c = '/';
    std::filesystem::path path(name);
    if (path.filename().empty())
      throw engine::Error(engine::code::UnusableArgument,
                          "the copy of table " + source->tableName() + " has no file name");
    engine::FreeTableRef ref;
    ref.directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    ref.fileName = path.filename().string();
    // Stands outside the try on purpose: if creation fails, for instance because the file exists,
    // the cleanup below must not delete a table this call did not create.
    engine::createFreeTable(ref, source->fields());
    try {
      ref.mode = engine::OpenMode::Exclusive;
      std::unique_ptr<engine::Cursor> copy = engine::openFreeTable(ref);
      copyRecords(*source, *copy);
      // Closed inside the try, so a failure while closing also removes the copy. On any failure
      // the cursor is destroyed before the handler runs, and the file is no longer held by it when
      // it is deleted.
      copy->close();
    } catch (const engine::Error& failure) {
      // A half-written copy must not pass for a whole one: when it cannot be deleted, the
      // error says that it is still there.
      try {
        engine::deleteFreeTable(ref);
      } catch (const engine::Error& removal) {
        // Keeps the code of the failure that stopped the copy; the failed removal is added to the
        // message alone.
        throw engine::Error(failure.code(), std::string(failure.what()) +
                                                "; the half-written copy could not be deleted: " +
                                                removal.what());
      }
      throw;
    } catch (...) {
      try {
        engine::deleteFreeTable(ref);
      } catch (const engine::Error&) {
        // Out of memory or the like: that failure is the one to report, and it ends the run.
      }
      throw;
    }
  });
}

// Either pointer may be null when the caller does not want that part. Reading does not clear the
// error.
UNSIGNED32 AdsGetLastError(UNSIGNED32* code, std::string* message) {
  if (code) *code = lastError.code;
  if (message) *message = lastError.message;
  return lastError.code;
}


// Returns 0 when the comparison ran, even if the contents differ; the caller must look at equal()
// in `result`.
UNSIGNED32 AdsCompareTableContents(engine::Cursor* source, engine::Cursor* destination,
                                   TableContentComparison* result) {
  return reported([&] {
    if (!source || !destination)
      throw engine::Error(engine::code::TableNotOpen, "the tables of the comparison are not open");
    const std::vector<engine::FieldDef>& fields = destination->fields();
    std::vector<int> sourceOf;
    for (const engine::FieldDef& f : fields) sourceOf.push_back(source->fieldIndex(f.name));
    const std::string table = destination->tableName();

    TableContentComparison out;
    source->forEachRecord([&](const std::vector<engine::Value>& values) {
      engine::RowHash row;
      for (std::size_t d = 0; d < fields.size(); ++d) {
        if (sourceOf[d] < 0) continue;
        // The source value is hashed in the form the destination would store. A source text "abc
        // " counts as "abc"; hashed raw, it would differ from its own faithful copy.
        row.value(engine::normalizeForField(table, fields[d],
                                            values[static_cast<std::size_t>(sourceOf[d])]));
      }
      out.source.add(row);
    });
    out.destination = destination->contentSum(copiedFields(*source, *destination));
    if (result) *result = out;
  });
}

// Here `source` supplies its field names and no records, but it must still be open. They select
// the same destination fields that were summed during the copy, so both sums cover the same
// columns.
UNSIGNED32 AdsCompareCopiedContents(const TableContentSum& copied, engine::Cursor* source,
                                    engine::Cursor* destination, TableContentComparison* result) {
  return reported([&] {
    if (!source || !destination)
      throw engine::Error(engine::code::TableNotOpen, "the tables of the comparison are not open");
    TableContentComparison out;
    out.source = copied;
    out.destination = destination->contentSum(copiedFields(*source, *destination));
    if (result) *result = out;
  });
}
