/*
 * Lays down the catalog of a new store and answers basic questions about one: whether it is there,
 * whether a name is reserved, and which fields a table declares. createCatalog makes the tables,
 * fills _dd_properties from defaultProperties and stamps the file. Field lookups share one path:
 * tableFieldsQuery builds the SQL, and readTableFields binds the table name and turns the rows
 * into FieldDefs. dictionaryTableFields runs both for a single lookup, while a caller that keeps
 * the statement prepared can repeat the second step alone.
 */
#include "engine/store/catalog.h"

#include <memory>
#include <utility>

#include "engine/base/text.h"
#include "engine/store/sqlite.h"
#include "engine/store/table_files.h"

namespace engine::store {

// Built once, on the first call, and shared after that; the reference stays valid until the
// program ends. The order matters: createCatalog inserts in it, and storedProperties sorts by
// rowid.
const std::vector<std::pair<std::string, std::string>>& defaultProperties() {
  static const std::vector<std::pair<std::string, std::string>> props = {
      {"ADMIN_PASSWORD", ""},  // never stored: the administrator's hash lives in _dd_users
      {"Version_Major", "1"},
      {"Version_Minor", "0"},
      {"Default_Table_Path", ".\\"},
      {"Temp_Table_Path", ".\\"},
      {"Log_In_Required", "True"},
      {"Verify_Access_Rights", "True"},
      {"Encrypt_Table_Password", ""},
      {"Encrypt_New_Table", "False"},
      {"Enable_Internet", "False"},
      {"Internet_Security_Level", "2"},
      {"Max_Failed_Attempts", "5"},
      {"Logins_Disabled", "False"},
      {"Logins_Disabled_Msg", ""},
      {"Comment", ""},
      {"User_Defined_Prop", ""},
      {"FTS_Delimiters", ""},
      {"FTS_Noise_Words", ""},
      {"FTS_Drop_Chars", ""},
      {"FTS_Conditional_Chars", ""},
      {"Encrypt_Indexes", "False"},
      {"Query_Log_Table", ""},
      {"Encrypt_Communication", "False"},
      {"Disable_DLL_Caching", "False"},
  };
  return props;
}

// The bare prefix counts as reserved, and so does "_DD_x"; "_dd" has three characters against the
// prefix's four and does not.
bool isReservedName(std::string_view name) {
  return name.size() >= kReservedPrefix.size() &&
         equalsIgnoreCase(name.substr(0, kReservedPrefix.size()), kReservedPrefix);
}

// Expects a store without these tables: no CREATE says IF NOT EXISTS, so a second call fails on
// the first of them. The NOCASE columns let later lookups write a plain "name = ?" and still match
// in either case, and make keys that differ only in ASCII case collide. The parent and child
// columns of _dd_ri_rules lack it, so queries on them must name the collation themselves.
void createCatalog(sqlite3* db) {
  exec(db, R"(
    CREATE TABLE _dd_properties (name TEXT PRIMARY KEY COLLATE NOCASE, value TEXT NOT NULL);
    CREATE TABLE _dd_tables (name TEXT PRIMARY KEY COLLATE NOCASE);
    CREATE TABLE _dd_fields (
      table_name TEXT NOT NULL COLLATE NOCASE, position INTEGER NOT NULL,
      name TEXT NOT NULL COLLATE NOCASE, type TEXT NOT NULL, length INTEGER NOT NULL,
      decimals INTEGER NOT NULL, can_be_null INTEGER NOT NULL, default_value TEXT NOT NULL,
      PRIMARY KEY (table_name, position), UNIQUE (table_name, name));
    CREATE TABLE _dd_indexes (
      table_name TEXT NOT NULL COLLATE NOCASE, tag TEXT NOT NULL COLLATE NOCASE,
      expression TEXT NOT NULL, options INTEGER NOT NULL, page_size INTEGER NOT NULL,
      position INTEGER NOT NULL, PRIMARY KEY (table_name, tag));
    CREATE TABLE _dd_table_properties (
      table_name TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,
      value TEXT NOT NULL, validation TEXT NOT NULL, fail_table TEXT NOT NULL,
      PRIMARY KEY (table_name, name));
    CREATE TABLE _dd_field_properties (
      table_name TEXT NOT NULL COLLATE NOCASE, field_name TEXT NOT NULL COLLATE NOCASE,
      name TEXT NOT NULL COLLATE NOCASE, value TEXT NOT NULL, validation TEXT NOT NULL,
      fail_table TEXT NOT NULL, PRIMARY KEY (table_name, field_name, name));
    CREATE TABLE _dd_users (
      name TEXT PRIMARY KEY COLLATE NOCASE, password_hash TEXT NOT NULL,
      description TEXT NOT NULL DEFAULT '', is_admin INTEGER NOT NULL DEFAULT 0,
      failed_logins INTEGER NOT NULL DEFAULT 0, locked_until INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE _dd_rights (
      grantee TEXT NOT NULL COLLATE NOCASE, object TEXT NOT NULL COLLATE NOCASE,
      column_name TEXT NOT NULL COLLATE NOCASE, privilege TEXT NOT NULL COLLATE NOCASE,
      PRIMARY KEY (grantee, object, column_name, privilege));
    CREATE TABLE _dd_links (
      alias TEXT PRIMARY KEY COLLATE NOCASE, path TEXT NOT NULL, is_global INTEGER NOT NULL,
      auth_active_user INTEGER NOT NULL, static_path INTEGER NOT NULL,
      user_name TEXT NOT NULL, verifier TEXT NOT NULL);
    CREATE TABLE _dd_routines (
      name TEXT PRIMARY KEY COLLATE NOCASE, kind TEXT NOT NULL, params TEXT NOT NULL,
      return_type TEXT NOT NULL, body TEXT NOT NULL);
    CREATE TABLE _dd_triggers (
      name TEXT PRIMARY KEY COLLATE NOCASE, table_name TEXT NOT NULL COLLATE NOCASE,
      timing TEXT NOT NULL, event TEXT NOT NULL, body TEXT NOT NULL,
      no_memos INTEGER NOT NULL, no_transaction INTEGER NOT NULL, priority INTEGER NOT NULL,
      enabled INTEGER NOT NULL DEFAULT 1);
    CREATE TABLE _dd_views (
      name TEXT PRIMARY KEY COLLATE NOCASE, sqlite_select TEXT NOT NULL, source_text TEXT NOT NULL);
    CREATE TABLE _dd_ri_rules (
      name TEXT PRIMARY KEY COLLATE NOCASE, parent TEXT NOT NULL, child TEXT NOT NULL,
      tag TEXT NOT NULL, update_rule INTEGER NOT NULL, delete_rule INTEGER NOT NULL,
      fail_table TEXT NOT NULL, no_parent_message TEXT NOT NULL,
      cascade_failed_message TEXT NOT NULL);
  )");
  Statement put(db, "INSERT INTO _dd_properties (name, value) VALUES (?, ?)");
  for (const auto& [name, value] : defaultProperties()) {
    // Of the 24 defaults 23 are stored; with the version row below, a new catalog starts with 24
    // property rows.
    if (name == "ADMIN_PASSWORD") continue;
    put.bindAll({name, value});
    put.run();
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    put.reset();
  }
  // The leading underscore keeps this row out of storedProperties.
  put.bindAll({std::string("_catalog_version"), std::to_string(kCatalogVersion)});
  put.run();
  exec(db, "PRAGMA application_id = " + std::to_string(kApplicationId));
}

bool hasCatalog(sqlite3* db) {
  Statement s(db, "SELECT count(*) FROM sqlite_schema WHERE name = '_dd_properties'");
  return s.step() && s.columnInt(0) == 1;
}

// A schema name cannot be bound, so it is quoted into the text. readTableFields reads the columns
// by number, 0 to 5, so their order here must match it.
std::string tableFieldsQuery(const std::string& schema) {
  return "SELECT name, type, length, decimals, can_be_null, default_value FROM " +
         quoteName(schema) + "._dd_fields WHERE table_name = ? COLLATE NOCASE ORDER BY position";
}

std::optional<std::vector<FieldDef>> readTableFields(sqlite3_stmt* query,
                                                     const std::string& table) {
  // SQLITE_TRANSIENT makes SQLite copy the name, so a statement kept prepared holds no pointer
  // into the caller's string.
  sqlite3_bind_text(query, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  std::vector<FieldDef> fields;
  while (sqlite3_step(query) == SQLITE_ROW) {
    FieldDef f;
    f.name = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    bool ok = false;
    f.type = fieldTypeFromName(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)), ok);
    f.length = sqlite3_column_int(query, 2);
    f.decimals = sqlite3_column_int(query, 3);
    f.canBeNull = sqlite3_column_int(query, 4) != 0;
    if (const unsigned char* d = sqlite3_column_text(query, 5))
      f.defaultValue = reinterpret_cast<const char*>(d);
    fields.push_back(std::move(f));
  }
  // Ends the read and readies the statement for the next table; the caller still owns it.
  sqlite3_reset(query);
  // A table without field rows and a table that does not exist give the same answer.
  if (fields.empty()) return std::nullopt;
  return fields;
}

std::optional<std::vector<FieldDef>> dictionaryTableFields(sqlite3* db, const std::string& schema,
                                                           const std::string& table) {
  const std::string sql = tableFieldsQuery(schema);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::nullopt;  // no catalog there: a directory connection, the temporary database
  }
  // Finalizes the statement on the way out, also when reading throws.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  return readTableFields(raw, table);
}

}  // namespace engine::store
