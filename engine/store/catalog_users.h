// The users of a dictionary as the catalog keeps them: a password hash (never the password),
// the administrator flag, and the failed-login count and lock of the lockout.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::store {

struct UserRecord {
  std::string name;
  std::string passwordHash;
  std::string description;
  bool isAdmin = false;
  std::int64_t failedLogins = 0;
  std::int64_t lockedUntil = 0;  // seconds since the epoch; 0 when not locked
};

// The user `name` (case-insensitive), nullopt when there is none.
std::optional<UserRecord> findUser(sqlite3* db, const std::string& name);
// The administrator, nullopt in a catalog without one.
std::optional<UserRecord> findAdministrator(sqlite3* db);
// Adds a user; KeyViolation when the name is taken.
void insertUser(sqlite3* db, const UserRecord& user);
// Records the outcome of a login for the lockout.
void recordLoginFailures(sqlite3* db, const std::string& name, std::int64_t failedLogins,
                         std::int64_t lockedUntil);
void setAdministratorPasswordHash(sqlite3* db, const std::string& hash);
std::optional<std::string> administratorPasswordHash(sqlite3* db);
// Every user's name in name order; without the administrator when `withAdministrator` is false.
std::vector<std::string> userNames(sqlite3* db, bool withAdministrator);

}  // namespace engine::store
