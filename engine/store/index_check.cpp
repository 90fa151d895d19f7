#include "engine/store/index_check.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.h"
#include "engine/sqlite_value.h"
#include "engine/store/collation.h"
#include "engine/store/sqlite.h"
#include "engine/store/table_ddl.h"
#include "engine/text.h"

namespace engine::store {

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  // splitmix64 step over the running value: cheap, and a changed input changes the result.
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  return h ^ (h >> 31);
}

// Eight bytes at a time: the keys are short codes and names, read once per entry and index.
std::uint64_t hashBytes(const char* p, std::size_t n) {
  std::uint64_t h = mix(0x7465787400000000ULL, n);
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = mix(h, word);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  return mix(h, tail);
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
      case SQLITE_INTEGER: return mix(1, static_cast<std::uint64_t>(i));
      case SQLITE_FLOAT: {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return mix(2, bits);
      }
      default: return mix(3, hashBytes(text.data(), text.size()));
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

// One index: its key fields, their collations and where the record scan reads them.
struct IndexKeys {
  const IndexDef* index = nullptr;
  std::vector<std::string> fields;
  std::vector<const TextCollator*> collators;  // per field; null: no collation
  std::vector<int> recordColumns;              // per field, in the record scan's columns
};

Error indexError(const TableDef& def, const IndexDef& index, const std::string& what) {
  return Error(code::IndexMustBeRebuilt,
               "table " + def.name + ": index " + index.tag + " " + what +
                   "; the table must be reindexed",
               def.name);
}

// The records' side: per index, the sum of the hashes of (row, key). One scan for all indexes;
// each field is read and hashed once per record, whatever number of indexes it belongs to.
std::vector<std::uint64_t> recordSums(sqlite3* db, const TableDef& def,
                                      const std::vector<std::string>& columns,
                                      const std::vector<IndexKeys>& keys, std::int64_t& records) {
  std::string select = "SELECT rowid";
  for (const std::string& c : columns) select += ", " + quoteName(c);
  Statement s(db, select + " FROM " + quoteName(def.name) + " NOT INDEXED");
  std::vector<std::uint64_t> sums(keys.size(), 0);
  std::vector<std::uint64_t> fieldHash(columns.size());
  KeyValue v;
  records = 0;
  while (s.step()) {
    sqlite3_stmt* st = s.get();
    ++records;
    const std::uint64_t row = mix(0, static_cast<std::uint64_t>(sqlite3_column_int64(st, 0)));
    for (std::size_t c = 0; c < columns.size(); ++c) {
      v.read(st, static_cast<int>(c) + 1);
      fieldHash[c] = v.hash();
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::uint64_t h = row;
      for (int c : keys[i].recordColumns) h = mix(h, fieldHash[static_cast<std::size_t>(c)]);
      sums[i] += h;
    }
  }
  return sums;
}

// The index's side: walks it in its stored order, checks each key against the one before,
// counts the entries and sums the same hashes as the records' side.
void walkIndex(sqlite3* db, const TableDef& def, const IndexKeys& keys, std::int64_t records,
               std::uint64_t expectedSum) {
  const std::size_t n = keys.fields.size();
  std::string sql = "SELECT rowid";
  for (const std::string& f : keys.fields) sql += ", " + quoteName(f);
  sql += " FROM " + quoteName(def.name) + " INDEXED BY " +
         quoteName(indexSqlName(def.name, keys.index->tag)) + " ORDER BY ";
  for (std::size_t f = 0; f < n; ++f) sql += (f ? ", " : "") + quoteName(keys.fields[f]);
  Statement s(db, sql);
  std::vector<KeyValue> current(n);
  std::vector<KeptValue> previous(n);
  std::uint64_t sum = 0;
  std::int64_t entries = 0;
  while (s.step()) {
    sqlite3_stmt* st = s.get();
    const std::int64_t rowid = sqlite3_column_int64(st, 0);
    std::uint64_t h = mix(0, static_cast<std::uint64_t>(rowid));
    int order = 0;
    for (std::size_t f = 0; f < n; ++f) {
      current[f].read(st, static_cast<int>(f) + 1);
      h = mix(h, current[f].hash());
      if (entries > 0 && order == 0)
        order = compareValues(previous[f].value, current[f], keys.collators[f]);
    }
    if (order > 0)
      throw indexError(def, *keys.index, "is out of order at record " + std::to_string(rowid));
    for (std::size_t f = 0; f < n; ++f) previous[f].keep(current[f]);
    sum += h;
    ++entries;
  }
  if (entries != records)
    throw indexError(def, *keys.index,
                     "holds " + std::to_string(entries) + " entries for " +
                         std::to_string(records) + " records");
  if (sum != expectedSum)
    throw indexError(def, *keys.index, "does not hold the keys of the records");
}

}  // namespace

void checkIndexesAgainstRecords(sqlite3* db, const TableDef& def) {
  if (def.indexes.empty()) return;
  const TextCollator charOrder(true), ciCharOrder(false);

  // The fields any index uses, read once from the records.
  std::vector<std::string> recordColumns;
  auto recordColumnOf = [&](const std::string& field) {
    for (std::size_t i = 0; i < recordColumns.size(); ++i)
      if (equalsIgnoreCase(recordColumns[i], field)) return static_cast<int>(i);
    recordColumns.push_back(field);
    return static_cast<int>(recordColumns.size()) - 1;
  };
  std::vector<IndexKeys> keys;
  for (const IndexDef& index : def.indexes) {
    IndexKeys k;
    k.index = &index;
    k.fields = splitKeyExpression(index.expression);
    for (const std::string& field : k.fields) {
      k.recordColumns.push_back(recordColumnOf(field));
      const TextCollator* collator = nullptr;
      for (const FieldDef& f : def.fields)
        if (equalsIgnoreCase(f.name, field))
          collator = f.type == FieldType::Char     ? &charOrder
                     : f.type == FieldType::CIChar ? &ciCharOrder
                                                   : nullptr;
      k.collators.push_back(collator);
    }
    keys.push_back(std::move(k));
  }

  std::int64_t records = 0;
  const std::vector<std::uint64_t> sums = recordSums(db, def, recordColumns, keys, records);
  for (std::size_t i = 0; i < keys.size(); ++i) walkIndex(db, def, keys[i], records, sums[i]);
}

}  // namespace engine::store
