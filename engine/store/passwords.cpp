#include "engine/store/passwords.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <deque>
#include <future>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "engine/settings/settings.h"

namespace engine::store {

namespace {

void ensureSodium() {
  static const int ready = sodium_init();
  if (ready < 0) throw Error(code::Unsupported, "the password library cannot be initialised");
}

using Digest = std::array<unsigned char, crypto_generichash_BYTES>;

// A digest of `parts` under a key of this process, each part after its length (so that no other
// split of the same bytes gives it). Passwords are remembered only as such digests.
Digest keyedDigest(std::initializer_list<std::string_view> parts) {
  static const auto key = [] {
    std::array<unsigned char, crypto_generichash_KEYBYTES> k;
    crypto_generichash_keygen(k.data());
    return k;
  }();
  crypto_generichash_state state;
  crypto_generichash_init(&state, key.data(), key.size(), crypto_generichash_BYTES);
  for (std::string_view part : parts) {
    const unsigned long long length = part.size();
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&length),
                              sizeof length);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(part.data()),
                              part.size());
  }
  Digest out;
  crypto_generichash_final(&state, out.data(), out.size());
  return out;
}

bool sameDigest(const Digest& a, const Digest& b) {
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The pairs proven in this process. A handful of dictionaries and users meet in one run; the
// bound keeps a long-lived process from growing.
class ProvenPairs {
 public:
  void remember(const std::string& hash, const std::string& password) {
    const Digest d = keyedDigest({hash, password});
    std::lock_guard<std::mutex> lock(mutex_);
    if (holds(d)) return;
    if (pairs_.size() == kCapacity) pairs_.pop_front();
    pairs_.push_back(d);
  }

  bool contains(const std::string& hash, const std::string& password) {
    const Digest d = keyedDigest({hash, password});
    std::lock_guard<std::mutex> lock(mutex_);
    return holds(d);
  }

 private:
  static constexpr std::size_t kCapacity = 64;

  bool holds(const Digest& d) const {
    return std::any_of(pairs_.begin(), pairs_.end(),
                       [&](const Digest& p) { return sameDigest(p, d); });
  }

  std::mutex mutex_;
  std::deque<Digest> pairs_;
};

std::string computeHash(const std::string& password, PasswordHashCost cost) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), cost.opsLimit, cost.memLimit) != 0)
    throw Error(code::Unsupported, "out of memory while hashing a password");
  return out;
}

// Hashes being made ahead, found by a keyed digest of their password (never the password).
// A future's destructor waits for its thread, so none outlives the process's statics. Each
// hash holds its memory cost (tens of MiB) while it runs, so at most kComputing of them run
// at once, whatever number waits.
class HashesAhead {
 public:
  // Makes sure `count` hashes of `password` are on their way.
  void start(const std::string& password, PasswordHashCost cost, std::size_t count) {
    const Digest d = keyedDigest({password});
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t underWay = static_cast<std::size_t>(
        std::count_if(pending_.begin(), pending_.end(),
                      [&](const Pending& p) { return matches(p, d, cost); }));
    for (; underWay < count; ++underWay) {
      if (pending_.size() >= kCapacity) return;  // enough work under way; the caller hashes
      Pending p{d, cost, {}};
      p.hash = std::async(std::launch::async, [this, password, cost] {
        computing_.acquire();
        struct Turn {
          std::counting_semaphore<kComputing>& computing;
          ~Turn() { computing.release(); }
        } turn{computing_};
        return computeHash(password, cost);
      });
      pending_.push_back(std::move(p));
    }
  }

  // A hash made at another cost than `cost` stays for no one: the settings changed since.
  std::optional<std::string> take(const std::string& password, PasswordHashCost cost) {
    const Digest d = keyedDigest({password});
    std::future<std::string> hash;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = std::find_if(pending_.begin(), pending_.end(),
                             [&](const Pending& p) { return matches(p, d, cost); });
      if (it == pending_.end()) return std::nullopt;
      hash = std::move(it->hash);
      pending_.erase(it);
    }
    return hash.get();  // the hash's own error, if it failed
  }

 private:
  struct Pending {
    Digest password;
    PasswordHashCost cost;
    std::future<std::string> hash;
  };
  static constexpr std::size_t kCapacity = 8;
  static constexpr std::ptrdiff_t kComputing = 2;

  static bool matches(const Pending& p, const Digest& password, PasswordHashCost cost) {
    return sameDigest(p.password, password) && p.cost.opsLimit == cost.opsLimit &&
           p.cost.memLimit == cost.memLimit;
  }

  std::mutex mutex_;
  std::counting_semaphore<kComputing> computing_{kComputing};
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

void hashPasswordAhead(const std::string& password, std::size_t count) {
  hashesAhead().start(password, passwordHashCost(), count);
}

bool verifyPassword(const std::string& hash, const std::string& password) {
  if (passwordKnownToMatch(hash, password)) return true;
  if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0) return false;
  provenPairs().remember(hash, password);
  return true;
}

void spendPasswordVerification(const std::string& hash, const std::string& password) {
  ensureSodium();
  [[maybe_unused]] const int outcome =
      crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size());
}

bool passwordKnownToMatch(const std::string& hash, const std::string& password) {
  return provenPairs().contains(hash, password);
}

}  // namespace engine::store
