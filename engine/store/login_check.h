// The password check of a login, with the lockout after too many failed ones: shared by a
// login to a dictionary and by a link's creation, which proves its user on the target
// dictionary and must count as a login there (or it would be a password oracle without a
// lockout).
#pragma once

#include <sqlite3.h>

#include <string>

#include "engine/base/error.h"
#include "engine/store/catalog_users.h"

namespace engine::store {

// The user of the catalog in `db` whose password `password` is. Throws `refused` for an
// unknown name or a wrong password (counted toward the user's lockout), UserLocked (7211)
// for the right password of a locked user. An unknown name costs what a wrong password does,
// so that the time of the answer does not tell which names exist. A good login resets the
// count.
UserRecord proveLogin(sqlite3* db, const std::string& user, const std::string& password,
                      const Error& refused);

}  // namespace engine::store
