/*
 * Decides, for one SQLite connection, whether a statement being prepared may do what it asks. The
 * constructor registers a callback that leads to decide, which lets everything but ATTACH and
 * DETACH pass until a UserStatement turns checking on. From there a request goes to the function
 * list, the stamp check, the rights of a link or the user's own rights in the main dictionary. The
 * stack kept by enterRoutine and leaveRoutine, together with the view or trigger name SQLite
 * reports, moves a request from the user's rights to the dictionary's. A refusal is stored by
 * deny, and denial turns it into an Error afterwards.
 */
#include "engine/access/authorizer.h"

#include <cstring>

#include "engine/access/conflict_clauses.h"
#include "engine/access/cte_names.h"
#include "engine/access/sql_tokens.h"
#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/functions/function_surface.h"
#include "engine/store/catalog.h"

namespace engine::access {

namespace {

// SQLite takes a plain function pointer, so the object travels as the untyped first argument and
// is cast back here.
int trampoline(void* self, int action, const char* a1, const char* a2, const char* schema,
               const char* inner) {
  return static_cast<Authorizer*>(self)->decide(action, a1, a2, schema, inner);
}

bool startsWith(const char* s, const char* prefix) {
  return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Functions of the engine that write on behalf of triggers and integrity rules: called with
// forged arguments they would bypass rights, so only the dictionary's own code may call them.
bool isEngineWritingFunction(const char* name) {
  return name && (equalsIgnoreCase(name, "__run_trigger") || startsWith(name, "__ri_"));
}

// The store's row functions (store/sql_functions.h): they normalise or check the values they
// are given and read nothing else. The engine writes them into the user's own statements
// (normalised_writes.h) and the tables' checks call them.
bool isRowFunction(const char* name) {
  return name && (equalsIgnoreCase(name, "_dd_round") || equalsIgnoreCase(name, "_dd_rtrim") ||
                  equalsIgnoreCase(name, "_dd_fits") || equalsIgnoreCase(name, "_dd_unnormalised"));
}

// Pragmas that only describe the schema; every other pragma changes the connection or reads
// more than a user may.
bool isDescriptivePragma(const char* name, const char* argument) {
  static const char* const allowed[] = {"table_info", "table_xinfo", "index_list", "index_info",
                                        "index_xinfo", "data_version"};
  // A missing argument passes, but an empty one is refused even for a listed name.
  for (const char* a : allowed)
    if (name && equalsIgnoreCase(name, a)) return argument == nullptr || *argument != '\0';
  return false;
}

std::string tableText(const char* table) { return std::string("table ") + (table ? table : ""); }

}  // namespace

// SQLite keeps the address of this object from here on, so the object must stay where it is until
// the destructor unregisters it.
Authorizer::Authorizer(sqlite3* db, std::string user, bool administrator, bool enforce,
                       Rights rights)
    : db_(db),
      user_(std::move(user)),
      administrator_(administrator),
      enforce_(enforce),
      rights_(std::move(rights)),
      stamps_(db) {
  sqlite3_set_authorizer(db_, trampoline, this);
}

// Administrator, no enforcement and full rights are the neutral settings; directory_ then makes
// decide stop after the ATTACH, catalog-write and function checks.
std::unique_ptr<Authorizer> Authorizer::forDirectory(sqlite3* db) {
  auto a = std::make_unique<Authorizer>(db, std::string(), true, false, Rights::all());
  a->directory_ = true;
  return a;
}

void Authorizer::allowStoredFunction(const std::string& name) {
  storedFunctions_.insert(toLowerAscii(name));
}

// Opens the scope in which requests count as the user's, saving the outer state so that scopes can
// nest. The replace targets and the catalog-write flag are reset but not saved: they describe the
// latest statement and can still be read once the scope has closed.
Authorizer::UserStatement::UserStatement(Authorizer& a, std::string_view sql)
    : a_(a),
      was_(a.checking_),
      wasReplacing_(a.replacing_),
      outerNames_(std::move(a.tableExpressionNames_)) {
  a_.checking_ = true;
  // Split once, read twice: the statement's text is split on every prepare.
  const std::vector<SqlToken> tokens = splitSql(sql);
  a_.tableExpressionNames_ = declaredTableExpressionNames(tokens);
  a_.replacing_ = mayReplaceRows(tokens);
  a_.replaceTargets_.clear();
  a_.writesCatalog_ = false;
}

// Puts back what the constructor saved, so nested scopes must end in reverse order.
Authorizer::UserStatement::~UserStatement() {
  a_.checking_ = was_;
  a_.replacing_ = wasReplacing_;
  a_.tableExpressionNames_ = std::move(outerNames_);
}

// SQLite reports the name of a WITH expression in the same argument as that of a view or trigger.
// Names the statement declared itself are therefore excluded: in WITH t AS (SELECT a FROM x)
// SELECT a FROM t, the read of x arrives with inner "t" and is still judged by the user's rights.
// Without this, any WITH would lift the checks.
bool Authorizer::insideDefinition(const char* inner) const {
  return inner != nullptr && tableExpressionNames_.count(toLowerAscii(inner)) == 0;
}

// The connection must still be open here; without this call SQLite would go on calling a destroyed
// object.
Authorizer::~Authorizer() { sqlite3_set_authorizer(db_, nullptr, nullptr); }

// A second call for the same alias, in whatever case, replaces the rights set before.
void Authorizer::setLinkRights(const std::string& alias, Rights forUser, Rights forDictionary) {
  links_[toLowerAscii(alias)] = LinkRights{std::move(forUser), std::move(forDictionary)};
}

void Authorizer::enterRoutine(const std::string& name, bool isTrigger) {
  // Execute is asked only of the outermost routine; what it calls runs under the dictionary's
  // rights. The check precedes the push, so a refused routine leaves nothing to pop.
  if (!isTrigger && enforce_ && running_.empty() && !rights_.onObject(Privilege::Execute, name)) {
    deny("user " + user_ + " has no right to execute " + name, name);
    throw denial();
  }
  running_.push_back(name);
}

void Authorizer::leaveRoutine() {
  if (!running_.empty()) running_.pop_back();
}

Error Authorizer::denial() const {
  return Error(denialCode_, denialMessage_, denialObject_);
}

// SQLite learns only the result code, so the details are kept here for denial. Returning
// SQLITE_DENY lets callers refuse in one return statement; a later refusal overwrites an earlier
// one.
int Authorizer::deny(std::string message, std::string object, int errorCode) {
  denialMessage_ = std::move(message);
  denialObject_ = std::move(object);
  denialCode_ = errorCode;
  return SQLITE_DENY;
}

// Asks the same question as a prepared statement would, but without SQL. The UserStatement is
// needed because decide approves table actions at once while checking is off; it also resets the
// replace targets and the catalog-write flag.
void Authorizer::requireOnTable(int action, const std::string& table, const char* column) {
  UserStatement user(*this, {});
  clearDenial();
  if (decide(action, table.c_str(), column, "main", nullptr) != SQLITE_OK) throw denial();
}

int Authorizer::decide(int action, const char* a1, const char* a2, const char* schema,
                       const char* inner) {
  // Stands before the test of checking_, so the engine's own statements need attaching_ set as
  // well.
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH) {
    if (attaching_) return SQLITE_OK;
    if (directory_)
      return deny("a connection to a directory reads DOS tables; it attaches no database",
                  a1 ? a1 : "");
    return deny("other dictionaries are reached through links (sp_CreateLink), not by ATTACH",
                a1 ? a1 : "");
  }
  if (!checking_) return SQLITE_OK;
  // Noted before any refusal or early return, so it also covers administrators and directories.
  if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && a1 &&
      store::isReservedName(a1))
    writesCatalog_ = true;
  // For a function SQLite passes the name in the second argument. This comes before the directory
  // exit, so the function list holds there too.
  if (action == SQLITE_FUNCTION) return decideFunction(a2, inner);
  if (directory_) return SQLITE_OK;
  std::string db = schema ? schema : "";
  bool tableAction = action == SQLITE_READ || action == SQLITE_UPDATE ||
                     action == SQLITE_INSERT || action == SQLITE_DELETE;
  if (tableAction) {
    // Applies to administrators too, and the stamp's own error code replaces the default one.
    if (auto refused = stamps_.check(schema, a1))
      return deny(refused->what(), refused->object(), refused->code());
  }
  const bool replaces = replacing_ && (action == SQLITE_INSERT || action == SQLITE_UPDATE);
  if (replaces && a1) replaceTargets_.insert({db.empty() ? "main" : db, a1});
  // Any schema name other than main and temp is taken for a link alias.
  if (tableAction && !db.empty() && db != "main" && db != "temp")
    return checkLinked(action, db, a1, a2, inner);
  // The catalog test must stay above the early return that follows, which would otherwise let
  // definitions and unenforced users through.
  const char* table = a1;
  // The catalog holds the password hashes: no view, routine or trigger opens it to a user.
  if (tableAction && !administrator_ && db != "temp" && table && store::isReservedName(table))
    return deny("user " + user_ + " may not read the dictionary's catalog (" + tableText(table) +
                    ")",
                table);
  // Inside routines, triggers and views the dictionary's rights apply.
  if (!enforce_ || !running_.empty() || insideDefinition(inner)) return SQLITE_OK;

