// Creating the users of a dictionary (sp_CreateUser).
#include "engine/store/dictionary.h"

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/store/catalog_users.h"
#include "engine/store/passwords.h"
#include "engine/store/table_ddl.h"

namespace engine::store {

// The password is hashed only once the caller's rights, the trimmed name and the password itself
// have passed their checks, and the user's record receives the hash, not the password.
void Dictionary::createUser(const std::string& nameText, const std::string& password,
                            const std::string& description) {
  if (!isAdmin_) throw Error(code::AccessDenied, "only the administrator may create users");
  std::string name(trimBlanks(nameText));
  if (!isValidFieldName(name))
    throw Error(code::UnusableArgument, "\"" + name + "\" is not a valid user name");
  if (password.empty())
    throw Error(code::UnusableArgument, "the password of user " + name + " must not be empty");
  std::string hash = hashPassword(password);
  try {
    insertUser(db_, UserRecord{name, hash, description, false});
  } catch (const Error& e) {
    // No lookup comes before the insert: the store's key violation is what reveals a name already
    // taken. Other errors pass through unchanged.
    if (e.code() == code::KeyViolation)
      throw Error(code::ObjectExists, "user " + name + " already exists", name);
    throw;
  }
  settleFiles();
}

}  // namespace engine::store
