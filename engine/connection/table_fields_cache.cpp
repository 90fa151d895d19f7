#include "engine/connection/table_fields_cache.h"

#include "engine/base/text.h"
#include "engine/store/catalog.h"

namespace engine::connection {

namespace {

// The cache owns the statement returned, so callers must not finalize it. A failed prepare gives
// null and is not remembered, so the next call tries again.
sqlite3_stmt* prepared(sqlite3* db, StatementCache& cache, const std::string& key,
                       const std::string& sql) {
  if (sqlite3_stmt* s = cache.find(key)) return s;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(s);
    return nullptr;
  }
  cache.add(key, s);
  return s;
}

}  // namespace

std::optional<std::vector<FieldDef>> TableFieldsCache::fields(const std::string& schema,
                                                              const std::string& table) {
  // Read before the catalog: a change that lands between the two leaves the older versions in the
  // entry, and the next call reads again.
  const std::optional<Versions> now = versions(schema);
  const char* file = sqlite3_db_filename(db_, schema.c_str());
  // Without versions or a file name nothing could show an entry to be current, so none is used or
  // stored.
  if (!now || !file) return read(schema, table);
  const auto key = std::make_pair(schema, table);
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.versions == *now && it->second.file == file)
    return it->second.fields;
  std::optional<std::vector<FieldDef>> fields = read(schema, table);
  // At the bound any miss empties the map, even one that would only replace an entry already
  // there.
  if (entries_.size() >= kMostEntries) entries_.clear();
  entries_[key] = Entry{*now, file, fields};
  return fields;
}

std::optional<TableFieldsCache::Versions> TableFieldsCache::versions(const std::string& schema) {
  const std::optional<std::int64_t> schemaVersion =
      pragmaValue(schemaVersions_, schema, "schema_version");
  if (!schemaVersion) return std::nullopt;
  const std::optional<std::int64_t> dataVersion =
      pragmaValue(dataVersions_, schema, "data_version");
  if (!dataVersion) return std::nullopt;
  return Versions{*schemaVersion, *dataVersion};
}

std::optional<std::int64_t> TableFieldsCache::pragmaValue(StatementCache& queries,
                                                          const std::string& schema,
                                                          const char* pragma) {
  sqlite3_stmt* query =
      prepared(db_, queries, schema, "PRAGMA " + quoteName(schema) + "." + pragma);
  // A query being stepped elsewhere is left alone, since stepping or resetting it here would
  // disturb that use.
  if (!query || sqlite3_stmt_busy(query)) return std::nullopt;
  std::optional<std::int64_t> value;
  if (sqlite3_step(query) == SQLITE_ROW) value = sqlite3_column_int64(query, 0);
  sqlite3_reset(query);
  return value;
}

std::optional<std::vector<FieldDef>> TableFieldsCache::read(const std::string& schema,
                                                            const std::string& table) {
  sqlite3_stmt* query = fieldQueries_.find(schema);
  // The kept query is in use, so this read goes round it and leaves its position as it is.
  if (query && sqlite3_stmt_busy(query)) return store::dictionaryTableFields(db_, schema, table);
  if (!query) {
    query = prepared(db_, fieldQueries_, schema, store::tableFieldsQuery(schema));
    // No catalog there: a directory connection, the temporary database.
    if (!query) return std::nullopt;
  }
  return store::readTableFields(query, table);
}

void TableFieldsCache::clear() {
  entries_.clear();
  fieldQueries_.clear();
  schemaVersions_.clear();
  dataVersions_.clear();
}

// Unlike clear(), this takes running queries too, so none of them may be stepped afterwards.
void TableFieldsCache::finalizeAll() {
  entries_.clear();
  fieldQueries_.finalizeAll();
  schemaVersions_.finalizeAll();
  dataVersions_.finalizeAll();
}

}  // namespace engine::connection
