/*
 * Passes begin, commit and rollback to the dictionary when there is one and otherwise runs them as
 * SQL, with SQLite's autocommit state as the record of an open transaction.
 */
#include "engine/connection/transactions.h"

#include "engine/base/error.h"
#include "engine/store/dictionary.h"
#include "engine/store/sqlite.h"

namespace engine::connection {

void Transactions::begin() {
  if (dictionary_) return dictionary_->beginTransaction();
  if (active())
    throw Error(code::TransactionError, "a transaction is already active; they do not nest");
  store::exec(db_, "BEGIN");
}

void Transactions::commit() {
  if (dictionary_) return dictionary_->commit();
  if (!active()) throw Error(code::TransactionError, "no transaction is active");
  store::exec(db_, "COMMIT");
}

void Transactions::rollback() {
  if (dictionary_) return dictionary_->rollback();
  // Unlike commit(), this is silent without a transaction, which SQLite may already have rolled
  // back itself after an error.
  if (active()) store::exec(db_, "ROLLBACK");
}

bool Transactions::beginForStatement(bool dataChange, bool nested) {
  if (!dictionary_ || nested || !dataChange || active()) return false;
  dictionary_->beginTransaction();
  return true;
}

}  // namespace engine::connection
