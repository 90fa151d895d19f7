// The keys that stop a unique index from being built: the messages of error 7057 name them,
// so that whoever reads the message can find the records.
#pragma once

#include <sqlite3.h>

#include <string>

namespace engine::store {

// Up to five keys of index `expression` ("Field;Field") that occur more than once among the
// rows of `table`, compared as the index compares them; each as "value;value" in quotes,
// separated by ", ".
std::string duplicateKeys(sqlite3* db, const std::string& table, const std::string& expression);

}  // namespace engine::store
