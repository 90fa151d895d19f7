// A cursor over one open table: the record-at-a-time interface behind the table component.
//
// Dictionary tables (rows in the dictionary's store) and free tables (dBASE files opened by
// directory and file name) both implement it, so that TAdsTable, the batch move and the
// reindex program do not care which kind they hold.
//
// Values cross the interface as engine::Value, one convention for every table kind:
//   Char, CIChar, Memo       text (UTF-8), trailing blanks removed
//   Short, Integer, AutoInc  integer
//   Numeric, Double          floating point, already rounded to the field's scale
//   Logical                  integer 0 or 1
//   Date                     text "YYYY-MM-DD"; an empty date is null
//   Timestamp                text "YYYY-MM-DD HH:MM:SS" (optionally ".fff")
//
// Record states follow the usual data-set rules: append() or edit() starts a pending record,
// setValue() changes only the pending record, post() writes it (and leaves the cursor on the
// written record), cancel() drops it. Navigation with a pending record is an error.
#pragma once

#include <algorithm>  // users of the cursor rely on it
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/content_sum.h"
#include "engine/base/schema.h"
#include "engine/base/text.h"
#include "engine/base/value.h"

namespace engine {

enum class TableType { Adt, Ntx, Cdx, Vfp };
enum class CharType { Ansi, Oem };
enum class OpenMode { Shared, Exclusive };

// What to do when an index was built under another collation than the one in effect.
enum class CollationMismatch {
  Error,    // refuse the open with code 5175
  Reindex,  // rebuild the indexes, then open
};

enum class RecordState { Browse, Edit, Insert };

// The record number a message names for the n-th record of a copy (n = 1 for the first).
using RecordNumberOf = std::function<std::int64_t(std::int64_t ordinal)>;

// Told, while a copy runs, how many records it has appended so far: every
// kCopyProgressInterval records, so that a program can show a long copy's progress.
using CopyProgress = std::function<void(std::int64_t copied)>;
inline constexpr std::int64_t kCopyProgressInterval = 5000;

// Told, while a copy runs, the values each record gave the destination as stored there, by
// destination field (a field the copy does not fill from the source holds null), so that a
// check of the copy need not read the source a second time.
using CopiedRow = std::function<void(const std::vector<Value>& stored)>;

class Cursor {
 public:
  virtual ~Cursor() = default;

  // --- structure
  virtual const std::string& tableName() const = 0;
  virtual const std::vector<FieldDef>& fields() const = 0;
  virtual OpenMode openMode() const = 0;
  // The position of a field by name (compared without regard to case), or -1.
  int fieldIndex(const std::string& name) const {
    const auto& defs = fields();
    for (std::size_t i = 0; i < defs.size(); ++i)
      if (equalsIgnoreCase(defs[i].name, name)) return static_cast<int>(i);
    return -1;
  }

  // --- navigation in the current order (the current index, or natural order)
  virtual void first() = 0;
  virtual void last() = 0;
  virtual void next() = 0;
  virtual void prior() = 0;
  // As in a data set: true after last(), after next() found no further record (the cursor
  // stays on the last one) and when the table is empty. The loop
  //   for (c.first(); !c.eof(); c.next()) ...
  // visits every record once.
  virtual bool eof() const = 0;
  // True after first(), after prior() found no earlier record, and when the table is empty.
  virtual bool bof() const = 0;
  virtual std::int64_t recordCount() = 0;
  // The number the table itself gives the current record, where it has one that stays with the
  // record (a DOS table's record number, which a deleted record before it does not shift);
  // nullopt where messages count the records instead.
  virtual std::optional<std::int64_t> ownRecordNumber() const { return std::nullopt; }
  // True when the cursor reads through handles of its own, shared with no connection or other
  // cursor, so that another thread may move and read it while its owner waits (a bulk load
  // reads its source beside the inserts).
  virtual bool readsOnItsOwn() const { return false; }

