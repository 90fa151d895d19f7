// Salted password hashes (libsodium crypto_pwhash, Argon2id). Only hashes are ever stored.
//
// Argon2id is slow on purpose, and one program run meets the same pair of hash and password
// several times: a dictionary created with a password is logged into with it, its creation
// script sets the same password again, links check it. The process remembers each pair it has
// hashed or verified, as a digest under a key of its own (never the password), so that proving
// the same pair again is free. A failed verification is never remembered: every wrong password
// pays the full price.
#pragma once

#include <cstddef>
#include <string>

namespace engine::store {

std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);
// A full Argon2id verification of `password` against `hash` whose outcome is neither looked up
// nor remembered: the cost of a check that must take as long whatever this process has proven
// before (a login with an unknown name, answered as a wrong password is).
void spendPasswordVerification(const std::string& hash, const std::string& password);
// Makes sure `count` hashes of `password` are being made on helper threads, for logins about
// to be created (a new dictionary's users are made right after its administrator, a run may
// create several dictionaries, and each hash takes a noticeable fraction of a second): each
// later hashPassword(password) takes one, waiting for it if need be, instead of computing its
// own. Every hash has a salt of its own as any other. Hashes already under way count.
void hashPasswordAhead(const std::string& password, std::size_t count = 1);
// True when this process has already seen `password` match `hash` (hashed or verified it); a
// false answer says nothing, and costs no Argon2id run.
bool passwordKnownToMatch(const std::string& hash, const std::string& password);

}  // namespace engine::store
