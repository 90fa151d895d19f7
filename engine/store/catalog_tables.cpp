/*
 * Keeps what the catalog knows of tables: their names, fields, indexes and properties. insertTable
 * writes the name and field rows; indexes and properties are added by their own calls, and
 * forgetTable clears all five catalog tables together. Names read back from _dd_tables pass
 * through checkedTableName before a caller gets them. These functions change catalog rows only,
 * not the data tables they describe.
 */
#include "engine/store/catalog_tables.h"

#include "engine/base/error.h"
#include "engine/store/sqlite.h"

namespace engine::store {

namespace {

// A table's name becomes the names of its .adt and .adi beside the dictionary. A catalog
// written by another program may hold one that would lead elsewhere (a separator, "..", an
// absolute path): that is damage, refused before any file is touched.
std::string checkedTableName(sqlite3* db, std::string name) {
  // The explicit length 4 keeps the zero byte in the set; a plain literal would end before it.
  // "a.b" passes, while "a..b" and "C:x" are refused.
  const bool plain = !name.empty() && name != "." && name.find("..") == std::string::npos &&
                     name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
  if (plain) return name;
  // For a database without a file SQLite gives a null or empty name here.
  const char* file = sqlite3_db_filename(db, "main");
  const std::string dictionary = file && *file ? file : "(in memory)";
  throw Error(code::CatalogDamaged,
              "the catalog of dictionary " + dictionary + " is damaged: the table name \"" +
                  name + "\" is no plain file name",
              dictionary);
}

}  // namespace

// Returns the spelling in the catalog, not the caller's: asked for "customers", it gives
// "Customers" if the table was stored so.
std::optional<std::string> storedTableName(sqlite3* db, const std::string& name) {
  Statement s(db, "SELECT name FROM _dd_tables WHERE name = ?");
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return checkedTableName(db, s.columnText(0));
}

// One damaged name fails the whole list.
std::vector<std::string> tableNames(sqlite3* db, bool inCreationOrder) {
  Statement s(db, inCreationOrder ? "SELECT name FROM _dd_tables ORDER BY rowid"
                                  : "SELECT name FROM _dd_tables ORDER BY name");
  std::vector<std::string> out;
  while (s.step()) out.push_back(checkedTableName(db, s.columnText(0)));
  return out;
}

void insertTable(sqlite3* db, const TableDef& def) {
  // The name goes in first, so a name already taken fails on the primary key before a field row is
  // written.
  Statement t(db, "INSERT INTO _dd_tables (name) VALUES (?)");
  t.bind(1, def.name);
  t.run();
  Statement f(db,
              "INSERT INTO _dd_fields (table_name, position, name, type, length, decimals, "
              "can_be_null, default_value) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& fd = def.fields[i];
    // Positions count from 0 in the order of def.fields, and readTableFields sorts by them. The
    // type is stored as its name, which fieldTypeFromName turns back on reading.
    f.bindAll({def.name, std::int64_t(i), fd.name, std::string(typeName(fd.type)),
               std::int64_t(fd.length), std::int64_t(fd.decimals), std::int64_t(fd.canBeNull),
               fd.defaultValue});
    f.run();
    // Needed before the next field's values can be bound.
    f.reset();
  }
}

// Grants, triggers and integrity rules that name the table are in other catalog tables and stay as
// they are.
void forgetTable(sqlite3* db, const std::string& name) {
  for (const char* catalog : {"_dd_tables", "_dd_fields", "_dd_indexes", "_dd_table_properties",
                              "_dd_field_properties"}) {
    // _dd_tables holds the table's name in "name", the other four in "table_name". Both parts of
    // the SQL are constants from here; the caller's name is bound.
    std::string column = std::string(catalog) == "_dd_tables" ? "name" : "table_name";
    Statement s(db, std::string("DELETE FROM ") + catalog + " WHERE " + column + " = ?");
    s.bind(1, name);
    s.run();
  }
}

void setFieldCanBeNull(sqlite3* db, const std::string& table, const std::string& field,
                       bool canBeNull) {
  // A table or field that is not in the catalog matches no row, and nothing changes.
  Statement s(db, "UPDATE _dd_fields SET can_be_null = ? WHERE table_name = ? AND name = ?");
  s.bindAll({std::int64_t(canBeNull), table, field});
  s.run();
}

std::vector<IndexRecord> indexesOf(sqlite3* db, const std::string& table) {
  Statement s(db,
              "SELECT table_name, tag, expression, options, page_size FROM _dd_indexes "
              "WHERE table_name = ? ORDER BY position");
  s.bind(1, table);
  std::vector<IndexRecord> out;
  while (s.step())
    out.push_back({s.columnText(0), s.columnText(1), s.columnText(2),
                   static_cast<int>(s.columnInt(3)), static_cast<int>(s.columnInt(4))});
  return out;
}

void insertIndex(sqlite3* db, const IndexRecord& index) {
  // The new index's position is the number of indexes the table has before the insert: 0 for the
  // first, 2 when there are two already. ?1 serves both the row and the count, so five values are
  // bound.
  Statement s(db,
              "INSERT INTO _dd_indexes (table_name, tag, expression, options, page_size, "
              "position) VALUES (?1, ?2, ?3, ?4, ?5, (SELECT count(*) FROM _dd_indexes WHERE "
              "table_name = ?1))");
  s.bindAll({index.table, index.tag, index.expression, std::int64_t(index.options),
             std::int64_t(index.pageSize)});
  s.run();
}

std::vector<std::string> indexNames(sqlite3* db) {
  // Gives names such as "Orders.ById", with each table's indexes in position order.
  Statement s(db,
              "SELECT table_name || '.' || tag FROM _dd_indexes ORDER BY table_name, position");
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.columnText(0));
  return out;
}

