/*
 * Keeps the links in _dd_links, one row per alias, and turns rows into LinkRecords. Both lookups
 * join their own ending to one shared SELECT and read its rows through readLink.
 */
#include "engine/store/catalog_links.h"

#include "engine/store/sqlite.h"

namespace engine::store {

namespace {

// readLink takes these columns by number, so a change of order must be made in both. The trailing
// space separates the WHERE or ORDER BY that is added.
constexpr const char* kColumns =
    "SELECT alias, path, is_global, auth_active_user, static_path, user_name, verifier "
    "FROM _dd_links ";

// Reads the current row, so step() must have returned true first.
LinkRecord readLink(const Statement& s) {
  return LinkRecord{s.columnText(0),      s.columnText(1),      s.columnInt(2) != 0,
                    s.columnInt(3) != 0,  s.columnInt(4) != 0,  s.columnText(5),
                    s.columnText(6)};
}

}  // namespace

void insertLink(sqlite3* db, const LinkRecord& l) {
  Statement s(db,
              "INSERT INTO _dd_links (alias, path, is_global, auth_active_user, static_path, "
              "user_name, verifier) VALUES (?, ?, ?, ?, ?, ?, ?)");
  // The flags are stored as the integers 0 and 1.
  s.bindAll({l.alias, l.path, std::int64_t(l.isGlobal), std::int64_t(l.authenticatesActiveUser),
             std::int64_t(l.staticPath), l.userName, l.verifier});
  s.run();
}

std::optional<LinkRecord> findLink(sqlite3* db, const std::string& alias) {
  // The alias column is NOCASE and the primary key, so one row at most matches, whatever the case
  // asked for.
  Statement s(db, std::string(kColumns) + "WHERE alias = ?");
  s.bind(1, alias);
  if (!s.step()) return std::nullopt;
  return readLink(s);
}

std::vector<LinkRecord> links(sqlite3* db) {
  Statement s(db, std::string(kColumns) + "ORDER BY alias");
  std::vector<LinkRecord> out;
  while (s.step()) out.push_back(readLink(s));
  return out;
}

}  // namespace engine::store
