// Logging in to a dictionary: the password check, the lockout after too many failed logins,
// and the switch that keeps everyone but the administrator out.
#include "engine/store/dictionary.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/error.h"
#include "engine/store/catalog_users.h"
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

}  // namespace

void Dictionary::login(const std::string& user, const std::string& password) {
  const Error refused(code::LoginFailed, "login to " + file_.string() +
                                             " refused: wrong user name or password");
  std::optional<UserRecord> record = findUser(db_, user);
  if (!record) throw refused;
  const std::string& name = record->name;
  const std::string& hash = record->passwordHash;
  const bool admin = record->isAdmin;
  std::int64_t failed = record->failedLogins;
  const std::int64_t lockedUntil = record->lockedUntil;

  // Until the right password is given a known user is answered as an unknown name is, locked
  // or not: the answers must not tell anyone which user names exist.
  std::int64_t now = nowSeconds();
  const bool locked = lockedUntil > now;
  if (!verifyPassword(hash, password)) {
    if (locked) throw refused;
    int maxFailed = 0;
    parseInt(property("Max_Failed_Attempts"), maxFailed);
    ++failed;
    bool lock = maxFailed > 0 && failed >= maxFailed;
    recordLoginFailures(db_, name, lock ? 0 : failed, lock ? now + kLockoutSeconds : 0);
    throw refused;
  }
  if (locked)
    throw Error(code::UserLocked, "user " + name + " is locked after too many failed logins; "
                                  "try again later");
  bool disabled = false;
  parseBool(property("Logins_Disabled"), disabled);
  if (disabled && !admin) {
    std::string why = property("Logins_Disabled_Msg");
    throw Error(code::LoginsDisabled,
                "logins to " + file_.string() + " are disabled" + (why.empty() ? "" : ": " + why));
  }
  if (failed != 0 || lockedUntil != 0) recordLoginFailures(db_, name, 0, 0);
  user_ = name;
  isAdmin_ = admin;
}

}  // namespace engine::store
