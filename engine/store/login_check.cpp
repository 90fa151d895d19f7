#include "engine/store/login_check.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/store/catalog_properties.h"
#include "engine/store/passwords.h"
#include "engine/store/property_text.h"

namespace engine::store {

namespace {

// How long a user stays locked after too many failed logins. A lock that lasted until an
// administrator lifts it would lock out the administrator for good.
constexpr std::int64_t kLockoutSeconds = 15 * 60;

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int maxFailedLogins(sqlite3* db) {
  int maxFailed = 0;
  parseInt(storedProperty(db, "Max_Failed_Attempts").value_or(std::string()), maxFailed);
  return maxFailed;
}

// What a wrong password for a known user costs, spent for an unknown name: one Argon2id
// verification against a hash of this catalog (the administrator's, made at the cost its
// users' hashes were made at), the lockout's setting read, and the same write of a login
// record, which rewrites the administrator's unchanged. The verification neither asks nor
// tells the pairs this process has proven: the administrator's password given with an unknown
// name would otherwise be answered faster than any other refusal.
void spendWhatAFailureCosts(sqlite3* db, const std::string& password) {
  std::optional<UserRecord> admin = findAdministrator(db);
  if (!admin) return;
  spendPasswordVerification(admin->passwordHash, password);
  (void)maxFailedLogins(db);
  recordLoginFailures(db, admin->name, admin->failedLogins, admin->lockedUntil);
}

}  // namespace

UserRecord proveLogin(sqlite3* db, const std::string& user, const std::string& password,
                      const Error& refused) {
  std::optional<UserRecord> record = findUser(db, user);
  if (!record) {
    spendWhatAFailureCosts(db, password);
    throw refused;
  }
  // Until the right password is given a known user is answered as an unknown name is, locked
  // or not: the answers must not tell anyone which user names exist.
  const std::int64_t now = nowSeconds();
  const bool locked = record->lockedUntil > now;
  if (!verifyPassword(record->passwordHash, password)) {
    const int maxFailed = maxFailedLogins(db);
    if (!locked) {
      const std::int64_t failed = record->failedLogins + 1;
      const bool lock = maxFailed > 0 && failed >= maxFailed;
      recordLoginFailures(db, record->name, lock ? 0 : failed, lock ? now + kLockoutSeconds : 0);
    } else {
      recordLoginFailures(db, record->name, record->failedLogins, record->lockedUntil);
    }
    throw refused;
  }
  if (locked)
    throw Error(code::UserLocked, "user " + record->name +
                                      " is locked after too many failed logins; try again later");
  if (record->failedLogins != 0 || record->lockedUntil != 0) {
    recordLoginFailures(db, record->name, 0, 0);
    record->failedLogins = 0;
    record->lockedUntil = 0;
  }
  return *record;
}

}  // namespace engine::store