  // Only requests at the user's own level get this far.
  switch (action) {
    case SQLITE_READ:
      if (startsWith(table, "sqlite_") || db == "temp") return SQLITE_OK;
      // SQLite reports an empty column when a table is used without reading any column, as in
      // SELECT count(*) FROM t. A right on any part of the table is then enough.
      if (a2 == nullptr || *a2 == '\0') {
        if (rights_.onAnyPart(Privilege::Select, table)) return SQLITE_OK;
        return deny("user " + user_ + " has no right to read " + tableText(table), table);
      }
      if (rights_.onColumn(Privilege::Select, table, a2)) return SQLITE_OK;
      return deny("user " + user_ + " has no right to read column " + a2 + " of " +
                      tableText(table),
                  std::string(table) + "." + a2);
    // SQLite asks once per changed column, so SET a = 1, b = 2 needs the right on both a and b.
    case SQLITE_UPDATE:
      if (replacing_ && !rights_.onObject(Privilege::Delete, table))
        return refuseReplaceWithoutDelete(tableText(table));
      if (a2 && rights_.onColumn(Privilege::Update, table, a2)) return SQLITE_OK;
      return deny("user " + user_ + " has no right to change column " + (a2 ? a2 : "") +
                      " of " + tableText(table),
                  std::string(table ? table : "") + "." + (a2 ? a2 : ""));
    case SQLITE_INSERT:
      if (replacing_ && !rights_.onObject(Privilege::Delete, table))
        return refuseReplaceWithoutDelete(tableText(table));
      if (rights_.onObject(Privilege::Insert, table)) return SQLITE_OK;
      return deny("user " + user_ + " has no right to insert rows into " + tableText(table),
                  table ? table : "");
    case SQLITE_DELETE:
      if (rights_.onObject(Privilege::Delete, table)) return SQLITE_OK;
      return deny("user " + user_ + " has no right to delete rows of " + tableText(table),
                  table ? table : "");
    // These give no access to data by themselves; the tables a SELECT reads arrive as separate
    // SQLITE_READ requests.
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return SQLITE_OK;
    case SQLITE_PRAGMA:
      if (isDescriptivePragma(a1, a2)) return SQLITE_OK;
      return deny("user " + user_ + " may not use PRAGMA " + (a1 ? a1 : ""), a1 ? a1 : "");
    // Actions not listed above, such as creating or dropping a table, end here and are refused.
    default:
      return deny("only the administrator may change the dictionary's definition", "");
  }
}

