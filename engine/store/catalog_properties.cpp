/*
 * Reads and writes single rows of _dd_properties by name, ignoring case, and lists those that are
 * not the engine's own.
 */
#include "engine/store/catalog_properties.h"

#include "engine/store/sqlite.h"

namespace engine::store {

std::optional<std::string> storedProperty(sqlite3* db, const std::string& name) {
  Statement s(db, "SELECT value FROM _dd_properties WHERE name = ?");
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return s.columnText(0);
}

// Replaces the whole row when the name is there already, so the same call serves for adding and
// changing.
void putProperty(sqlite3* db, const std::string& name, const std::string& value) {
  Statement s(db, "INSERT OR REPLACE INTO _dd_properties (name, value) VALUES (?, ?)");
  s.bindAll({name, value});
  s.run();
}

std::vector<std::pair<std::string, std::string>> storedProperties(sqlite3* db) {
  // In LIKE a bare "_" stands for any one character, so without the escape the pattern would
  // match, and leave out, every property with a name.
  Statement s(db,
              "SELECT name, value FROM _dd_properties WHERE name NOT LIKE '\\_%' ESCAPE '\\' "
              "ORDER BY rowid");
  std::vector<std::pair<std::string, std::string>> out;
  while (s.step()) out.emplace_back(s.columnText(0), s.columnText(1));
  return out;
}

}  // namespace engine::store
