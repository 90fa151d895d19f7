#include "engine/connection/select_into.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/base/cursor.h"
#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/connection/session.h"
#include "engine/dbf/dbf_vtab.h"
#include "engine/dbf/dos_table.h"
#include "engine/dbf/field_codec.h"
#include "engine/dbf/file_lookup.h"
#include "engine/dbf/free_table.h"
#include "engine/dbf/free_tables.h"
#include "engine/store/catalog.h"
#include "engine/store/dictionary.h"
#include "engine/store/sqlite.h"

namespace engine::connection {

namespace {

namespace fs = std::filesystem;

// One column of the select list: the name the list gives it and, when it is a field of a
// table, that field's declaration.
struct SelectedColumn {
  std::string name;
  std::optional<FieldDef> field;
};

std::string statementName(const std::string& table) { return "SELECT ... INTO " + table; }

const char* text(const char* s) { return s ? s : ""; }

std::optional<FieldDef> fieldNamed(const std::vector<FieldDef>& fields, const std::string& name) {
  for (const FieldDef& f : fields)
    if (equalsIgnoreCase(f.name, name)) return f;
  return std::nullopt;
}

// The declaration of the field a result column comes from: a dictionary table of this
// connection, or a DOS table that SQL reads through the free-table module.
std::optional<FieldDef> sourceField(Session& connection, sqlite3_stmt* stmt, int column) {
  const std::string database = text(sqlite3_column_database_name(stmt, column));
  const std::string table = text(sqlite3_column_table_name(stmt, column));
  const std::string origin = text(sqlite3_column_origin_name(stmt, column));
  if (table.empty() || origin.empty()) return std::nullopt;
  if (database == "temp") {
    fs::path file = dbf::freeTableFile(connection.db(), table);
    if (file.empty()) return std::nullopt;
    dbf::DosTable dos(file, false, dbf::oemCodePage());
    for (const dbf::DbfField& f : dos.fields())
      if (equalsIgnoreCase(f.name, origin)) return dbf::fieldDefOf(f);
    return std::nullopt;
  }
  if (database == "main" && connection.dictionary())
    return fieldNamed(connection.dictionary()->tableDef(table).fields, origin);
  return std::nullopt;
}

std::vector<SelectedColumn> selectedColumns(Session& connection, const std::string& table,
                                            const std::string& select) {
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(connection.prepareStatement(select),
                                                             sqlite3_finalize);
  const int count = stmt ? sqlite3_column_count(stmt.get()) : 0;
  if (count == 0)
    throw Error(code::UnusableArgument, statementName(table) + ": the statement selects no columns",
                table);
  std::vector<SelectedColumn> columns;
  for (int i = 0; i < count; ++i)
    columns.push_back({text(sqlite3_column_name(stmt.get(), i)),
                       sourceField(connection, stmt.get(), i)});
  return columns;
}

// The fields of a new table: each column's name with the type of the field it comes from.
std::vector<FieldDef> newTableFields(const std::vector<SelectedColumn>& columns,
                                     const std::string& table) {
  std::vector<FieldDef> fields;
  for (const SelectedColumn& c : columns) {
    if (!c.field)
      throw Error(code::UnusableArgument,
                  statementName(table) + ": column " + c.name +
                      " is no field of a table, so the new table cannot take its type",
                  c.name);
    FieldDef f = *c.field;
    f.name = c.name;
    // The copy takes types, not rules: the values copied are the source's own.
    f.canBeNull = true;
    f.defaultValue.clear();
    if (f.type == FieldType::AutoInc) f.type = FieldType::Integer;
    fields.push_back(f);
  }
  return fields;
}

std::int64_t copyIntoDictionaryTable(Session& connection, const std::string& table,
                                     const std::string& select, const script::Params& params) {
  store::Dictionary& dictionary = *connection.dictionary();
  std::vector<SelectedColumn> columns = selectedColumns(connection, table, select);
  const bool exists = dictionary.hasTable(table);
  std::vector<FieldDef> fields;
  if (exists) {
    TableDef def = dictionary.tableDef(table);
    for (const SelectedColumn& c : columns)
      if (!fieldNamed(def.fields, c.name))
        throw Error(code::ObjectNotFound,
                    statementName(table) + ": table " + def.name + " has no field " + c.name,
                    c.name);
  } else {
    fields = newTableFields(columns, table);
  }
  std::string names;
  for (const SelectedColumn& c : columns) names += (names.empty() ? "" : ", ") + quoteName(c.name);
  const std::string insert = "INSERT INTO main." + quoteName(table) + " (" + names +
                             ") SELECT * FROM (" + select + ")";

  // Creating the table and filling it are one change, undone together, files included.
  const std::size_t mark = dictionary.journal().mark();
  const std::string savepoint = std::string(store::kReservedPrefix) + "select_into";
  store::exec(connection.db(), "SAVEPOINT " + savepoint);
  std::int64_t rows = 0;
  try {
    if (!exists) dictionary.createTable(TableDef{table, fields, {}});
    connection.execute(insert, params, nullptr);
    rows = sqlite3_changes64(connection.db());
    store::exec(connection.db(), "RELEASE " + savepoint);
  } catch (...) {
    dictionary.journal().rollbackTo(mark);
    // The savepoint may already be gone when SQLite ended the transaction itself.
    sqlite3_exec(connection.db(), ("ROLLBACK TO " + savepoint + "; RELEASE " + savepoint).c_str(),
                 nullptr, nullptr, nullptr);
    throw;
  }
  dictionary.settleFiles();
  return rows;
}

// Appends every row of the query to the cursor of the new DOS table.
class RowWriter : public script::RowSink {
 public:
  explicit RowWriter(Cursor& cursor) : cursor_(cursor) {}
  void columns(const std::vector<std::string>&) override {}
  void row(const std::vector<Value>& values) override {
    cursor_.append();
    try {
      for (std::size_t i = 0; i < values.size(); ++i)
        cursor_.setValue(static_cast<int>(i), values[i]);
      cursor_.post();
    } catch (...) {
      cursor_.cancel();
      throw;
    }
    ++rows;
  }
  std::int64_t rows = 0;

