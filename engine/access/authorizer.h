// Rights enforced on every statement a non-administrator prepares, through SQLite's
// authorizer.
//
// SQLite asks the authorizer when a statement is prepared, not when it runs, and does not say
// which routine prepared it. So the authorizer keeps its own stack of the routines and
// triggers that are running: their statements run with the dictionary's rights, and only the
// outermost caller needs the right to execute a routine. Statements that the engine prepares
// for itself (catalog reads, table cursors) are outside the user's statements and pass; only
// what the user's SQL names is checked, inside the window UserStatement opens.
//
// Reads of a view are checked against the view; what the view reads inside runs with the
// dictionary's rights, as the bodies of triggers do (SQLite names the view or trigger). SQLite
// names a common table expression in the same place, so a name the user's statement declares
// for one is never taken for a view or trigger (cte_names.h): what such a body reads is the
// user's own read. The catalog (store/catalog.h, password hashes among it) is the administrator's
// alone, inside views, routines and triggers too.
//
// Every table a statement of the user's SQL reads or writes, whoever the user, must also have
// indexes built under the collation in effect (store/index_stamps.h): 5175 otherwise.
//
// A statement that may delete rows through a REPLACE conflict resolution (conflict_clauses.h)
// needs the right to delete rows of the table it writes, beside the right to insert or change
// them; the tables it writes, in its triggers too, are kept for the caller, which refuses it
// where an explicit delete would run triggers or integrity rules (replaceTargets).
//
// The functions a statement of the user's SQL calls, wherever in it, the administrator's
// included, are the ones SQL is offered (functions/function_surface.h) and the dictionary's
// stored functions; the engine's internal functions only inside its own triggers, views and
// routines. A connection to a directory has an authorizer of its own kind (forDirectory):
// the same functions, and no ATTACH.
#pragma once

#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/access/rights.h"
#include "engine/base/error.h"
#include "engine/store/index_stamps.h"

namespace engine::access {

class Authorizer {
 public:
  // Installs the callback on `db`. `enforce` is false for the administrator and for a
  // dictionary that does not verify access rights: then only links, and the catalog for a
  // user who is not `administrator`, are checked.
  Authorizer(sqlite3* db, std::string user, bool administrator, bool enforce, Rights rights);
  // For a connection to a directory of DOS tables: no rights, no catalog, no index stamps.
  static std::unique_ptr<Authorizer> forDirectory(sqlite3* db);
  ~Authorizer();
  Authorizer(const Authorizer&) = delete;
  Authorizer& operator=(const Authorizer&) = delete;

  // A stored function of the dictionary that SQL may call (its EXECUTE right is checked when
  // it is entered).
  void allowStoredFunction(const std::string& name);

  // The rights in the dictionary attached as `alias`: `forUser` for what a non-administrator's
  // own statements reach, `forDictionary` for routines, triggers and the administrator.
  void setLinkRights(const std::string& alias, Rights forUser, Rights forDictionary);

  // Marks the preparation of `sql`, a statement of the user's SQL.
  class UserStatement {
   public:
    UserStatement(Authorizer& a, std::string_view sql);
    ~UserStatement();
    UserStatement(const UserStatement&) = delete;
    UserStatement& operator=(const UserStatement&) = delete;

   private:
    Authorizer& a_;
    bool was_;
    bool wasReplacing_;
    std::set<std::string> outerNames_;
  };
  // Marks an ATTACH the engine itself makes for a link.
  class Attaching {
   public:
    explicit Attaching(Authorizer& a) : a_(a) { a_.attaching_ = true; }
    ~Attaching() { a_.attaching_ = false; }

   private:
    Authorizer& a_;
  };

  // A stored routine or trigger begins or ends. Entering a routine from the user's own level
  // needs the right to execute it: refused with RightMissing.
  void enterRoutine(const std::string& name, bool isTrigger);
  void leaveRoutine();
  bool insideRoutine() const { return !running_.empty(); }
  bool enforced() const { return enforce_; }

  // Checks what a statement of the user's SQL doing `action` (SQLITE_READ, SQLITE_UPDATE,
  // SQLITE_INSERT, SQLITE_DELETE) on `table` and `column` (may be null) would need, for work
  // the engine does with its own statements on the user's behalf (table cursors). Throws the
  // refusal SQL would give.
  void requireOnTable(int action, const std::string& table, const char* column);

  // The tables the statement just prepared writes with a REPLACE conflict resolution, as
  // (schema, table); empty when it does not replace.
  struct Target {
    std::string schema;
    std::string table;
    bool operator<(const Target& o) const {
      return schema != o.schema ? schema < o.schema : table < o.table;
    }
  };
  const std::set<Target>& replaceTargets() const { return replaceTargets_; }
  // The statement just prepared writes a table of a catalog (its own or a trigger's write),
  // so that what was read from the catalog before it may no longer hold.
  bool writesCatalog() const { return writesCatalog_; }

  // Why the last statement was refused, as the engine's error. SQLite reports some refusals
  // (of functions) as plain errors, so the caller asks whether one was recorded.
  Error denial() const;
  bool hasDenial() const { return !denialMessage_.empty(); }
  void clearDenial() {
    denialMessage_.clear();
    denialObject_.clear();
  }

  // The callback's decision; public for the C trampoline.
  int decide(int action, const char* a1, const char* a2, const char* schema, const char* inner);

 private:
  int deny(std::string message, std::string object, int errorCode = code::RightMissing);
  // Whether a read SQLite reports inside `inner` happens in the body of a view or trigger.
  bool insideDefinition(const char* inner) const;
  int decideFunction(const char* name, const char* inner);
  int refuseReplaceWithoutDelete(const std::string& where);
  int checkLinked(int action, const std::string& alias, const char* table, const char* column,
                  const char* inner);

  sqlite3* db_;
  std::string user_;
  bool administrator_;
  bool enforce_;
  Rights rights_;
  struct LinkRights {
    Rights forUser;
    Rights forDictionary;
  };
  std::map<std::string, LinkRights> links_;  // by alias, lower case
  std::vector<std::string> running_;         // routines and triggers, innermost last
  bool checking_ = false;
  std::set<std::string> tableExpressionNames_;  // of the statement being prepared, lower case
  bool attaching_ = false;
  bool replacing_ = false;  // the statement being prepared resolves conflicts by REPLACE
  std::set<Target> replaceTargets_;
  bool writesCatalog_ = false;  // of the statement being prepared
  std::string denialMessage_;
  std::string denialObject_;
  int denialCode_ = code::RightMissing;
  store::IndexStampCheck stamps_;
  bool directory_ = false;
  std::set<std::string> storedFunctions_;  // lower case
};

}  // namespace engine::access
