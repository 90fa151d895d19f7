/*
 * Builds and checks the text a link keeps in place of a password: the prefix, a random key in hex,
 * "$" and the keyed digest in hex. makeVerifier draws a new key each time, so two verifiers of one
 * hash differ; verifierMatches reads the key back and recomputes the digest.
 */
#include "engine/links/link_verifier.h"

#include <sodium.h>

#include <vector>

#include "engine/base/error.h"

namespace engine::links {

namespace {

constexpr const char* kPrefix = "v1$";
constexpr std::size_t kKeyBytes = crypto_generichash_KEYBYTES;
constexpr std::size_t kDigestBytes = crypto_generichash_BYTES;

void ensureSodium() {
  // Runs once per process. sodium_init returns 1 when already initialised, so only a negative
  // result is a failure.
  static const int ready = sodium_init();
  if (ready < 0) throw Error(engine::code::Unsupported, "the password library cannot be initialised");
}

std::string toHex(const unsigned char* data, std::size_t size) {
  // One character more than the digits, for the terminating zero sodium_bin2hex writes; pop_back
  // removes it.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), data, size);
  out.pop_back();
  return out;
}

std::vector<unsigned char> digest(const unsigned char* key, const std::string& hash) {
  std::vector<unsigned char> out(kDigestBytes);
  crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(hash.data()),
                     hash.size(), key, kKeyBytes);
  return out;
}

}  // namespace

std::string makeVerifier(const std::string& targetHash) {
  ensureSodium();
  unsigned char key[kKeyBytes];
  randombytes_buf(key, sizeof key);
  std::vector<unsigned char> d = digest(key, targetHash);
  return kPrefix + toHex(key, sizeof key) + "$" + toHex(d.data(), d.size());
}

bool verifierMatches(const std::string& verifier, const std::string& targetHash) {
  ensureSodium();
  std::size_t prefix = std::char_traits<char>::length(kPrefix);
  // The exact length comes first, so the fixed offsets below stay inside the text.
  if (verifier.size() != prefix + kKeyBytes * 2 + 1 + kDigestBytes * 2 ||
      verifier.compare(0, prefix, kPrefix) != 0)
    return false;
  unsigned char key[kKeyBytes];
  unsigned char stored[kDigestBytes];
  std::size_t keyLength = 0, digestLength = 0;
  if (sodium_hex2bin(key, sizeof key, verifier.data() + prefix, kKeyBytes * 2, nullptr,
                     &keyLength, nullptr) != 0 ||
      sodium_hex2bin(stored, sizeof stored, verifier.data() + prefix + kKeyBytes * 2 + 1,
                     kDigestBytes * 2, nullptr, &digestLength, nullptr) != 0 ||
      keyLength != kKeyBytes || digestLength != kDigestBytes)
    return false;
  std::vector<unsigned char> actual = digest(key, targetHash);
  // Compares in constant time, so the duration does not show how many bytes agree.
  return sodium_memcmp(actual.data(), stored, kDigestBytes) == 0;
}

}  // namespace engine::links
