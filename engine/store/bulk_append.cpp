#include "engine/store/bulk_append.h"

#include <atomic>
#include <charconv>
#include <optional>
#include <thread>

#include "engine/base/error.h"
#include "engine/base/field_values.h"
#include "engine/base/text.h"
#include "engine/store/dictionary.h"
#include "engine/store/duplicate_keys.h"
#include "engine/store/row_pipe.h"
#include "engine/store/sqlite.h"
#include "engine/store/table_ddl.h"

namespace engine::store {

namespace {

// The value a field's DEFAULT clause gives (table_ddl.cpp writes the clause): a number as
// written, anything else as text without its quotes; null when there is no default.
Value defaultValue(const FieldDef& f) {
  std::string_view d = trimBlanks(f.defaultValue);
  if (d.empty()) return Value{};
  const char* end = d.data() + d.size();
  std::int64_t whole = 0;
  auto wr = std::from_chars(d.data(), end, whole);
  if (wr.ec == std::errc() && wr.ptr == end) return Value{whole};
  double number = 0;
  auto nr = std::from_chars(d.data(), end, number);
  if (nr.ec == std::errc() && nr.ptr == end) return Value{number};
  if (d.size() >= 2 && d.front() == '\'' && d.back() == '\'') d = d.substr(1, d.size() - 2);
  return Value{std::string(d)};
}

bool isStoreTrigger(const std::string& name) {
  return name.rfind("_dd_norm_", 0) == 0 || name.rfind("_dd_nn_", 0) == 0;
}

// What the load sets aside: the table's indexes and the store's own triggers, with the SQL
// that makes them again.
struct SetAside {
  std::vector<std::pair<std::string, std::string>> indexes;   // name, CREATE INDEX
  std::vector<std::string> triggers;                           // CREATE TRIGGER
};

SetAside setAside(sqlite3* db, const std::string& table) {
  SetAside out;
  std::vector<std::string> triggerNames;
  {
    Statement list(db,
                   "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE "
                   "AND type IN ('index', 'trigger') AND sql IS NOT NULL");
    list.bind(1, table);
    while (list.step()) {
      std::string type = list.columnText(0), name = list.columnText(1);
      if (type == "index") {
        out.indexes.emplace_back(name, list.columnText(2));
      } else if (isStoreTrigger(name)) {
        triggerNames.push_back(name);
        out.triggers.push_back(list.columnText(2));
      }
    }
  }  // the list is finished before the schema changes
  for (const auto& index : out.indexes) exec(db, "DROP INDEX " + quoteName(index.first));
  for (const std::string& name : triggerNames) exec(db, "DROP TRIGGER " + quoteName(name));
  return out;
}

// Builds the indexes again; a unique one that the rows give equal keys is error 7057 naming
// them. Then the store's triggers.
void restore(sqlite3* db, const TableDef& def, const SetAside& aside) {
  for (const auto& [name, sql] : aside.indexes) {
    try {
      exec(db, sql);
    } catch (const Error& e) {
      if (e.code() != code::KeyViolation) throw;
      for (const IndexDef& index : def.indexes)
        if (equalsIgnoreCase(indexSqlName(def.name, index.tag), name))
          throw Error(code::KeyViolation,
                      "table " + def.name + ": unique index " + index.tag +
                          " cannot be built, the copied records give these keys more than "
                          "once: " +
                          duplicateKeys(db, def.name, index.expression),
                      def.name);
      throw;
    }
  }
  for (const std::string& sql : aside.triggers) exec(db, sql);
}

std::string savepointName() {
  static std::atomic<int> counter{0};
  return "_dd_bulk" + std::to_string(++counter);
}

// One field of the insert: filled from a source field, or with the field's default.
struct Column {
  int field;
  int source;  // -1: the default
  Value fallback;
};

}  // namespace

std::int64_t bulkAppend(Dictionary& dictionary, const TableDef& def, Cursor& source,
                        const std::vector<int>& sourceFieldOf,
                        const RecordNumberOf& recordNumberOf, const CopyProgress& progress,
                        const CopiedRow& copiedRow) {
  sqlite3* db = dictionary.db();
  std::vector<Column> columns;
  std::string names, marks;
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& f = def.fields[i];
    int from = i < sourceFieldOf.size() ? sourceFieldOf[i] : -1;
    // An AutoInc field nobody fills takes the store's next number, so it is left out.
    if (from < 0 && f.type == FieldType::AutoInc) continue;
    // A default goes through the same checks as a copied value: with the normalising trigger
    // set aside, nothing else would trim or round it.
    columns.push_back({static_cast<int>(i), from, from < 0 ? defaultValue(f) : Value{}});
    names += (names.empty() ? "" : ", ") + quoteName(f.name);
    marks += marks.empty() ? "?" : ", ?";
  }

  Savepoint savepoint(db, savepointName());
  SetAside aside = setAside(db, def.name);
  Statement insert(db, columns.empty() ? "INSERT INTO " + quoteName(def.name) + " DEFAULT VALUES"
                                       : "INSERT INTO " + quoteName(def.name) + " (" + names +
                                             ") VALUES (" + marks + ")");
  // A record's failure names it as its table does, with the source's name in front.
  const auto failed = [&](const Error& e, std::int64_t recordNumber) {
    return Error(e.code(),
                 "record " + std::to_string(recordNumber) + " of " + source.tableName() + ": " +
                     e.what(),
                 e.object().empty() ? def.name : e.object());
  };
  // The next record into `row`, indexed by the table's fields: every value as its field
  // stores it. `ordinal` counts the records read.
  std::int64_t ordinal = 0;
  bool started = false;
  const auto produce = [&](PipedRow& row) {
    if (!started) {
      source.first();
      started = true;
    } else {
      source.next();
    }
    if (source.eof()) return false;
    row.recordNumber = recordNumberOf(++ordinal);
    row.values.resize(def.fields.size());
    try {
      for (const Column& col : columns) {
        const FieldDef& f = def.fields[static_cast<std::size_t>(col.field)];
        row.values[static_cast<std::size_t>(col.field)] =
            normalizeForField(def.name, f, col.source >= 0 ? source.value(col.source) : col.fallback);
      }
    } catch (const Error& e) {
      throw failed(e, row.recordNumber);
    }
    if (copiedRow) copiedRow(row.values);
    return true;
  };
  // A DOS table is read and converted on a helper thread while this one inserts; a source on a
  // connection is read here, between the inserts.
  std::optional<RowPipe> pipe;
  if (source.readsOnItsOwn() && std::thread::hardware_concurrency() > 1) pipe.emplace(produce);
  PipedRow here;
  const auto next = [&]() -> PipedRow* {
    if (pipe) return pipe->next();
    return produce(here) ? &here : nullptr;
  };

  std::int64_t copied = 0;
  while (PipedRow* row = next()) {
    ++copied;
    try {
      // Every parameter is bound again for each row, and run() left the statement reset.
      for (std::size_t c = 0; c < columns.size(); ++c)
        insert.bindBorrowed(static_cast<int>(c) + 1,
                            row->values[static_cast<std::size_t>(columns[c].field)]);
      insert.run();
    } catch (const Error& e) {
      throw failed(e, row->recordNumber);
    }
    if (progress && copied % kCopyProgressInterval == 0) progress(copied);
  }
  pipe.reset();
  insert = Statement();
  restore(db, def, aside);
  savepoint.release();
  dictionary.settleFiles();
  return copied;
}

}  // namespace engine::store
