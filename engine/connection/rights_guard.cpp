/*
 * Decides once, at construction, whether the user's rights are enforced, and builds the authorizer
 * that the other methods consult. Statements are prepared under it, and tables opened for
 * components are wrapped so that the same authorizer checks them.
 */
#include "engine/connection/rights_guard.h"

#include "engine/access/rights_checked_cursor.h"
#include "engine/base/text.h"
#include "engine/connection/statement_steps.h"
#include "engine/integrity/replace_check.h"
#include "engine/store/dictionary.h"

namespace engine::connection {

RightsGuard::RightsGuard(sqlite3* db, store::Dictionary& dictionary) : db_(db) {
  // Only "False", in any letter case, turns checking off; an unset property leaves it on.
  const bool verify =
      !equalsIgnoreCase(trimBlanks(dictionary.property("Verify_Access_Rights")), "False");
  const bool enforce = verify && !dictionary.isAdministrator();
  access::Rights rights =
      enforce ? access::Rights::load(db, "main", dictionary.user()) : access::Rights::all();
  authorizer_ = std::make_unique<access::Authorizer>(db, dictionary.user(),
                                                     dictionary.isAdministrator(), enforce,
                                                     std::move(rights));
}

RightsGuard::RightsGuard(sqlite3* db) : db_(db), authorizer_(access::Authorizer::forDirectory(db)) {}

sqlite3_stmt* RightsGuard::prepare(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  {
    access::Authorizer::UserStatement user(*authorizer_, sql);
    // A denial left from an earlier statement would otherwise be reported for this one's failure.
    authorizer_->clearDenial();
    try {
      stmt = prepareText(db_, sql);
    } catch (const Error&) {
      // SQLite reports some refusals (of functions) as plain errors: the recorded one says why.
      if (authorizer_->hasDenial()) throw authorizer_->denial();
      throw;
    }
  }
  // Outside the user's statement: the check reads the schema with the engine's own statement.
  try {
    for (const auto& target : authorizer_->replaceTargets())
      integrity::refuseReplaceThatSkipsDeletes(db_, target.schema, target.table);
  } catch (...) {
    // The caller never receives the statement when the check throws, so it is released here.
    sqlite3_finalize(stmt);
    throw;
  }
  return stmt;
}

const std::string& RightsGuard::cacheKey(const std::string& sql, std::string& scratch) const {
  // Inside a routine with rights enforced, "SELECT 1" gets the prefixed key, built in `scratch`;
  // otherwise the result refers to `sql` itself. Both strings must outlive the returned reference.
  if (!authorizer_->enforced() || !authorizer_->insideRoutine()) return sql;
  scratch = "\x01routine\x01" + sql;
  return scratch;
}

std::unique_ptr<Cursor> RightsGuard::guardTable(std::unique_ptr<Cursor> table) {
  if (!authorizer_->enforced()) return table;
  access::requireCursorRead(*authorizer_, *table);
  return std::make_unique<access::RightsCheckedCursor>(std::move(table), *authorizer_);
}

}  // namespace engine::connection
