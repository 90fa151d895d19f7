// Salted password hashes (libsodium crypto_pwhash, Argon2id). Only hashes are ever stored.
#pragma once

#include <string>

namespace engine::store {

std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);

}  // namespace engine::store
