// What a connection to a dictionary installs once when it opens, beside the engine's
// collations and functions: the authorizer that enforces the user's rights, the attacher of
// linked dictionaries, and the integrity rules' cascade function. The connection prepares
// every statement of the user's SQL through it.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "engine/access/authorizer.h"
#include "engine/cursor.h"
#include "engine/links/links.h"
#include "engine/store/dictionary.h"

namespace engine::access {

class ConnectionGuard {
 public:
  // `dictionary` may be null (a connection to a directory of free tables): then statements
  // are prepared as they are.
  ConnectionGuard(sqlite3* db, store::Dictionary* dictionary);
  ~ConnectionGuard();
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  // Prepares one statement of the user's SQL: attaches the links it names, checks its rights
  // and throws a refusal as the engine's error naming the object and column. Null for a text
  // without a statement.
  sqlite3_stmt* prepare(const std::string& sql);

  // The key under which the connection may cache `sql`: a statement prepared inside a routine
  // (with the dictionary's rights) must never serve the user's own statement.
  const std::string& cacheKey(const std::string& sql, std::string& scratch) const;

  // Around the body of a stored routine or trigger.
  void enterRoutine(const std::string& name, bool isTrigger);
  void leaveRoutine();

  // A dictionary table opened for a table component. When the user's rights are enforced it
  // is refused without the right to read every field, and its writes are checked like SQL's
  // (rights_checked_cursor.h); otherwise it is returned as it is.
  std::unique_ptr<Cursor> guardTable(std::unique_ptr<Cursor> table);

  // After sp_CreateLink.
  void linksChanged();

 private:
  sqlite3* db_;
  std::unique_ptr<Authorizer> authorizer_;
  std::unique_ptr<links::LinkAttacher> links_;
};

}  // namespace engine::access
