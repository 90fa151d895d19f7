/*
 * Prepares the user's statements under the rights of the dictionary's user. The constructor loads
 * those rights into an authorizer, and prepare attaches links, rewrites the text, then lets SQLite
 * consult the authorizer while it compiles. Routine entry and exit change the level that both the
 * authorizer and cacheKey go by. Without a dictionary both members stay null and these steps fall
 * away.
 */
#include "engine/access/connection_guard.h"

#include "engine/access/rights_checked_cursor.h"

#include "engine/integrity/referential_integrity.h"
#include "engine/store/normalised_writes.h"
#include "engine/store/sqlite.h"
#include "engine/text.h"

namespace engine::access {

ConnectionGuard::ConnectionGuard(sqlite3* db, store::Dictionary* dictionary) : db_(db) {
  if (!dictionary) return;
  integrity::registerCascadeFunction(db);
  // Only the word False, in any letter case, turns checking off; a blank or other value leaves it
  // on.
  bool verify = !equalsIgnoreCase(trimBlanks(dictionary->property("Verify_Access_Rights")),
                                  "False");
  bool enforce = verify && !dictionary->isAdministrator();
  Rights rights = enforce ? Rights::load(db, "main", dictionary->user()) : Rights::all();
  // Must exist before links_, which is given a reference to it; being declared later, links_ is
  // also destroyed first.
  authorizer_ = std::make_unique<Authorizer>(db, dictionary->user(), dictionary->isAdministrator(),
                                             enforce, std::move(rights));
  links_ = std::make_unique<links::LinkAttacher>(*dictionary, *authorizer_);
}

ConnectionGuard::~ConnectionGuard() = default;

sqlite3_stmt* ConnectionGuard::prepare(const std::string& original) {
  if (links_) links_->attachNamedIn(original);
  // After the links are attached: a write into a linked table is normalised for its fields.
  const std::string sql = store::normaliseWrites(db_, original);
  sqlite3_stmt* stmt = nullptr;
  int rc;
  if (authorizer_) {
    Authorizer::UserStatement user(*authorizer_, sql);
    // Without this, a refusal left from an earlier statement would be thrown for an unrelated
    // error in this one.
    authorizer_->clearDenial();
    rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  } else {
    rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  }
  if (rc != SQLITE_OK) {
    // Copied before the finalize below, since later SQLite calls may overwrite the connection's
    // error text.
    std::string message = sqlite3_errmsg(db_);
    int extended = sqlite3_extended_errcode(db_);
    sqlite3_finalize(stmt);
    if (authorizer_ && authorizer_->hasDenial()) throw authorizer_->denial();
    throw store::errorFromSqlite(extended, message);
  }
  return stmt;
}

const std::string& ConnectionGuard::cacheKey(const std::string& sql, std::string& scratch) const {
  // The result refers to either `sql` or `scratch`, so both must outlive its use.
  if (!authorizer_ || !authorizer_->enforced() || !authorizer_->insideRoutine()) return sql;
  scratch = "\x01routine\x01" + sql;
  return scratch;
}

void ConnectionGuard::enterRoutine(const std::string& name, bool isTrigger) {
  if (authorizer_) authorizer_->enterRoutine(name, isTrigger);
}

void ConnectionGuard::leaveRoutine() {
  if (authorizer_) authorizer_->leaveRoutine();
}

std::unique_ptr<Cursor> ConnectionGuard::guardTable(std::unique_ptr<Cursor> table) {
  if (!authorizer_ || !authorizer_->enforced()) return table;
  requireCursorRead(*authorizer_, *table);
  return std::make_unique<RightsCheckedCursor>(std::move(table), *authorizer_);
}

void ConnectionGuard::linksChanged() {
  if (links_) links_->reload();
}

}  // namespace engine::access
