#include "engine/store/index_check.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/content_sum.h"
#include "engine/base/error.h"
#include "engine/base/sqlite_value.h"
#include "engine/base/text.h"
#include "engine/store/collation.h"
#include "engine/store/dictionary.h"
#include "engine/store/sqlite.h"
#include "engine/store/table_ddl.h"
#include "engine/store/worker_threads.h"

namespace engine::store {

namespace {

// Eight bytes at a time: the keys are short codes and names, read once per entry and index.
// Words are chained with the base's cheap step; each entry's hash is finalised once before
// the entries are summed (engine/base/content_sum.h).
std::uint64_t hashBytes(const char* p, std::size_t n) {
  std::uint64_t h = hashStep(0x7465787400000000ULL, n);
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = hashStep(h, word);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  return hashStep(h, tail);
}

// One key value as the statement gives it: read once, then compared and hashed. Text points
// into the statement's row and is valid until its next step.
struct KeyValue {
  int type = SQLITE_NULL;
  std::int64_t i = 0;
  double d = 0;
  std::string_view text;

  void read(sqlite3_stmt* s, int c) {
    type = sqlite3_column_type(s, c);
    switch (type) {
      case SQLITE_INTEGER: i = sqlite3_column_int64(s, c); break;
      case SQLITE_FLOAT: d = sqlite3_column_double(s, c); break;
      case SQLITE_NULL: break;
      default: text = sqlite::columnTextOf(s, c);  // a blob's bytes as they are
    }
  }

  std::uint64_t hash() const {
    switch (type) {
      case SQLITE_NULL: return 0x6e756c6cULL;
      case SQLITE_INTEGER: return hashStep(1, static_cast<std::uint64_t>(i));
      case SQLITE_FLOAT: {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return hashStep(2, bits);
      }
      default: return hashStep(3, hashBytes(text.data(), text.size()));
    }
  }
};

// The value of the previous entry, kept across the statement's step.
struct KeptValue {
  KeyValue value;
  std::string storage;

  void keep(const KeyValue& v) {
    value = v;
    if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) {
      storage.assign(v.text);  // reuses the buffer: no allocation once it is large enough
      value.text = storage;
    }
  }
};

// Text of ASCII digits only, trailing blanks aside.
bool digitsOnly(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

int typeRank(int type) {
  switch (type) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return 2;
    default: return 3;
  }
}

// SQLite's order of values: null, numbers, text (by the column's collation), blobs.
int compareValues(const KeyValue& a, const KeyValue& b, const TextCollator* collator) {
  const int ra = typeRank(a.type), rb = typeRank(b.type);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) return 0;
  if (ra == 1) {
    if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
      return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    const double x = a.type == SQLITE_INTEGER ? static_cast<double>(a.i) : a.d;
    const double y = b.type == SQLITE_INTEGER ? static_cast<double>(b.i) : b.d;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.text == b.text) return 0;
  if (ra == 2 && collator && !(digitsOnly(a.text) && digitsOnly(b.text)))
    return collator->compare(a.text, b.text);
  // Binary text, or codes of digits (card and document numbers), which the collations order
  // as their bytes once trailing blanks are set aside.
  const int n = collator ? withoutTrailingBlanks(a.text).compare(withoutTrailingBlanks(b.text))
                         : a.text.compare(b.text);
  return n < 0 ? -1 : n > 0 ? 1 : 0;
}

// How one key field's values are ordered.
enum class KeyOrder { Binary, Char, CIChar };

// The text comparisons of one worker: a collator belongs to one thread at a time.
struct Collators {
  TextCollator charOrder{true};
  TextCollator ciCharOrder{false};

  const TextCollator* of(KeyOrder order) const {
    switch (order) {
      case KeyOrder::Char: return &charOrder;
      case KeyOrder::CIChar: return &ciCharOrder;
      default: return nullptr;
    }
  }
};

// One index: its key fields, how they are ordered and where the record scan reads them.
struct IndexKeys {
  const IndexDef* index = nullptr;
  std::vector<std::string> fields;
  std::vector<KeyOrder> orders;    // per field
  std::vector<int> recordColumns;  // per field, in the record scan's columns
};

// What the check reads: the fields any index uses, each read once from the records, and the
// indexes' keys in the table's order.
struct CheckPlan {
  std::vector<std::string> recordColumns;
  std::vector<IndexKeys> keys;
};