 private:
  Cursor& cursor_;
};

std::int64_t copyIntoFreeTable(Session& connection, const std::string& table,
                               const std::string& select, const script::Params& params) {
  fs::path path(table);
  if (path.is_relative()) path = connection.directory() / path;
  std::string file = path.filename().string();
  if (!(file.size() > 4 && equalsIgnoreCase(file.substr(file.size() - 4), ".dbf"))) file += ".dbf";
  const FreeTableRef ref{path.parent_path(), file, TableType::Ntx, CharType::Oem,
                         OpenMode::Exclusive};
  if (dbf::findFileNoCase(ref.directory, file))
    throw Error(code::ObjectExists,
                statementName(table) + ": table " + (ref.directory / file).string() +
                    " already exists; only a new DOS table is written",
                table);
  std::vector<FieldDef> fields = newTableFields(selectedColumns(connection, table, select), table);
  createFreeTable(ref, fields);
  std::int64_t rows = 0;
  try {
    std::unique_ptr<Cursor> cursor = openFreeTable(ref);
    RowWriter writer(*cursor);
    connection.execute(select, params, &writer);
    cursor->close();
    rows = writer.rows;
  } catch (...) {
    try {
      deleteFreeTable(ref);
    } catch (const Error&) {
      // The copy's own failure is the one to report.
    }
    throw;
  }
  // SQL of this connection can read the new table by its name from now on.
  try {
    dbf::registerFreeTable(connection.db(), fs::path(file).stem().string(), ref.directory / file,
                           dbf::oemCodePage());
  } catch (const Error&) {
    // The table is written; a later statement that names it reports what is wrong.
  }
  return rows;
}

}  // namespace

std::int64_t copyQueryIntoTable(Session& connection, const std::string& tableText,
                                const std::string& select, const script::Params& params) {
  const std::string table(trimBlanks(tableText));
  if (table.empty())
    throw Error(code::UnusableArgument, "SELECT ... INTO: the table name is empty");
  return connection.isDictionary() ? copyIntoDictionaryTable(connection, table, select, params)
                                   : copyIntoFreeTable(connection, table, select, params);
}

}  // namespace engine::connection
