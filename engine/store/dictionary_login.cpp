// Logging in to a dictionary: the password check with its lockout (login_check.h), and the
// switch that keeps everyone but the administrator out.
#include "engine/store/dictionary.h"

#include "engine/base/error.h"
#include "engine/store/login_check.h"
#include "engine/store/property_text.h"

namespace engine::store {

void Dictionary::login(const std::string& user, const std::string& password) {
  const Error refused(code::LoginFailed, "login to " + file_.string() +
                                             " refused: wrong user name or password");
  const UserRecord record = proveLogin(db_, user, password, refused);
  bool disabled = false;
  parseBool(property("Logins_Disabled"), disabled);
  if (disabled && !record.isAdmin) {
    std::string why = property("Logins_Disabled_Msg");
    throw Error(code::LoginsDisabled,
                "logins to " + file_.string() + " are disabled" + (why.empty() ? "" : ": " + why));
  }
  user_ = record.name;
  isAdmin_ = record.isAdmin;
}

}  // namespace engine::store