CheckPlan planFor(const TableDef& def) {
  CheckPlan plan;
  auto recordColumnOf = [&](const std::string& field) {
    for (std::size_t i = 0; i < plan.recordColumns.size(); ++i)
      if (equalsIgnoreCase(plan.recordColumns[i], field)) return static_cast<int>(i);
    plan.recordColumns.push_back(field);
    return static_cast<int>(plan.recordColumns.size()) - 1;
  };
  for (const IndexDef& index : def.indexes) {
    IndexKeys k;
    k.index = &index;
    k.fields = splitKeyExpression(index.expression);
    for (const std::string& field : k.fields) {
      k.recordColumns.push_back(recordColumnOf(field));
      KeyOrder order = KeyOrder::Binary;
      for (const FieldDef& f : def.fields)
        if (equalsIgnoreCase(f.name, field))
          order = f.type == FieldType::Char     ? KeyOrder::Char
                  : f.type == FieldType::CIChar ? KeyOrder::CIChar
                                                : KeyOrder::Binary;
      k.orders.push_back(order);
    }
    plan.keys.push_back(std::move(k));
  }
  return plan;
}

Error indexError(const TableDef& def, const IndexDef& index, const std::string& what) {
  return Error(code::IndexMustBeRebuilt,
               "table " + def.name + ": index " + index.tag + " " + what +
                   "; the table must be reindexed",
               def.name);
}

// Rows from `from` up to before `to`; an absent bound leaves that side open.
struct RowRange {
  std::optional<std::int64_t> from, to;
};

// The records' side: per index, the sum of the hashes of (row, key), and the number of
// records. Both add up over ranges of rows.
struct RecordSums {
  std::vector<std::uint64_t> sums;
  std::int64_t records = 0;

  void add(const RecordSums& part) {
    for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += part.sums[i];
    records += part.records;
  }
};

// One scan for all indexes; each field is read and hashed once per record, whatever number
// of indexes it belongs to.
RecordSums recordSums(sqlite3* db, const TableDef& def, const CheckPlan& plan,
                      const RowRange& range) {
  const std::vector<std::string>& columns = plan.recordColumns;
  std::string select = "SELECT rowid";
  for (const std::string& c : columns) select += ", " + quoteName(c);
  select += " FROM " + quoteName(def.name) + " NOT INDEXED";
  if (range.from) select += " WHERE rowid >= ?1";
  if (range.to) select += range.from ? " AND rowid < ?2" : " WHERE rowid < ?2";
  Statement s(db, select);
  if (range.from) sqlite3_bind_int64(s.get(), 1, *range.from);
  if (range.to) sqlite3_bind_int64(s.get(), 2, *range.to);
  RecordSums out;
  out.sums.assign(plan.keys.size(), 0);
  std::vector<std::uint64_t> fieldHash(columns.size());
  KeyValue v;
  while (s.step()) {
    sqlite3_stmt* st = s.get();
    ++out.records;
    const std::uint64_t row = hashStep(0, static_cast<std::uint64_t>(sqlite3_column_int64(st, 0)));
    for (std::size_t c = 0; c < columns.size(); ++c) {
      v.read(st, static_cast<int>(c) + 1);
      fieldHash[c] = v.hash();
    }
    for (std::size_t i = 0; i < plan.keys.size(); ++i) {
      std::uint64_t h = row;
      for (int c : plan.keys[i].recordColumns) h = hashStep(h, fieldHash[static_cast<std::size_t>(c)]);
      out.sums[i] += hashFinish(h);
    }
  }
  return out;
}

// The index's side: the entries walked and the sum of the same hashes as the records' side.
struct IndexSums {
  std::int64_t entries = 0;
  std::uint64_t sum = 0;
};

// Walks the index in its stored order and checks each key against the one before; an entry
// out of order throws at once.
IndexSums walkIndex(sqlite3* db, const TableDef& def, const IndexKeys& keys,
                    const Collators& collators) {
  const std::size_t n = keys.fields.size();
  std::string sql = "SELECT rowid";
  for (const std::string& f : keys.fields) sql += ", " + quoteName(f);
  sql += " FROM " + quoteName(def.name) + " INDEXED BY " +
         quoteName(indexSqlName(def.name, keys.index->tag)) + " ORDER BY ";
  for (std::size_t f = 0; f < n; ++f) sql += (f ? ", " : "") + quoteName(keys.fields[f]);
  Statement s(db, sql);
  std::vector<const TextCollator*> collatorOf(n);
  for (std::size_t f = 0; f < n; ++f) collatorOf[f] = collators.of(keys.orders[f]);
  std::vector<KeyValue> current(n);
  std::vector<KeptValue> previous(n);
  IndexSums out;
  while (s.step()) {
    sqlite3_stmt* st = s.get();
    const std::int64_t rowid = sqlite3_column_int64(st, 0);
    std::uint64_t h = hashStep(0, static_cast<std::uint64_t>(rowid));
    int order = 0;
    for (std::size_t f = 0; f < n; ++f) {
      current[f].read(st, static_cast<int>(f) + 1);
      h = hashStep(h, current[f].hash());
      if (out.entries > 0 && order == 0)
        order = compareValues(previous[f].value, current[f], collatorOf[f]);
    }
    if (order > 0)
      throw indexError(def, *keys.index, "is out of order at record " + std::to_string(rowid));
    for (std::size_t f = 0; f < n; ++f) previous[f].keep(current[f]);
    out.sum += hashFinish(h);
    ++out.entries;
  }
  return out;
}

