// The rights GRANT stored: one row per grantee, object, column ('' = the whole object) and
// privilege. Every object's grants go when the object goes.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace engine::store {

struct GrantRecord {
  std::string grantee;
  std::string object;
  std::string column;  // empty: the whole object
  std::string privilege;
};

// The grants to `user` and to PUBLIC in the attached database `schema` ("main" or a link's
// alias).
std::vector<GrantRecord> grantsReaching(sqlite3* db, const std::string& schema,
                                        const std::string& user);
// The grants on `object`, or those to the grantee `grantee`, in the order they were given.
std::vector<GrantRecord> grantsOn(sqlite3* db, const std::string& object);
std::vector<GrantRecord> grantsTo(sqlite3* db, const std::string& grantee);
// Stores a grant; granting it again changes nothing.
void insertGrant(sqlite3* db, const GrantRecord& grant);
void forgetGrantsOn(sqlite3* db, const std::string& object);

}  // namespace engine::store
