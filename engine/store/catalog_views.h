// The views of a dictionary: the SELECT SQLite runs and the dialect's text they were created
// with.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace engine::store {

struct ViewRecord {
  std::string name;
  std::string sqliteSelect;
  std::string sourceText;
};

void insertView(sqlite3* db, const ViewRecord& view);
std::optional<ViewRecord> findView(sqlite3* db, const std::string& name);
// Every view's name: in creation order, or in name order.
std::vector<std::string> viewNames(sqlite3* db, bool inCreationOrder);

}  // namespace engine::store
