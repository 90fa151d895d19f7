#include "engine/store/passwords.h"

#include <sodium.h>

#include <array>
#include <algorithm>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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

std::string computeHash(const std::string& password, PasswordHashCost cost) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), cost.opsLimit, cost.memLimit) != 0)
    throw Error(code::Unsupported, "out of memory while hashing a password");
  return out;
}

// Hashes being made ahead, found by a keyed digest of their password (never the password).
// A future's destructor waits for its thread, so none outlives the process's statics.
class HashesAhead {
 public:
  HashesAhead() { crypto_generichash_keygen(key_.data()); }

  void start(const std::string& password, PasswordHashCost cost) {
    Pending p{digest(password), cost, {}};
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.size() >= kCapacity) return;  // enough work under way; the caller hashes
    p.hash = std::async(std::launch::async, computeHash, password, cost);
    pending_.push_back(std::move(p));
  }

  // A hash made at another cost than `cost` stays for no one: the settings changed since.
  std::optional<std::string> take(const std::string& password, PasswordHashCost cost) {
    const PasswordDigest d = digest(password);
    std::future<std::string> hash;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) {
        return p.password == d && p.cost.opsLimit == cost.opsLimit &&
               p.cost.memLimit == cost.memLimit;
      });
      if (it == pending_.end()) return std::nullopt;
      hash = std::move(it->hash);
      pending_.erase(it);
    }
    return hash.get();  // the hash's own error, if it failed
  }

 private:
  using PasswordDigest = std::array<unsigned char, crypto_generichash_BYTES>;
  struct Pending {
    PasswordDigest password;
    PasswordHashCost cost;
    std::future<std::string> hash;
  };
  static constexpr std::size_t kCapacity = 4;

  PasswordDigest digest(const std::string& password) const {
    PasswordDigest out;
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(password.data()),
                       password.size(), key_.data(), key_.size());
    return out;
  }

  std::array<unsigned char, crypto_generichash_KEYBYTES> key_;
  std::mutex mutex_;
  std::vector<Pending> pending_;
};

HashesAhead& hashesAhead() {
  ensureSodium();
  static HashesAhead hashes;
  return hashes;
}

ProvenPairs& provenPairs() {
  ensureSodium();
  static ProvenPairs pairs;
  return pairs;
}

}  // namespace

std::string hashPassword(const std::string& password) {
  const PasswordHashCost cost = passwordHashCost();
  std::optional<std::string> ahead = hashesAhead().take(password, cost);
  const std::string hash = ahead ? std::move(*ahead) : computeHash(password, cost);
  provenPairs().remember(hash, password);
  return hash;
}

void hashPasswordAhead(const std::string& password) {
  hashesAhead().start(password, passwordHashCost());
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