// Replaces the whole row: validation and failTable are overwritten along with the value, so a
// caller that changes one must pass all three. p.field is not used.
void putTableProperty(sqlite3* db, const PropertyRecord& p) {
  Statement s(db,
              "INSERT OR REPLACE INTO _dd_table_properties (table_name, name, value, validation, "
              "fail_table) VALUES (?, ?, ?, ?, ?)");
  s.bindAll({p.table, p.name, p.value, p.validation, p.failTable});
  s.run();
}

// A property that was never stored and one stored empty both give an empty string.
std::string tableProperty(sqlite3* db, const std::string& table, const std::string& name) {
  Statement s(db, "SELECT value FROM _dd_table_properties WHERE table_name = ? AND name = ?");
  s.bindAll({table, name});
  return s.step() ? s.columnText(0) : std::string();
}

std::vector<PropertyRecord> tableProperties(sqlite3* db, const std::string& table) {
  Statement s(db,
              "SELECT table_name, name, value, validation, fail_table FROM _dd_table_properties "
              "WHERE table_name = ? ORDER BY rowid");
  s.bind(1, table);
  std::vector<PropertyRecord> out;
  // PropertyRecord serves fields too, so its second member, the field, is left empty here.
  while (s.step())
    out.push_back({s.columnText(0), "", s.columnText(1), s.columnText(2), s.columnText(3),
                   s.columnText(4)});
  return out;
}

// As putTableProperty, but the key includes the field, so two fields of a table can hold the same
// property with different values.
void putFieldProperty(sqlite3* db, const PropertyRecord& p) {
  Statement s(db,
              "INSERT OR REPLACE INTO _dd_field_properties (table_name, field_name, name, value, "
              "validation, fail_table) VALUES (?, ?, ?, ?, ?, ?)");
  s.bindAll({p.table, p.field, p.name, p.value, p.validation, p.failTable});
  s.run();
}

// Returns the properties of all the table's fields in one list; the field member tells them apart.
std::vector<PropertyRecord> fieldProperties(sqlite3* db, const std::string& table) {
  Statement s(db,
              "SELECT table_name, field_name, name, value, validation, fail_table FROM "
              "_dd_field_properties WHERE table_name = ? ORDER BY rowid");
  s.bind(1, table);
  std::vector<PropertyRecord> out;
  while (s.step())
    out.push_back({s.columnText(0), s.columnText(1), s.columnText(2), s.columnText(3),
                   s.columnText(4), s.columnText(5)});
  return out;
}

}  // namespace engine::store
