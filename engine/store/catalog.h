// The catalog of a dictionary: tables of the store whose names begin with "_dd_" and that
// describe everything else in it. Data tables never use that prefix.
//
//   _dd_properties        name, value: the dictionary properties (sp_ModifyDatabase)
//   _dd_tables            one row per table
//   _dd_fields            table_name, position, name, type, length, decimals, can_be_null, default_value
//   _dd_indexes           table_name, tag, expression, options, page_size
//   _dd_table_properties  table_name, name, value, validation, fail_table
//   _dd_field_properties  table_name, field_name, name, value, validation, fail_table
//   _dd_users             name, password_hash, description, is_admin, failed_logins, locked_until
//   _dd_rights            grantee, object, column_name ('' = whole object), privilege
//   _dd_links             alias, path, is_global, auth_active_user, static_path, user_name, verifier
//   _dd_routines          name, kind ('procedure'/'function'), params, return_type, body
//   _dd_triggers          name, table_name, timing, event, body, no_memos, no_transaction, priority, enabled
//   _dd_views             name, sqlite_select, source_text
//   _dd_ri_rules          name, parent, child, tag, update_rule, delete_rule, fail_table,
//                         no_parent_message, cascade_failed_message
//
// Only the store reads and writes these tables, through the functions of catalog_*.h (one
// file per subject); every other layer calls those functions and never names a catalog table.
// The engine's own objects in a store (SQL functions, native triggers, savepoints) carry the
// same prefix, so no user object can take their names.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/schema.h"

namespace engine::store {

inline constexpr int kCatalogVersion = 1;
// The store file's application id ("BRVN"), set when its catalog is made.
inline constexpr int kApplicationId = 1112693326;
inline constexpr const char* kAdministrator = "AdsSys";
// The prefix of the catalog's tables and of the engine's own objects in a store.
inline constexpr std::string_view kReservedPrefix = "_dd_";

// True when `name` begins with the reserved prefix (in any case): a catalog table or an
// object of the engine's own.
bool isReservedName(std::string_view name);

// Creates the catalog tables and the default properties in an empty store.
void createCatalog(sqlite3* db);
// True when the store holds a catalog of this engine.
bool hasCatalog(sqlite3* db);

// The fields of the dictionary table `table` in the attached database `schema` ("main" or a
// link's alias), in table order, as declared; nullopt when that database has no such
// dictionary table.
std::optional<std::vector<FieldDef>> dictionaryTableFields(sqlite3* db, const std::string& schema,
                                                           const std::string& table);
// The same in two steps, for a connection that keeps the query prepared: the query of the
// fields of a table of `schema` (its one parameter is the table's name), and the fields a
// prepared query of it finds for `table` (the query is reset afterwards).
std::string tableFieldsQuery(const std::string& schema);
std::optional<std::vector<FieldDef>> readTableFields(sqlite3_stmt* query, const std::string& table);

// The 24 dictionary properties with their values in a new dictionary, in their order.
const std::vector<std::pair<std::string, std::string>>& defaultProperties();

}  // namespace engine::store
