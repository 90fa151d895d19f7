// The links of a dictionary to other dictionaries: where the other dictionary is, the user the
// link logs in as, and a verifier of that user's password hash (never the password).
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace engine::store {

struct LinkRecord {
  std::string alias;
  std::string path;
  bool isGlobal = false;
  bool authenticatesActiveUser = false;
  bool staticPath = false;
  std::string userName;
  std::string verifier;
};

// Adds a link; KeyViolation when the alias is taken.
void insertLink(sqlite3* db, const LinkRecord& link);
std::optional<LinkRecord> findLink(sqlite3* db, const std::string& alias);
// Every link, in alias order.
std::vector<LinkRecord> links(sqlite3* db);

}  // namespace engine::store
