#include "engine/store/passwords.h"

#include <sodium.h>

#include "engine/error.h"
#include "engine/settings/settings.h"

namespace engine::store {

static void ensureSodium() {
  static const int ready = sodium_init();
  if (ready < 0) throw Error(code::Unsupported, "the password library cannot be initialised");
}

std::string hashPassword(const std::string& password) {
  ensureSodium();
  PasswordHashCost cost = passwordHashCost();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), cost.opsLimit, cost.memLimit) != 0)
    throw Error(code::Unsupported, "out of memory while hashing a password");
  return out;
}

bool verifyPassword(const std::string& hash, const std::string& password) {
  ensureSodium();
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace engine::store
