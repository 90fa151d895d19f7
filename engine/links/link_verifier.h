// A link logs in to its target without the target's password standing anywhere in the clear.
// When the link is created, the password is checked against the target user's own salted
// hash, and the link keeps only a keyed digest of that hash under a random key of its own.
// Using the link recomputes the digest from the target's current hash: once the target's
// password changes (and with it its salt), the link stops working until it is created again.
#pragma once

#include <string>

namespace engine::links {

// The verifier to store for a target user whose stored hash is `targetHash`.
std::string makeVerifier(const std::string& targetHash);
// True when `verifier` was made from `targetHash`.
bool verifierMatches(const std::string& verifier, const std::string& targetHash);

}  // namespace engine::links
