// The user's rights on a connection to a dictionary: read once when the connection opens (the
// dictionary's Verify_Access_Rights property and the user's grants), enforced by the
// authorizer on every statement of the user's SQL and on every table a component opens. A
// connection to a directory has one too, for the functions SQL may call and against ATTACH.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "engine/access/authorizer.h"
#include "engine/base/cursor.h"

namespace engine::store {
class Dictionary;
}

namespace engine::connection {

class RightsGuard {
 public:
  RightsGuard(sqlite3* db, store::Dictionary& dictionary);
  // A connection to a directory: no rights to hold, but the same functions and no ATTACH.
  explicit RightsGuard(sqlite3* db);
  RightsGuard(const RightsGuard&) = delete;
  RightsGuard& operator=(const RightsGuard&) = delete;

  // The authorizer installed on the connection (links attach under it).
  access::Authorizer& authorizer() { return *authorizer_; }

  // Prepares one statement of the user's SQL with its rights checked; throws a refusal as the
  // engine's error naming the object and column. Null for a text without a statement.
  sqlite3_stmt* prepare(const std::string& sql);

  // The key under which the connection may cache `sql`: a statement prepared inside a routine
  // (with the dictionary's rights) must never serve the user's own statement.
  const std::string& cacheKey(const std::string& sql, std::string& scratch) const;

  // A stored function of the dictionary, callable from SQL.
  void allowStoredFunction(const std::string& name) { authorizer_->allowStoredFunction(name); }

  // Around the body of a stored routine or trigger.
  void enterRoutine(const std::string& name, bool isTrigger) {
    authorizer_->enterRoutine(name, isTrigger);
  }
  void leaveRoutine() { authorizer_->leaveRoutine(); }

  // A dictionary table opened for a table component. When the user's rights are enforced it
  // is refused without the right to read every field, and its writes are checked like SQL's
  // (engine/access/rights_checked_cursor.h); otherwise it is returned as it is.
  std::unique_ptr<Cursor> guardTable(std::unique_ptr<Cursor> table);

 private:
  sqlite3* db_;
  std::unique_ptr<access::Authorizer> authorizer_;  // installed on db_: it keeps its address
};

}  // namespace engine::connection
