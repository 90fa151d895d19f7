// The fields of dictionary tables, read from their catalogs for normalising writes, kept
// between statements: a script of INSERT statements, one per row, would otherwise read its
// table's fields from the catalog once per row.
//
// An entry is used only while its database shows no change that could touch its catalog:
// the same file under the schema's name, the same schema version (any definition changed on
// any connection: a table's row check names every field with its type and scale, so its
// fields change only with its definition), and the same data version (a commit of another
// connection, which may have written the catalog without a definition). What this
// connection does itself the owner watches: it forgets the entries after a statement that
// writes a catalog table, and wherever a rollback may have happened, since a schema version
// undone can come back to the same number with another definition (see Session::execute).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/schema.h"
#include "engine/connection/statement_cache.h"

namespace engine::connection {

class TableFieldsCache {
 public:
  explicit TableFieldsCache(sqlite3* db) : db_(db) {}
  TableFieldsCache(const TableFieldsCache&) = delete;
  TableFieldsCache& operator=(const TableFieldsCache&) = delete;

  // The fields of `table` in the attached database `schema` as its catalog declares them;
  // nullopt when that database has no such table or no catalog.
  std::optional<std::vector<FieldDef>> fields(const std::string& schema,
                                              const std::string& table);
  // Forgets every table (the queries stay prepared).
  void forget() { entries_.clear(); }
  // Forgets every table and finalizes the queries that are not running.
  void clear();
  void finalizeAll();

 private:
  struct Versions {
    std::int64_t schema = 0;
    std::int64_t data = 0;
    bool operator==(const Versions&) const = default;
  };
  struct Entry {
    Versions versions;
    std::string file;
    std::optional<std::vector<FieldDef>> fields;
  };
  // The schema and data versions of `schema`; nullopt when they cannot be read.
  std::optional<Versions> versions(const std::string& schema);
  std::optional<std::int64_t> pragmaValue(StatementCache& queries, const std::string& schema,
                                          const char* pragma);
  std::optional<std::vector<FieldDef>> read(const std::string& schema, const std::string& table);

  // Entries of tables no catalog knows are kept too; past this many all are forgotten.
  static constexpr std::size_t kMostEntries = 1024;

  sqlite3* db_;
  StatementCache fieldQueries_{8};    // the catalog query of a table's fields, by schema
  StatementCache schemaVersions_{8};  // PRAGMA schema_version, by schema
  StatementCache dataVersions_{8};    // PRAGMA data_version, by schema
  std::map<std::pair<std::string, std::string>, Entry> entries_;  // by schema and table
};

}  // namespace engine::connection