// The text must start with a word and a space, which are cut off to get the object: "table order
// lines" gives "order lines", since only the first space counts.
int Authorizer::refuseReplaceWithoutDelete(const std::string& where) {
  return deny("user " + user_ + " has no right to delete rows of " + where +
                  ", which REPLACE deletes where a row stands in the way",
              where.substr(where.find(' ') + 1));
}

// Neither the user's rights nor the administrator flag matter here.
int Authorizer::decideFunction(const char* name, const char* inner) {
  const std::string text = name ? name : "";
  if (isEngineWritingFunction(name)) {
    // An engine function passes when a routine is running or when the call stands in a view or
    // trigger.
    if (!running_.empty() || insideDefinition(inner)) return SQLITE_OK;
    return deny("function " + text + " belongs to the engine and cannot be called", text);
  }
  if (isRowFunction(name) || functions::isOfferedFunction(text) ||
      storedFunctions_.count(toLowerAscii(text)) != 0)
    return SQLITE_OK;
  return deny("function " + text + " is not among the functions SQL may call (docs/sql.md)",
              text);
}

int Authorizer::checkLinked(int action, const std::string& alias, const char* table,
                            const char* column, const char* inner) {
  auto it = links_.find(toLowerAscii(alias));
  if (it == links_.end())
    return deny("database " + alias + " is not a link of this dictionary", alias);
  // Inside a definition the link's checks are not lifted, as they are for the main dictionary, but
  // made against the rights given to the dictionary.
  bool userLevel = enforce_ && running_.empty() && !insideDefinition(inner);
  const Rights& rights = userLevel ? it->second.forUser : it->second.forDictionary;
  std::string where = alias + "." + (table ? table : "");
  if (!administrator_ && table && store::isReservedName(table))
    return deny("user " + user_ + " may not read the catalog of link " + alias + " (" + where +
                    ")",
                where);
  if (startsWith(table, "sqlite_")) return SQLITE_OK;
  bool column_ = column && *column;
  switch (action) {
    case SQLITE_READ:
      if (column_ ? rights.onColumn(Privilege::Select, table, column)
                  : rights.onAnyPart(Privilege::Select, table))
        return SQLITE_OK;
      return deny("link " + alias + " gives no right to read " +
                      (column_ ? "column " + std::string(column) + " of " : std::string()) +
                      "table " + where,
                  where);
    case SQLITE_UPDATE:
      // The extra Delete right for REPLACE is asked only at the user's level, not of the
      // dictionary's rights.
      if (replacing_ && userLevel && !rights.onObject(Privilege::Delete, table))
        return refuseReplaceWithoutDelete("table " + where);
      if (column_ && rights.onColumn(Privilege::Update, table, column)) return SQLITE_OK;
      return deny("link " + alias + " gives no right to change column " +
                      (column ? column : "") + " of table " + where,
                  where);
    case SQLITE_INSERT:
      if (replacing_ && userLevel && !rights.onObject(Privilege::Delete, table))
        return refuseReplaceWithoutDelete("table " + where);
      if (rights.onObject(Privilege::Insert, table)) return SQLITE_OK;
      return deny("link " + alias + " gives no right to insert rows into table " + where, where);
    // This is SQLITE_DELETE: decide sends only the four table actions here, and the other three
    // are handled above.
    default:
      if (rights.onObject(Privilege::Delete, table)) return SQLITE_OK;
      return deny("link " + alias + " gives no right to delete rows of table " + where, where);
  }
}

}  // namespace engine::access
