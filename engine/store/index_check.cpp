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

// One key column: where it stands in the record read and how its values compare.
struct KeyColumn {
  int recordColumn = 0;             // position in the statement that reads the records
  const TextCollator* text = nullptr;  // Char / CIChar; null: binary text
};

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  // splitmix64 step over the running value: cheap, and a changed input changes the result.
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  return h ^ (h >> 31);
}

std::uint64_t hashBytes(const unsigned char* p, int n) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
  for (int i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
  return h;
}

std::uint64_t hashColumn(sqlite3_stmt* s, int i) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL: return 0x6e756c6cULL;
    case SQLITE_INTEGER: return mix(1, static_cast<std::uint64_t>(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(s, i);
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      return mix(2, bits);
    }
    default: {
      const unsigned char* p = sqlite3_column_text(s, i);
      return mix(3, hashBytes(p, sqlite3_column_bytes(s, i)));
    }
  }
}

// The hash of one index entry: its row and its key values.
std::uint64_t entryHash(sqlite3_stmt* s, std::int64_t rowid, const std::vector<int>& columns) {
  std::uint64_t h = mix(0, static_cast<std::uint64_t>(rowid));
  for (int c : columns) h = mix(h, hashColumn(s, c));
  return h;
}

// A key value kept from the previous entry, to compare the next one with.
struct KeptValue {
  int type = SQLITE_NULL;
  std::int64_t i = 0;
  double d = 0;
  std::string text;

  void keep(sqlite3_stmt* s, int c) {
    type = sqlite3_column_type(s, c);
    if (type == SQLITE_INTEGER) i = sqlite3_column_int64(s, c);
    if (type == SQLITE_FLOAT) d = sqlite3_column_double(s, c);
    if (type == SQLITE_TEXT || type == SQLITE_BLOB)
      text.assign(sqlite::columnTextOf(s, c));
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
int compareWithKept(const KeptValue& before, sqlite3_stmt* s, int c, const TextCollator* text) {
  int type = sqlite3_column_type(s, c);
  int ra = typeRank(before.type), rb = typeRank(type);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) return 0;
  if (ra == 1) {
    if (before.type == SQLITE_INTEGER && type == SQLITE_INTEGER) {
      std::int64_t b = sqlite3_column_int64(s, c);
      return before.i < b ? -1 : before.i > b ? 1 : 0;
    }
    double a = before.type == SQLITE_INTEGER ? static_cast<double>(before.i) : before.d;
    double b = sqlite3_column_double(s, c);
    return a < b ? -1 : a > b ? 1 : 0;
  }
  std::string_view b = sqlite::columnTextOf(s, c);
  if (before.text == b) return 0;
  if (ra == 2 && text && !(digitsOnly(before.text) && digitsOnly(b)))
    return text->compare(before.text, b);
  // Binary text, or codes of digits (card and document numbers), which the collations order
  // as their bytes once trailing blanks are set aside.
  const int n = text ? withoutTrailingBlanks(before.text).compare(withoutTrailingBlanks(b))
                     : std::string_view(before.text).compare(b);
  return n < 0 ? -1 : n > 0 ? 1 : 0;
}

Error indexError(const TableDef& def, const IndexDef& index, const std::string& what) {
  return Error(code::IndexMustBeRebuilt,
               "table " + def.name + ": index " + index.tag + " " + what +
                   "; the table must be reindexed",
               def.name);
}

}  // namespace

void checkIndexesAgainstRecords(sqlite3* db, const TableDef& def) {
  if (def.indexes.empty()) return;
  const TextCollator charOrder(true), ciCharOrder(false);

  // The fields any index uses, read once from the records.
  std::vector<std::string> recordColumns;
  auto recordColumnOf = [&](const std::string& field) {
    for (std::size_t i = 0; i < recordColumns.size(); ++i)
      if (equalsIgnoreCase(recordColumns[i], field)) return static_cast<int>(i) + 1;
    recordColumns.push_back(field);
    return static_cast<int>(recordColumns.size());
  };
  std::vector<std::vector<KeyColumn>> keys;
  for (const IndexDef& index : def.indexes) {
    std::vector<KeyColumn> columns;
    for (const std::string& field : splitKeyExpression(index.expression)) {
      KeyColumn k;
      k.recordColumn = recordColumnOf(field);
      for (const FieldDef& f : def.fields)
        if (equalsIgnoreCase(f.name, field))
          k.text = f.type == FieldType::Char     ? &charOrder
                   : f.type == FieldType::CIChar ? &ciCharOrder
                                                 : nullptr;
      columns.push_back(k);
    }
    keys.push_back(std::move(columns));
  }

  // The records: one sum per index of the hashes of (row, key).
  std::string select = "SELECT rowid";
  for (const std::string& c : recordColumns) select += ", " + quoteName(c);
  std::vector<std::uint64_t> recordSums(def.indexes.size(), 0);
  std::int64_t records = 0;
  {
    Statement s(db, select + " FROM " + quoteName(def.name) + " NOT INDEXED");
    std::vector<int> columns;
    while (s.step()) {
      ++records;
      std::int64_t rowid = sqlite3_column_int64(s.get(), 0);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        columns.clear();
        for (const KeyColumn& k : keys[i]) columns.push_back(k.recordColumn);
        recordSums[i] += entryHash(s.get(), rowid, columns);
      }
    }
  }

  // Each index in its stored order.
  for (std::size_t i = 0; i < def.indexes.size(); ++i) {
    const IndexDef& index = def.indexes[i];
    const std::vector<std::string> fields = splitKeyExpression(index.expression);
    std::string sql = "SELECT rowid";
    for (const std::string& f : fields) sql += ", " + quoteName(f);
    sql += " FROM " + quoteName(def.name) + " INDEXED BY " +
           quoteName(indexSqlName(def.name, index.tag)) + " ORDER BY ";
    for (std::size_t f = 0; f < fields.size(); ++f) sql += (f ? ", " : "") + quoteName(fields[f]);
    Statement s(db, sql);
    std::vector<int> columns;
    for (std::size_t f = 0; f < fields.size(); ++f) columns.push_back(static_cast<int>(f) + 1);
    std::vector<KeptValue> previous(fields.size());
    std::uint64_t sum = 0;
    std::int64_t entries = 0;
    while (s.step()) {
      sqlite3_stmt* st = s.get();
      std::int64_t rowid = sqlite3_column_int64(st, 0);
      if (entries > 0) {
        int order = 0;
        for (std::size_t f = 0; f < fields.size() && order == 0; ++f)
          order = compareWithKept(previous[f], st, static_cast<int>(f) + 1, keys[i][f].text);
        if (order > 0)
          throw indexError(def, index, "is out of order at record " + std::to_string(rowid));
      }
      for (std::size_t f = 0; f < fields.size(); ++f)
        previous[f].keep(st, static_cast<int>(f) + 1);
      sum += entryHash(st, rowid, columns);
      ++entries;
    }
    if (entries != records)
      throw indexError(def, index,
                       "holds " + std::to_string(entries) + " entries for " +
                           std::to_string(records) + " records");
    if (sum != recordSums[i])
      throw indexError(def, index, "does not hold the keys of the records");
  }
}

}  // namespace engine::store