// An index in order must still hold exactly the records' keys.
void compareWithRecords(const TableDef& def, const IndexKeys& keys, const IndexSums& index,
                        std::int64_t records, std::uint64_t expectedSum) {
  if (index.entries != records)
    throw indexError(def, *keys.index,
                     "holds " + std::to_string(index.entries) + " entries for " +
                         std::to_string(records) + " records");
  if (index.sum != expectedSum)
    throw indexError(def, *keys.index, "does not hold the keys of the records");
}

void checkOnThisThread(sqlite3* db, const TableDef& def, const CheckPlan& plan,
                       const std::function<void()>& afterRecordScan) {
  const Collators collators;
  const RecordSums records = recordSums(db, def, plan, {});
  if (afterRecordScan) afterRecordScan();
  for (std::size_t i = 0; i < plan.keys.size(); ++i)
    compareWithRecords(def, plan.keys[i], walkIndex(db, def, plan.keys[i], collators),
                       records.records, records.sums[i]);
}

// --- the parallel check

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using OwnConnection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Takes the store's read lock now, in a transaction that keeps it: from here on `db` reads
// the state it reads first, and no writer commits until the transaction ends.
void beginRead(sqlite3* db) {
  exec(db, "BEGIN");
  Statement first(db, "SELECT count(*) FROM sqlite_master");
  first.step();
}

// The check's read of the caller's connection, when it is not inside a transaction already
// (which reads one state of its own).
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* db) : db_(sqlite3_get_autocommit(db) != 0 ? db : nullptr) {
    if (db_) beginRead(db_);
  }
  ~ReadTransaction() {
    if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

  // The caller was outside a transaction: this read is the check's own, and other
  // connections can begin theirs while it holds.
  bool isOwn() const { return db_ != nullptr; }

 private:
  sqlite3* db_;
};

// A helper's connection to the caller's store file: opened like every store connection
// (collations), only for reading, its read begun while the caller's holds. It does not wait
// for the lock: a writer waiting to commit keeps new readers out until the caller's read
// ends, which waits for this helper. Throws when the read cannot begin at once.
OwnConnection openReadConnection(const std::string& file) {
  OwnConnection db(openStore(file, false, false));
  exec(db.get(), "PRAGMA query_only = ON");
  beginRead(db.get());
  return db;
}

std::int64_t singleInteger(sqlite3* db, const std::string& sql) {
  Statement s(db, sql);
  return s.step() ? sqlite3_column_int64(s.get(), 0) : 0;
}

// `count` ranges of about equal spans of row numbers between the lowest and the highest, the
// first and the last open, so that every row is in exactly one whatever its number.
std::vector<RowRange> splitRows(std::int64_t lowest, std::int64_t highest, std::size_t count) {
  // In unsigned arithmetic the span cannot overflow, whatever the signs of the bounds.
  const std::uint64_t span =
      static_cast<std::uint64_t>(highest) - static_cast<std::uint64_t>(lowest);
  std::vector<RowRange> ranges(count);
  for (std::size_t r = 1; r < count; ++r) {
    const auto bound =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(lowest) + span / count * r);
    ranges[r - 1].to = bound;
    ranges[r].from = bound;
  }
  return ranges;
}

// One part of the check. The parts are numbered in the order the sequential check meets its
// failures: the record ranges by row number, then the indexes in the table's order.
struct Part {
  std::size_t number = 0;
  double cost = 0;  // in field reads, to hand out the longest parts first
};

