// The rights one user holds in one dictionary, as GRANT stored them in the catalog: whole
// objects (tables, views, routines) and single columns, for the user's own name and PUBLIC.
// Kept in memory because SQLite's authorizer may not run statements of its own.
#pragma once

#include <sqlite3.h>

#include <set>
#include <string>
#include <string_view>

namespace engine::access {

enum class Privilege { Select, Update, Insert, Delete, Execute };

class Rights {
 public:
  // Everything: the administrator, and code that runs with the dictionary's rights.
  static Rights all();
  // What `user` and PUBLIC were granted in the dictionary whose catalog `schema` of `db` holds
  // ("main" or a link's alias).
  static Rights load(sqlite3* db, const std::string& schema, const std::string& user);

  // A right on the whole object.
  bool onObject(Privilege p, std::string_view object) const;
  // A right on one column: granted on the whole object or on that column.
  bool onColumn(Privilege p, std::string_view object, std::string_view column) const;
  // Any right of that kind on the object, on the whole or on some column of it.
  bool onAnyPart(Privilege p, std::string_view object) const;

 private:
  void add(const std::string& object, const std::string& column, const std::string& privilege);

  bool everything_ = false;
  std::set<std::string> grants_;  // "privilege|object|column", lower case; column "" = whole
};

const char* privilegeName(Privilege p);

}  // namespace engine::access
