// The transactions of a connection. On a dictionary they are the store's (taken in turn with
// the dictionary's other writers, engine/store/writer_turn.h, the table files following the
// outcome); on a directory connection plain SQLite transactions of its in-memory store. They
// do not nest.
//
// A data change run on its own, outside a transaction, is a transaction of its own on a
// dictionary: forStatement() begins one when needed.
#pragma once

#include <sqlite3.h>

namespace engine::store {
class Dictionary;
}

namespace engine::connection {

class Transactions {
 public:
  // `dictionary` is null for a directory connection.
  Transactions(sqlite3* db, store::Dictionary* dictionary) : db_(db), dictionary_(dictionary) {}

  void begin();
  void commit();
  // Ends an active transaction, undoing it; nothing to do without one.
  void rollback();
  bool active() const { return sqlite3_get_autocommit(db_) == 0; }

  // Begins the transaction of one statement of the user's SQL when it needs one: a data change
  // (`dataChange`) on a dictionary, run neither inside a transaction nor from inside another
  // statement (`nested`: that one's transaction holds it). Other statements (VACUUM, pragmas)
  // may not run inside a transaction and are left alone. True when one was begun: the caller
  // then commits or rolls it back.
  bool beginForStatement(bool dataChange, bool nested);

 private:
  sqlite3* db_;
  store::Dictionary* dictionary_;
};

}  // namespace engine::connection
