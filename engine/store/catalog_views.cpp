/*
 * Keeps view definitions as rows of _dd_views and reads them back by name, with both texts stored
 * as given and neither run nor checked here.
 */
#include "engine/store/catalog_views.h"

#include "engine/store/sqlite.h"

namespace engine::store {

void insertView(sqlite3* db, const ViewRecord& view) {
  Statement s(db, "INSERT INTO _dd_views (name, sqlite_select, source_text) VALUES (?, ?, ?)");
  s.bindAll({view.name, view.sqliteSelect, view.sourceText});
  s.run();
}

std::optional<ViewRecord> findView(sqlite3* db, const std::string& name) {
  Statement s(db, "SELECT name, sqlite_select, source_text FROM _dd_views WHERE name = ?");
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return ViewRecord{s.columnText(0), s.columnText(1), s.columnText(2)};
}

std::vector<std::string> viewNames(sqlite3* db, bool inCreationOrder) {
  // SQLite by default gives a new row a rowid above the existing ones, so rowid order stands for
  // creation order.
  Statement s(db, inCreationOrder ? "SELECT name FROM _dd_views ORDER BY rowid"
                                  : "SELECT name FROM _dd_views ORDER BY name");
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.columnText(0));
  return out;
}

}  // namespace engine::store
