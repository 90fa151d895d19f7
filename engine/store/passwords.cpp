#include "engine/store/passwords.h"

#include <sodium.h>

#include <array>
#include <algorithm>
#include <deque>
#include <mutex>

#include "engine/error.h"
#include "engine/settings/settings.h"

namespace engine::store {

namespace {

void ensureSodium() {
  static const int ready = sodium_init();
  if (ready < 0) throw Error(code::Unsupported, "the password library cannot be initialised");
}

using PairDigest = std::array<unsigned char, crypto_generichash_BYTES>;

// The pairs proven in this process. A handful of dictionaries and users meet in one run; the
// bound keeps a long-lived process from growing.
class ProvenPairs {
 public:
  ProvenPairs() { crypto_generichash_keygen(key_.data()); }

  void remember(const std::string& hash, const std::string& password) {
    const PairDigest d = digest(hash, password);
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(pairs_.begin(), pairs_.end(), d) != pairs_.end()) return;
    if (pairs_.size() == kCapacity) pairs_.pop_front();
    pairs_.push_back(d);
  }

  bool contains(const std::string& hash, const std::string& password) {
    const PairDigest d = digest(hash, password);
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(pairs_.begin(), pairs_.end(), [&](const PairDigest& p) {
      return sodium_memcmp(p.data(), d.data(), d.size()) == 0;
    });
  }

 private:
  static constexpr std::size_t kCapacity = 64;

  // The hash's length goes first, so that no other split of the same bytes gives the digest.
  PairDigest digest(const std::string& hash, const std::string& password) const {
    crypto_generichash_state state;
    crypto_generichash_init(&state, key_.data(), key_.size(), crypto_generichash_BYTES);
    const unsigned long long length = hash.size();
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&length),
                              sizeof length);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(hash.data()),
                              hash.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(password.data()),
                              password.size());
    PairDigest out;
    crypto_generichash_final(&state, out.data(), out.size());
    return out;
  }

  std::array<unsigned char, crypto_generichash_KEYBYTES> key_;
  std::mutex mutex_;
  std::deque<PairDigest> pairs_;
};

ProvenPairs& provenPairs() {
  ensureSodium();
  static ProvenPairs pairs;
  return pairs;
}

}  // namespace

std::string hashPassword(const std::string& password) {
  ensureSodium();
  PasswordHashCost cost = passwordHashCost();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), cost.opsLimit, cost.memLimit) != 0)
    throw Error(code::Unsupported, "out of memory while hashing a password");
  provenPairs().remember(out, password);
  return out;
}

bool verifyPassword(const std::string& hash, const std::string& password) {
  if (passwordKnownToMatch(hash, password)) return true;
  if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0) return false;
  provenPairs().remember(hash, password);
  return true;
}

bool passwordKnownToMatch(const std::string& hash, const std::string& password) {
  return provenPairs().contains(hash, password);
}

}  // namespace engine::store