unsigned checkInParallel(sqlite3* db, const std::string& file, const TableDef& def,
                         const CheckPlan& plan, std::int64_t lowest, std::int64_t highest,
                         unsigned helpers) {
  // Two ranges per worker: the short parts fill in behind the long walks.
  const std::size_t rangeCount = 2 * (helpers + 1u);
  const std::vector<RowRange> ranges = splitRows(lowest, highest, rangeCount);
  const std::size_t partCount = rangeCount + plan.keys.size();
  const double rows = static_cast<double>(highest) - static_cast<double>(lowest) + 1;

  std::vector<Part> parts;
  for (std::size_t r = 0; r < rangeCount; ++r)
    parts.push_back({r, rows / static_cast<double>(rangeCount) *
                            static_cast<double>(1 + plan.recordColumns.size())});
  for (std::size_t i = 0; i < plan.keys.size(); ++i)
    parts.push_back({rangeCount + i, rows * static_cast<double>(1 + plan.keys[i].fields.size())});
  std::stable_sort(parts.begin(), parts.end(),
                   [](const Part& a, const Part& b) { return a.cost > b.cost; });

  std::vector<RecordSums> rangeSums(rangeCount);
  std::vector<IndexSums> indexSums(plan.keys.size());
  std::vector<std::exception_ptr> failures(partCount);
  // The lowest part number that failed: a part after it cannot change what is reported, so
  // it is not started.
  std::atomic<std::size_t> firstFailure{partCount};
  TaskQueue queue(parts.size());
  std::atomic<unsigned> readers{1};

  runOnWorkers(helpers, [&](unsigned worker) {
    OwnConnection own;
    if (worker > 0) {
      try {
        own = openReadConnection(file);
        ++readers;
      } catch (const Error&) {
        return;  // one worker fewer: the others, the calling thread at least, do every part
      }
    }
    sqlite3* conn = worker > 0 ? own.get() : db;
    std::optional<Collators> collators;  // opened by the first walk this worker makes
    while (const std::optional<std::size_t> taken = queue.take()) {
      const std::size_t n = parts[*taken].number;
      if (n > firstFailure.load()) continue;
      try {
        if (n < rangeCount) {
          rangeSums[n] = recordSums(conn, def, plan, ranges[n]);
        } else {
          if (!collators) collators.emplace();
          indexSums[n - rangeCount] = walkIndex(conn, def, plan.keys[n - rangeCount], *collators);
        }
      } catch (...) {
        failures[n] = std::current_exception();
        std::size_t seen = firstFailure.load();
        while (n < seen && !firstFailure.compare_exchange_weak(seen, n)) {
        }
      }
    }
  });

  RecordSums records;
  records.sums.assign(plan.keys.size(), 0);
  for (std::size_t r = 0; r < rangeCount; ++r) {
    if (failures[r]) std::rethrow_exception(failures[r]);
    records.add(rangeSums[r]);
  }
  for (std::size_t i = 0; i < plan.keys.size(); ++i) {
    if (failures[rangeCount + i]) std::rethrow_exception(failures[rangeCount + i]);
    compareWithRecords(def, plan.keys[i], indexSums[i], records.records, records.sums[i]);
  }
  return readers.load();
}

}  // namespace

unsigned IndexCheckThreads::defaultHelpers() { return spareCores(); }

unsigned checkIndexesAgainstRecords(sqlite3* db, const TableDef& def,
                                    const IndexCheckThreads& threads) {
  if (def.indexes.empty()) return 1;
  const CheckPlan plan = planFor(def);

  // A store in memory or in a temporary file has no name another connection could open.
  const char* name = sqlite3_db_filename(db, "main");
  const std::string file = name ? name : "";
  const ReadTransaction read(db);
  if (threads.helpers > 0 && !file.empty() && read.isOwn()) {
    const std::string table = quoteName(def.name);
    // The highest row number estimates the rows at the cost of one seek.
    const std::int64_t highest = singleInteger(db, "SELECT max(rowid) FROM " + table);
    const std::int64_t fromRows = std::max<std::int64_t>(1, threads.fromRows);
    if (highest >= fromRows) {
      const std::int64_t lowest = singleInteger(db, "SELECT min(rowid) FROM " + table);
      // A helper's connection pays for itself only on its share of a large table.
      const auto helpers =
          static_cast<unsigned>(std::min<std::int64_t>(threads.helpers, highest / fromRows));
      if (threads.afterReadBegins) threads.afterReadBegins();
      return checkInParallel(db, file, def, plan, std::min(lowest, highest), highest, helpers);
    }
  }
  checkOnThisThread(db, def, plan, threads.afterReadBegins);
  return 1;
}

}  // namespace engine::store