  // --- the current record (or the pending one in Edit and Insert state)
  virtual Value value(int field) const = 0;
  virtual void setValue(int field, const Value& v) = 0;
  // setValue() of a value the caller gives up: a cursor that keeps the pending record's values
  // takes it over instead of copying it.
  virtual void adoptValue(int field, Value&& v) { setValue(field, v); }
  virtual RecordState state() const = 0;
  virtual void append() = 0;
  virtual void edit() = 0;
  virtual void post() = 0;
  virtual void cancel() = 0;
  // Deletes the current record and moves to the next one (or to the new last one).
  virtual void remove() = 0;

  // --- indexes
  virtual std::vector<IndexDef> indexes() const = 0;
  // The tag of the current order; empty for natural order.
  virtual std::string indexName() const = 0;
  // Selects an order by tag (without regard to case); "" selects natural order. An unknown
  // tag is an error. Keeps the current record when it can.
  virtual void setIndex(const std::string& tag) = 0;
  // Field positions of the current index key, most significant first; empty in natural order.
  virtual std::vector<int> indexFields() const = 0;
  virtual bool isIndexUnique() const = 0;
  // Positions on the first record (in the current order) whose leading key fields equal
  // `key` (fewer values than key fields compare only the leading ones). Returns false and
  // keeps the position when there is none. Text compares as the index does.
  virtual bool findKey(const std::vector<Value>& key) = 0;
  // Rebuilds every index of the table (the table should be open exclusively).
  virtual void reindex() = 0;

  // --- copies
  // Appends every record of `source`, from its first in its current order, and returns how
  // many; field i is filled from source field `sourceFieldOf[i]`, or keeps its default when
  // that is -1. `recordNumberOf(n)` is the number a message gives the n-th record copied;
  // `progress`, when set, hears of the records appended so far (CopyProgress); `copiedRow`,
  // when set, of each record's stored values (CopiedRow).
  // Record by record here; a dictionary table loads them in one piece, all or nothing
  // (engine/store/bulk_append.h).
  virtual std::int64_t appendAll(Cursor& source, const std::vector<int>& sourceFieldOf,
                                 const RecordNumberOf& recordNumberOf,
                                 const CopyProgress& progress = {},
                                 const CopiedRow& copiedRow = {}) {
    (void)recordNumberOf;
    std::int64_t copied = 0;
    std::vector<Value> stored(sourceFieldOf.size());
    for (source.first(); !source.eof(); source.next()) {
      append();
      try {
        for (std::size_t d = 0; d < sourceFieldOf.size(); ++d)
          if (sourceFieldOf[d] >= 0) setValue(static_cast<int>(d), source.value(sourceFieldOf[d]));
        post();
      } catch (...) {
        cancel();
        throw;
      }
      if (copiedRow) {
        for (std::size_t d = 0; d < sourceFieldOf.size(); ++d)
          if (sourceFieldOf[d] >= 0) stored[d] = value(static_cast<int>(d));
        copiedRow(stored);
      }
      ++copied;
      if (progress && copied % kCopyProgressInterval == 0) progress(copied);
    }
    return copied;
  }

  // Calls `row` with the values of every record (deleted ones left out), in the order the
  // table finds cheapest; the cursor's position afterwards is undefined. Memory does not grow
  // with the table: a dictionary table streams its rows.
  virtual void forEachRecord(const std::function<void(const std::vector<Value>& values)>& row) {
    std::vector<Value> values(fields().size());
    for (first(); !eof(); next()) {
      for (std::size_t i = 0; i < values.size(); ++i) values[i] = value(static_cast<int>(i));
      row(values);
    }
  }

  // The content sum (content_sum.h) of every record over the fields that `fields` marks
  // (indexed as fields()), in the order the table finds cheapest; the cursor's position
  // afterwards is undefined. A dictionary table hashes its columns where they lie.
  virtual ContentSum contentSum(const std::vector<bool>& fields) {
    ContentSum sum;
    forEachRecord([&](const std::vector<Value>& values) {
      RowHash row;
      for (std::size_t i = 0; i < values.size() && i < fields.size(); ++i)
        if (fields[i]) row.value(values[i]);
      sum.add(row);
    });
    return sum;
  }

  virtual void close() = 0;
};

}  // namespace engine
