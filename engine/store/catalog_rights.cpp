/*
 * Stores and finds the rows of _dd_rights. The three queries select the same four columns in the
 * order of GrantRecord's members, and readGrants turns their rows into records. Nothing here
 * decides whether a right is enough; callers get the plain rows.
 */
#include "engine/store/catalog_rights.h"

#include "engine/base/text.h"
#include "engine/store/sqlite.h"

namespace engine::store {

namespace {

// Expects a statement that is bound but not yet stepped, with grantee, object, column and
// privilege as columns 0 to 3.
std::vector<GrantRecord> readGrants(Statement& s) {
  std::vector<GrantRecord> out;
  while (s.step()) out.push_back({s.columnText(0), s.columnText(1), s.columnText(2), s.columnText(3)});
  return out;
}

}  // namespace

std::vector<GrantRecord> grantsReaching(sqlite3* db, const std::string& schema,
                                        const std::string& user) {
  // IN compares with the grantee column's NOCASE collation, so the case of the user's name does
  // not matter. The rows come in no promised order.
  Statement s(db, "SELECT grantee, object, column_name, privilege FROM " + quoteName(schema) +
                      "._dd_rights WHERE grantee IN ('PUBLIC', ?)");
  s.bind(1, user);
  return readGrants(s);
}

std::vector<GrantRecord> grantsOn(sqlite3* db, const std::string& object) {
  Statement s(db,
              "SELECT grantee, object, column_name, privilege FROM _dd_rights WHERE object = ? "
              "ORDER BY rowid");
  s.bind(1, object);
  return readGrants(s);
}

std::vector<GrantRecord> grantsTo(sqlite3* db, const std::string& grantee) {
  Statement s(db,
              "SELECT grantee, object, column_name, privilege FROM _dd_rights WHERE grantee = ? "
              "ORDER BY rowid");
  s.bind(1, grantee);
  return readGrants(s);
}

void insertGrant(sqlite3* db, const GrantRecord& grant) {
  // The primary key spans all four columns, so only an exact repeat is ignored, and the first row
  // keeps its place in rowid order. A right on the whole object and the same right on one column
  // are two rows.
  Statement s(db,
              "INSERT OR IGNORE INTO _dd_rights (grantee, object, column_name, privilege) "
              "VALUES (?, ?, ?, ?)");
  s.bindAll({grant.grantee, grant.object, grant.column, grant.privilege});
  s.run();
}

void forgetGrantsOn(sqlite3* db, const std::string& object) {
  // Takes the grants on single columns along, since the condition names the object alone.
  Statement s(db, "DELETE FROM _dd_rights WHERE object = ?");
  s.bind(1, object);
  s.run();
}

}  // namespace engine::store
