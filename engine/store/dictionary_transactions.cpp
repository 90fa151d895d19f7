// Explicit transactions of a dictionary session. They do not nest; a write transaction waits
// its turn with the dictionary's other writers (writer_turn.h).
#include "engine/store/dictionary.h"

#include "engine/base/error.h"
#include "engine/store/sqlite.h"

namespace engine::store {

bool Dictionary::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

void Dictionary::beginTransaction() {
  if (inTransaction())
    throw Error(code::TransactionError, "a transaction is already active; they do not nest");
  turn_.beginWrite(db_);
}

void Dictionary::writeInTurn(const std::function<void()>& write) {
  if (inTransaction()) return write();
  beginTransaction();
  try {
    write();
    commit();
  } catch (...) {
    rollback();
    throw;
  }
}

void Dictionary::commit() {
  if (!inTransaction()) throw Error(code::TransactionError, "no transaction is active");
  runCommit("COMMIT");
}

void Dictionary::rollback() {
  // After some errors SQLite has already rolled the transaction back (and the rollback hook
  // restored the files); a ROLLBACK in a CATCH block must not then hide the first error.
  if (!inTransaction()) return;
  exec(db_, "ROLLBACK");
}

}  // namespace engine::store
