// The tables of a dictionary as the catalog describes them: their fields in order, their
// indexes (tags of the table's .adi) in creation order, and the table and field properties.
// Field definitions alone are read with dictionaryTableFields() (catalog.h).
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/base/schema.h"

namespace engine::store {

struct IndexRecord {
  std::string table;
  std::string tag;
  std::string expression;  // the key fields, separated by ';'
  int options = 0;
  int pageSize = 0;
};

// A table or field property; `field` is empty for a table property.
struct PropertyRecord {
  std::string table;
  std::string field;
  std::string name;
  std::string value;
  std::string validation;
  std::string failTable;
};

// The table's name as it was created, nullopt when the dictionary has no such table.
std::optional<std::string> storedTableName(sqlite3* db, const std::string& name);
// Every table's name: in creation order, or in name order.
std::vector<std::string> tableNames(sqlite3* db, bool inCreationOrder);
// Records a new table and its fields (not its indexes: see insertIndex).
void insertTable(sqlite3* db, const TableDef& def);
// Forgets the table with its fields, indexes and properties.
void forgetTable(sqlite3* db, const std::string& name);
void setFieldCanBeNull(sqlite3* db, const std::string& table, const std::string& field,
                       bool canBeNull);

// The indexes of `table` in creation order.
std::vector<IndexRecord> indexesOf(sqlite3* db, const std::string& table);
// Appends an index to the table's indexes.
void insertIndex(sqlite3* db, const IndexRecord& index);
// Every index as "table.TAG", by table and then in creation order.
std::vector<std::string> indexNames(sqlite3* db);

void putTableProperty(sqlite3* db, const PropertyRecord& property);
// The value of a table property, "" when it was never set.
std::string tableProperty(sqlite3* db, const std::string& table, const std::string& name);
// The properties set on `table` (field properties: on its fields), in the order they were set.
std::vector<PropertyRecord> tableProperties(sqlite3* db, const std::string& table);
void putFieldProperty(sqlite3* db, const PropertyRecord& property);
std::vector<PropertyRecord> fieldProperties(sqlite3* db, const std::string& table);

}  // namespace engine::store
