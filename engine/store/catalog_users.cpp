/*
 * Reads and writes the user rows of _dd_users, with password hashes passed through as given.
 * Full-record lookups go through one shared reader, and the administrator is found by the is_admin
 * flag rather than by name. The lockout figures are only stored here; counting failures and
 * deciding on a lock is left to the caller.
 */
#include "engine/store/catalog_users.h"

#include "engine/store/sqlite.h"

namespace engine::store {

namespace {

constexpr const char* kUserColumns =
    "SELECT name, password_hash, description, is_admin, failed_logins, locked_until "
    "FROM _dd_users ";

// Takes only the statement's first row, so parameters must be bound before the call. The column
// numbers follow the order in kUserColumns.
std::optional<UserRecord> userRecord(Statement& s) {
  if (!s.step()) return std::nullopt;
  return UserRecord{s.columnText(0), s.columnText(1), s.columnText(2), s.columnInt(3) != 0,
                    s.columnInt(4), s.columnInt(5)};
}

}  // namespace

std::optional<UserRecord> findUser(sqlite3* db, const std::string& name) {
  Statement s(db, std::string(kUserColumns) + "WHERE name = ?");
  s.bind(1, name);
  return userRecord(s);
}

std::optional<UserRecord> findAdministrator(sqlite3* db) {
  Statement s(db, std::string(kUserColumns) + "WHERE is_admin = 1 ORDER BY rowid LIMIT 1");
  return userRecord(s);
}

// The failure count and lock time in the record are not written; a new row gets the column
// defaults.
void insertUser(sqlite3* db, const UserRecord& user) {
  Statement s(db,
              "INSERT INTO _dd_users (name, password_hash, description, is_admin) "
              "VALUES (?, ?, ?, ?)");
  s.bindAll({user.name, user.passwordHash, user.description, std::int64_t(user.isAdmin)});
  s.run();
}

// Both values replace the stored ones and nothing is added up: passing 0 and 0 clears the count
// and the lock.
void recordLoginFailures(sqlite3* db, const std::string& name, std::int64_t failedLogins,
                         std::int64_t lockedUntil) {
  Statement s(db, "UPDATE _dd_users SET failed_logins = ?, locked_until = ? WHERE name = ?");
  s.bindAll({failedLogins, lockedUntil, name});
  s.run();
}

void setAdministratorPasswordHash(sqlite3* db, const std::string& hash) {
  Statement s(db, "UPDATE _dd_users SET password_hash = ? WHERE is_admin = 1");
  s.bind(1, hash);
  s.run();
}

std::optional<std::string> administratorPasswordHash(sqlite3* db) {
  Statement s(db, "SELECT password_hash FROM _dd_users WHERE is_admin = 1");
  if (!s.step()) return std::nullopt;
  return s.columnText(0);
}

std::vector<std::string> userNames(sqlite3* db, bool withAdministrator) {
  Statement s(db, withAdministrator ? "SELECT name FROM _dd_users ORDER BY name"
                                    : "SELECT name FROM _dd_users WHERE is_admin = 0 ORDER BY name");
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.columnText(0));
  return out;
}

}  // namespace engine::store
