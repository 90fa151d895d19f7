// The dictionary properties (sp_ModifyDatabase): which names exist, what values each takes,
// and the administrator password, kept as a hash in the users' catalog.
#include "engine/store/dictionary.h"

#include <algorithm>
#include <set>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/store/catalog.h"
#include "engine/store/catalog_properties.h"
#include "engine/store/catalog_users.h"
#include "engine/store/passwords.h"
#include "engine/store/property_text.h"

namespace engine::store {

// Accepts only names found in defaultProperties(), without regard to case, and stores the value
// under the spelling found there. Names in neither the boolean nor the integer set, apart from the
// password, are stored with no check of the value.
void Dictionary::modifyDatabase(const std::string& nameText, const std::string& value) {
  if (!isAdmin_)
    throw Error(code::AccessDenied, "only the administrator may change dictionary properties");
  std::string name(trimBlanks(nameText));
  const auto& props = defaultProperties();
  auto it = std::find_if(props.begin(), props.end(),
                         [&](const auto& p) { return equalsIgnoreCase(p.first, name); });
  if (it == props.end()) throw invalidProperty("unknown dictionary property \"" + name + "\"");
  const std::string& canonical = it->first;
  static const std::set<std::string> booleans = {
      "Log_In_Required", "Verify_Access_Rights", "Encrypt_New_Table",    "Enable_Internet",
      "Logins_Disabled", "Encrypt_Indexes",      "Encrypt_Communication", "Disable_DLL_Caching"};
  static const std::set<std::string> integers = {"Version_Major", "Version_Minor",
                                                 "Internet_Security_Level", "Max_Failed_Attempts"};
  // These are also in the set of booleans, because their value is parsed first: False is accepted
  // and True is refused as unsupported.
  static const std::set<std::string> encryption = {"Encrypt_New_Table", "Encrypt_Indexes",
                                                   "Encrypt_Communication"};
  // The password never reaches putProperty(): only its hash is stored, through the users' catalog.
  if (canonical == "ADMIN_PASSWORD") {
    if (value.empty()) throw invalidProperty("the administrator password must not be empty");
    // Setting the password the administrator already has (a creation script does so right
    // after the creation) changes nothing, and is not worth a second Argon2id run.
    if (const auto current = administratorPasswordHash(db_);
        current && passwordKnownToMatch(*current, value))
      return;
    // Hashing is slow on purpose with Argon2id, so it is done before the transaction, which then
    // covers just the one write.
    std::string hash = hashPassword(value);
    atomically("admin password", [&] { setAdministratorPasswordHash(db_, hash); });
    return;
  }
  if (booleans.count(canonical)) {
    bool b = false;
    if (!parseBool(value, b))
      throw invalidProperty("property " + canonical + " takes True or False, not \"" + value +
                            "\"");
    if (b && encryption.count(canonical))
      throw Error(code::Unsupported, "property " + canonical + ": encryption is not supported");
  } else if (integers.count(canonical)) {
    int n = 0;
    // Zero is allowed and negative numbers are refused; no upper limit is set beyond what
    // parseInt() can put in an int.
    if (!parseInt(value, n) || n < 0)
      throw invalidProperty("property " + canonical + " takes a whole number, not \"" + value +
                            "\"");
  }
  // The caller's text is stored untrimmed and unchanged; the parsed flag or number is used only
  // for checking.
  putProperty(db_, canonical, value);
  settleFiles();
}

// A property without a stored value gives an empty string, so a caller cannot tell unset from
// empty. The administrator password also reads as empty, whether or not one is set.
std::string Dictionary::property(const std::string& name) {
  if (equalsIgnoreCase(trimBlanks(name), "ADMIN_PASSWORD")) return {};
  return storedProperty(db_, std::string(trimBlanks(name))).value_or(std::string());
}

}  // namespace engine::store
