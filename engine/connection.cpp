/*
 * Ties one SQLite database to the script interpreter, the access guard and, on a dictionary
 * connection, the dictionary's catalog. runScript hands the text to the interpreter, which is
 * built over this same connection; execute prepares a statement through the guard or takes it from
 * the cache, binds the parameters and steps the rows into a sink. Routines, triggers, views and
 * rights are written to _dd_ catalog tables, and functions and triggers are also made known to
 * SQLite. A directory connection works on an in-memory database instead, and operations that need
 * a dictionary throw there.
 */
#include "engine/connection.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "engine/access/connection_guard.h"
#include "engine/access/procedure_args.h"
#include "engine/dbf/dbf_vtab.h"
#include "engine/dbf/free_table.h"
#include "engine/error.h"
#include "engine/functions/sqlite_functions.h"
#include "engine/integrity/referential_integrity.h"
#include "engine/integrity/table_removal.h"
#include "engine/integrity/trigger_binding.h"
#include "engine/integrity/trigger_switch.h"
#include "engine/links/links.h"
#include "engine/script/interpreter.h"
#include "engine/script/native_triggers.h"
#include "engine/select_into.h"
#include "engine/settings.h"
#include "engine/store/catalog.h"
#include "engine/store/sqlite.h"
#include "engine/text.h"

namespace engine {

namespace {

// Gives a procedure argument as text whatever its variant kind. A null and a position past the end
// both give empty text, so callers that care about the count check it with requireArgs first.
std::string argText(const std::vector<Value>& args, std::size_t i) {
  if (i >= args.size()) return {};
  const Value& v = args[i];
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  if (auto* d = std::get_if<double>(&v)) {
    char buf[64];
    // Writes the shortest text that reads back as the same double, independent of the locale: 0.1
    // gives "0.1".
    auto r = std::to_chars(buf, buf + sizeof buf, *d);
    return std::string(buf, r.ptr);
  }
  return {};
}

int argInt(const std::vector<Value>& args, std::size_t i, const std::string& procedure) {
  return access::ProcedureArgs(procedure, args, 0, args.size()).whole(i);
}

void requireArgs(const std::vector<Value>& args, std::size_t n, const std::string& procedure) {
  if (args.size() != n)
    throw Error(code::InvalidArgument, procedure + " takes " + std::to_string(n) +
                                           (n == 1 ? " argument, not " : " arguments, not ") +
                                           std::to_string(args.size()));
}

// Stores a routine's parameters in one catalog column, a line for each with a tab between name and
// type: "id\tInteger\n". parseParams reads this form back, so the two must change together.
std::string serializeParams(const std::vector<script::RoutineParam>& params) {
  std::string out;
  for (const auto& p : params) out += p.name + "\t" + p.type + "\n";
  return out;
}

std::vector<script::RoutineParam> parseParams(const std::string& text) {
  std::vector<script::RoutineParam> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    std::size_t tab = line.find('\t');
    // A line without a tab is skipped. The split is at the first tab, so a further tab would stay
    // in the type.
    if (tab != std::string::npos) out.push_back({line.substr(0, tab), line.substr(tab + 1)});
    start = end + 1;
  }
  return out;
}

// What SQLite hands back to callStoredFunction at a call. The three pointers are borrowed: the
// connection owns the interpreter and, in functionDefs_, the definition.
struct StoredFunction {
  Connection* connection;
  script::Interpreter* interpreter;
  const script::RoutineDef* def;
};

Value fromSqlite(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    default: {
      // The text is fetched before its length, since sqlite3_value_text may convert the value and
      // sqlite3_value_bytes then counts the converted form. Blobs come through here as strings
      // too.
      const unsigned char* t = sqlite3_value_text(v);
      return std::string(reinterpret_cast<const char*>(t),
                         static_cast<std::size_t>(sqlite3_value_bytes(v)));
    }
  }
}

void toSqlite(sqlite3_context* ctx, const Value& v) {
  if (auto* n = std::get_if<std::int64_t>(&v)) {
    sqlite3_result_int64(ctx, *n);
  } else if (auto* d = std::get_if<double>(&v)) {
    sqlite3_result_double(ctx, *d);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    // SQLITE_TRANSIENT makes SQLite copy the text, because the Value is gone once
    // callStoredFunction returns.
    sqlite3_result_text(ctx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_result_null(ctx);
  }
}

void callStoredFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* f = static_cast<StoredFunction*>(sqlite3_user_data(ctx));
  std::vector<Value> args;
  for (int i = 0; i < argc; ++i) args.push_back(fromSqlite(argv[i]));
  // An exception must not pass through SQLite's C code, so errors are caught here and become the
  // SQL function's error result.
  try {
    toSqlite(ctx, f->interpreter->callFunction(*f->def, args));
  } catch (const Error& e) {
    // Keep the engine code through SQLite: errorFromSqlite reads the marker back.
    std::string message = store::markedMessage(e.code(), e.what());
    sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

void destroyStoredFunction(void* p) { delete static_cast<StoredFunction*>(p); }

}  // namespace

std::unique_ptr<Connection> Connection::toDictionary(const std::filesystem::path& file,
                                                     const std::string& user,
                                                     const std::string& password) {
  std::unique_ptr<Connection> c(new Connection());
  c->dictionary_ = store::Dictionary::open(file, user, password);
  // The dictionary owns this handle. ownDb_ is not set on this path, so the destructor does not
  // close the database a second time.
  c->db_ = c->dictionary_->db();
  c->path_ = c->dictionary_->file();
  integrity::removeWithDeletedTables(*c->dictionary_);
  c->prepare();
  return c;
}

std::unique_ptr<Connection> Connection::toDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec))
    throw Error(code::FileCannotBeOpened, "directory " + dir.string() + " does not exist",
                dir.string());
  std::unique_ptr<Connection> c(new Connection());
  // A directory has no database of its own: the in-memory store just gives the registered DOS
  // tables a place to be queried, and it vanishes with the connection.
  c->ownDb_ = store::openStore(":memory:", true);
  c->db_ = c->ownDb_;
  c->path_ = std::filesystem::absolute(dir);
  c->prepare();
  // The directory's DOS tables become queryable by name; tables that cannot be read are
  // left out and kept as warnings rather than hiding the others.
  c->freeTableWarnings_ = dbf::registerFreeTables(c->db_, c->path_, dbf::oemCodePage());
  return c;
}

// Shared by both factories and called once db_ and path_ are set. The order matters: the trigger
// function and the stored functions hold a pointer or reference to the interpreter, so it is
// created before they are registered.
void Connection::prepare() {
  environment_.setDateFormat(dateFormat());
  std::string path = path_.string();
  bool dict = isDictionary();
  // The lambda captures copies of the path and the flag, so it does not depend on this object's
  // members later.
  environment_.setDictionaryPath([path, dict] { return dict ? path : std::string(); });
  functions::registerScalarFunctions(db_, environment_);
  guard_ = std::make_unique<access::ConnectionGuard>(db_, dictionary_.get());  // rights, links
  interpreter_ = std::make_unique<script::Interpreter>(*this);
  if (isDictionary())
    script::registerTriggerFunction(db_, *interpreter_,
                                    [this](const std::string& n) { return storedTrigger(n); });
  if (isDictionary()) {
    store::Statement s(db_, "SELECT name FROM _dd_routines WHERE kind = 'function'");
    // The names are read to the end before any function is loaded and registered, so the catalog
    // query is no longer running when SQLite's function list changes.
    std::vector<std::string> names;
    while (s.step()) names.push_back(s.columnText(0));
    for (const std::string& n : names)
      if (auto def = loadRoutine(n, "function")) registerStoredFunction(*def);
  }
}

Connection::~Connection() {
  // Cached statements go first, as they belong to the database handle; then the interpreter and
  // guard, which work on it; and the store last, whether the dictionary or ownDb_ holds it.
  statements_.finalizeAll();
  interpreter_.reset();
  guard_.reset();  // rights and links leave before the store closes
  dictionary_.reset();
  if (ownDb_) sqlite3_close_v2(ownDb_);
}

std::filesystem::path Connection::directory() const {
  return isDictionary() ? path_.parent_path() : path_;
}

void Connection::closeCachedStatements() { statements_.clear(); }

std::unique_ptr<Cursor> Connection::openTable(const std::string& name, OpenMode mode,
                                              CollationMismatch onMismatch) {
  return guard_->guardTable(requireDictionary("opening a table").openTable(name, mode, onMismatch));
}

void Connection::settle() {
  if (dictionary_) dictionary_->settleFiles();
}

store::Dictionary& Connection::requireDictionary(const char* what) {
  if (!dictionary_)
    throw Error(code::Unsupported,
                std::string(what) + " needs a connection to a dictionary, not to the directory " +
                    path_.string());
  return *dictionary_;
}

void Connection::runScript(const std::string& text,
                           const std::vector<std::pair<std::string, Value>>& params,
                           script::RowSink* sink) {
  // The client settings' date format may have changed since this connection was made.
  std::string format = dateFormat();
  if (environment_.dateFormat().pattern() != format) environment_.setDateFormat(format);
  procedures_.clear();  // a transaction SQLite ended on an error may have undone one read in it
  // Values from the previous script would otherwise remain visible to one that does not set them.
  interpreter_->clearParameters();
  for (const auto& [name, value] : params) interpreter_->setParameter(name, value);
  interpreter_->runText(text, sink);
}

bool Connection::scriptReturned() const { return interpreter_->returned(); }

namespace {

// INSERT, REPLACE, UPDATE or DELETE (WITH may only begin these or a query): the statements
// sqlite3_changes counts. Other statements leave its count as it was.
bool isDataChange(sqlite3_stmt* stmt) {
  // Read-only statements leave here, so a WITH that gets past this line writes data.
  if (sqlite3_stmt_readonly(stmt)) return false;
  std::string_view sql = sqlite3_sql(stmt);
  std::size_t i = 0;
  for (;;) {  // white space and comments first
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    if (sql.compare(i, 2, "--") == 0) {
      i = sql.find('\n', i);
      if (i == std::string_view::npos) return false;
    } else if (sql.compare(i, 2, "/*") == 0) {
      i = sql.find("*/", i + 2);
      if (i == std::string_view::npos) return false;
      i += 2;
    } else {
      break;
    }
  }
  std::size_t end = i;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  const std::string first = toUpperAscii(sql.substr(i, end - i));
  return first == "INSERT" || first == "REPLACE" || first == "UPDATE" || first == "DELETE" ||
         first == "WITH";
}

}  // namespace

// Runs one statement from start to finish: take it from the cache or prepare it, bind, wrap a data
// change in a transaction where needed, step it and count the changed rows. It can be entered
// again while a statement runs, when a stored function or trigger executes SQL of its own;
// executing_ and routineDepth_ keep track of that.
void Connection::execute(const std::string& sql, const script::Params& params,
                         script::RowSink* sink) {
  // A statement still running (a re-entrant call from a function or trigger) needs a copy.
  sqlite3_stmt* stmt = nullptr;
  bool owned = false;
  std::string scoped;
  const std::string& key = guard_->cacheKey(sql, scoped);  // rights: routines cache apart
  sqlite3_stmt* cached = statements_.find(key);
  if (cached && !sqlite3_stmt_busy(cached)) {
    stmt = cached;
  } else {
    stmt = prepareStatement(sql);  // attaches links, checks rights, finds DOS tables
    if (!stmt) return;  // only a comment or white space
    // A new text goes into the cache. If a cached statement exists but is busy, this second copy
    // stays out of the cache and is finalized at the end.
    if (!cached)
      statements_.add(key, stmt);
    else
      owned = true;
  }
  struct Finish {
    sqlite3_stmt* s;
    bool owned;
    // Runs on errors too. A cached statement must be reset, or it would stay busy and be passed
    // over next time, and its bindings cleared, because a parameter left unbound later would keep
    // the old value.
    ~Finish() {
      if (owned) {
        sqlite3_finalize(s);
      } else {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
      }
    }
  } finish{stmt, owned};

  for (const auto& [name, value] : params) {
    // SQLite matches the name together with its prefix character, so `name` must carry it exactly
    // as the SQL text does.
    int index = sqlite3_bind_parameter_index(stmt, name.c_str());
    if (index == 0) continue;  // a parameter this statement does not use
    int rc = SQLITE_OK;
    if (isNull(value)) {
      rc = sqlite3_bind_null(stmt, index);
    } else if (auto* n = std::get_if<std::int64_t>(&value)) {
      rc = sqlite3_bind_int64(stmt, index, *n);
    } else if (auto* d = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(stmt, index, *d);
    } else {
      const std::string& s = std::get<std::string>(value);
      rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) store::throwSqlite(db_, rc);
  }
  // A data change outside a transaction begins as one, in turn with the dictionary's other
  // writers (store/writer_turn.h). A statement run from inside another belongs to that one's;
  // other statements (VACUUM, pragmas) may not run inside a transaction and are left alone.
  const bool dataChange = isDataChange(stmt);
  // All four conditions must hold. For example, an UPDATE issued by a trigger finds executing_ at
  // 1 and joins the outer statement's transaction, and one issued after an explicit BEGIN finds
  // autocommit off.
  const bool ownTransaction =
      dictionary_ && executing_ == 0 && dataChange && sqlite3_get_autocommit(db_) != 0;
  if (ownTransaction) dictionary_->beginTransaction();
  try {
    ++executing_;
    struct Leave {
      int& depth;
      // Lowers the depth on an exception as well; a count left too high would keep later data
      // changes from opening their own transaction.
      ~Leave() { --depth; }
    } leave{executing_};
    stepAll(stmt, sink);
    // Changes made inside routines and triggers are left out, so the total covers the script's own
    // statements. TAdsQuery reads it before and after a run.
    if (routineDepth_ == 0 && dataChange) changedRows_ += sqlite3_changes64(db_);
    // Inside the try block on purpose: a commit that fails is followed by a rollback instead of
    // leaving the transaction open.
    if (ownTransaction) dictionary_->commit();
  } catch (...) {
    if (ownTransaction) dictionary_->rollback();
    throw;
  }
  settle();
}

void Connection::stepAll(sqlite3_stmt* stmt, script::RowSink* sink) {
  int columns = sqlite3_column_count(stmt);
  bool announced = false;
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      // Copied at once, since SQLite may overwrite its message at the next call on the same
      // handle.
      std::string message = sqlite3_errmsg(db_);
      int extended = sqlite3_extended_errcode(db_);
      throw store::errorFromSqlite(extended, message);
    }
    // Without a sink the rows are dropped, but stepping goes on to the end so that all effects of
    // the statement take place.
    if (!sink) continue;
    if (!announced) {
      std::vector<std::string> names;
      for (int i = 0; i < columns; ++i) names.push_back(sqlite3_column_name(stmt, i));
      sink->columns(names);
      announced = true;
    }
    std::vector<Value> row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
        case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i))); break;
        case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, i)); break;
        default:
          row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
      }
    }
    sink->row(row);
  }
  // A query without rows still announces its columns, which is how TAdsQuery tells an empty result
  // from a script without a query. A statement with no columns, such as a plain INSERT, announces
  // nothing.
  if (sink && !announced && columns > 0) {
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i) names.push_back(sqlite3_column_name(stmt, i));
    sink->columns(names);
  }
}

// Prepares by trial: when SQLite reports a missing table and a DOS file of that name exists, the
// file is registered and the statement prepared again. A join of two such tables fails twice and
// succeeds in the third round.
sqlite3_stmt* Connection::prepareStatement(const std::string& sql) {
  // Each round makes one more DOS table that the statement names readable.
  constexpr int kMostFreeTablesNamed = 16;
  for (int round = 0;; ++round) {
    try {
      return guard_->prepare(sql);  // attaches the links it names, checks the user's rights
    } catch (const Error& e) {
      static const std::string missing = "no such table: ";
      const std::string message = e.what();
      // rfind with position 0 tests whether the message starts with the prefix. Other errors go on
      // unchanged, and so does the failure after sixteen registrations, which bounds the loop.
      if (e.code() != code::TableNotFound || round == kMostFreeTablesNamed ||
          message.rfind(missing, 0) != 0)
        throw;
      // The table name is the rest of the message: "no such table: k118cale" yields "k118cale".
      // This depends on SQLite's wording.
      const std::string name = message.substr(missing.size());
      const std::filesystem::path file =
          dbf::freeTableFileNamed(directory(), name, !isDictionary());
      if (file.empty()) throw;
      dbf::registerFreeTable(db_, name, file, dbf::oemCodePage());
    }
  }
}

std::int64_t Connection::selectIntoTable(const std::string& table, const std::string& sqliteSelect,
                                         const script::Params& params) {
  const std::int64_t rows = copyQueryIntoTable(*this, table, sqliteSelect, params);
  // Counted after the copy has succeeded. A changed tableCopies_ tells TAdsQuery to report the
  // copied records in place of SQLite's change count, even when no rows were copied.
  ++tableCopies_;
  copiedRecords_ += rows;
  return rows;
}

void Connection::beginTransaction() {
  if (dictionary_) return dictionary_->beginTransaction();
  // Autocommit is off exactly while a transaction is open, so 0 here means one is active.
  if (sqlite3_get_autocommit(db_) == 0)
    throw Error(code::TransactionError, "a transaction is already active; they do not nest");
  store::exec(db_, "BEGIN");
}

void Connection::commit() {
  if (dictionary_) return dictionary_->commit();
  if (sqlite3_get_autocommit(db_) != 0)
    throw Error(code::TransactionError, "no transaction is active");
  store::exec(db_, "COMMIT");
}

void Connection::rollback() {
  // What was read from the catalog inside the transaction may be undone with it.
  procedures_.clear();
  triggers_.clear();
  if (dictionary_) return dictionary_->rollback();
  // On a directory connection a rollback without a transaction does nothing, whereas commit throws
  // in that case.
  if (sqlite3_get_autocommit(db_) == 0) store::exec(db_, "ROLLBACK");
}

bool Connection::inTransaction() { return sqlite3_get_autocommit(db_) == 0; }

void Connection::createDatabase(const std::string& pathText, const std::string& password,
                                bool encrypt) {
  std::string text = pathText;
  for (char& c : text)
    if (c == '\\') c = '/';
  std::filesystem::path file(text);
  // A relative path counts from the connection's directory, not from the process's working
  // directory; backslashes were turned into "/" before, so Windows-style paths split correctly.
  if (file.is_relative()) file = directory() / file;
  store::Dictionary::create(file, password, encrypt);
}

void Connection::createTable(const TableDef& def) {
  requireDictionary("CREATE TABLE").createTable(def);
}

// Picks the procedure by its trimmed, lower-case name. Where the argument count is checked here,
// that happens before the dictionary is asked for, so a wrong count is reported first even on a
// directory connection. The sink has no name because these procedures return no rows.
void Connection::callSystemProcedure(const std::string& nameText, const std::vector<Value>& args,
                                     script::RowSink*) {
  std::string name = toLowerAscii(trimBlanks(nameText));
  if (name == "sp_modifydatabase") {
    requireArgs(args, 2, "sp_ModifyDatabase");
    requireDictionary("sp_ModifyDatabase").modifyDatabase(argText(args, 0), argText(args, 1));
  } else if (name == "sp_createindex90") {
    requireArgs(args, 8, "sp_CreateIndex90");
    requireDictionary("sp_CreateIndex90")
        .createIndex(argText(args, 0), argText(args, 1), argText(args, 2), argText(args, 3),
                     argText(args, 4), argInt(args, 5, "sp_CreateIndex90"),
                     argInt(args, 6, "sp_CreateIndex90"), argText(args, 7));
  } else if (name == "sp_modifytableproperty") {
    requireArgs(args, 5, "sp_ModifyTableProperty");
    requireDictionary("sp_ModifyTableProperty")
        .modifyTableProperty(argText(args, 0), argText(args, 1), argText(args, 2),
                             argText(args, 3), argText(args, 4));
  } else if (name == "sp_modifyfieldproperty") {
    requireArgs(args, 6, "sp_ModifyFieldProperty");
    requireDictionary("sp_ModifyFieldProperty")
        .modifyFieldProperty(argText(args, 0), argText(args, 1), argText(args, 2),
                             argText(args, 3), argText(args, 4), argText(args, 5));
  } else if (name == "sp_createuser") {
    requireArgs(args, 3, "sp_CreateUser");
    requireDictionary("sp_CreateUser")
        .createUser(argText(args, 0), argText(args, 1), argText(args, 2));
  } else if (name == "sp_createlink") {  // links: engine/links
    links::createLink(requireDictionary("sp_CreateLink"), args);
    // Told after the link has been created; if createLink throws, the guard hears nothing.
    guard_->linksChanged();
  } else if (name == "sp_createreferentialintegrity") {  // integrity rules: engine/integrity
    integrity::createReferentialIntegrity(requireDictionary("sp_CreateReferentialIntegrity"),
                                          args);
  } else if (name == "sp_enabletriggers" || name == "sp_disabletriggers") {  // engine/integrity
    // One branch serves both names, and the flag is true for enabling.
    integrity::switchTriggers(requireDictionary("sp_EnableTriggers/sp_DisableTriggers"), args,
                              name == "sp_enabletriggers");
  } else {
    throw Error(code::Unsupported, "system procedure " + std::string(trimBlanks(nameText)) +
                                       " is not available in this engine");
  }
}

// Writes a procedure or function to the catalog, told apart by `kind`. Needs a dictionary and its
// administrator; both are checked before anything is written.
void Connection::storeRoutine(const script::RoutineDef& def, const char* kind) {
  store::Dictionary& d = requireDictionary("CREATE PROCEDURE/FUNCTION");
  if (!d.isAdministrator())
    throw Error(code::AccessDenied, "only the administrator may create routines");
  store::Statement s(db_,
                     "INSERT INTO _dd_routines (name, kind, params, return_type, body) "
                     "VALUES (?, ?, ?, ?, ?)");
  s.bindAll({def.name, std::string(kind), serializeParams(def.params), def.returnType, def.body});
  try {
    s.run();
  } catch (const Error& e) {
    // The catalog's key violation is reported as an existing object with the routine's name, which
    // says more to the caller; other errors pass unchanged.
    if (e.code() == code::KeyViolation)
      throw Error(code::ObjectExists, "routine " + def.name + " already exists", def.name);
    throw;
  }
  settle();
}

std::optional<script::RoutineDef> Connection::loadRoutine(const std::string& name,
                                                          const char* kind) {
  // On a directory connection there are no stored routines, so a lookup finds nothing rather than
  // throwing as requireDictionary would.
  if (!dictionary_) return std::nullopt;
  store::Statement s(db_,
                     "SELECT name, params, return_type, body FROM _dd_routines "
                     "WHERE name = ? AND kind = ?");
  s.bindAll({name, std::string(kind)});
  if (!s.step()) return std::nullopt;
  return script::RoutineDef{s.columnText(0), parseParams(s.columnText(1)), s.columnText(2),
                            s.columnText(3)};
}

void Connection::registerStoredFunction(const script::RoutineDef& def) {
  // Each definition is allocated separately, so the pointer given to SQLite stays valid when the
  // vector grows.
  functionDefs_.push_back(std::make_unique<script::RoutineDef>(def));
  // SQLite takes ownership and frees it through destroyStoredFunction, also when the registration
  // itself fails, so it must not be deleted here. The function is registered for the exact number
  // of parameters; a call with another number does not reach it.
  auto* data = new StoredFunction{this, interpreter_.get(), functionDefs_.back().get()};
  // Never deterministic: a routine may read and write tables.
  int rc = sqlite3_create_function_v2(db_, def.name.c_str(), static_cast<int>(def.params.size()),
                                      SQLITE_UTF8, data, callStoredFunction, nullptr, nullptr,
                                      destroyStoredFunction);
  if (rc != SQLITE_OK) store::throwSqlite(db_, rc, def.name);
}

void Connection::createProcedure(const script::RoutineDef& def) { storeRoutine(def, "procedure"); }

void Connection::createFunction(const script::RoutineDef& def) {
  // Stored first: a duplicate name or missing right throws before SQLite's registered function is
  // touched.
  storeRoutine(def, "function");
  registerStoredFunction(def);
}

// Table, rights and trigger definition are checked before the catalog is written. The row and the
// native triggers built from it then share one savepoint, which is released after both have
// succeeded.
void Connection::createTrigger(const script::TriggerDef& def) {
  store::Dictionary& d = requireDictionary("CREATE TRIGGER");
  if (!d.isAdministrator())
    throw Error(code::AccessDenied, "only the administrator may create triggers");
  TableDef table = d.tableDef(def.table);  // TableNotFound for an unknown table
  std::vector<std::string> columns;
  for (const FieldDef& f : table.fields) columns.push_back(f.name);
  script::checkNativeTrigger(def, columns);
  store::Savepoint sp(db_, "_dd_trigger");
  store::Statement s(db_,
                     "INSERT INTO _dd_triggers (name, table_name, timing, event, body, no_memos, "
                     "no_transaction, priority) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  // Uses the table name as the catalog returns it, not as the statement spelled it, and the same
  // name goes to bindStoredTriggers below.
  s.bindAll({def.name, table.name, std::int64_t(static_cast<int>(def.timing)),
             std::int64_t(static_cast<int>(def.event)), def.body, std::int64_t(def.noMemos),
             std::int64_t(def.noTransaction), std::int64_t(def.priority)});
  try {
    s.run();
  } catch (const Error& e) {
    if (e.code() == code::KeyViolation)
      throw Error(code::ObjectExists, "trigger " + def.name + " already exists", def.name);
    throw;
  }
  integrity::bindStoredTriggers(d, table.name);  // fires in PRIORITY order
  sp.release();
  // Makes storedTrigger read the new definition from the catalog at its next call. The key is
  // lower case, as it is there.
  triggers_.erase(toLowerAscii(def.name));
}

// The stored trigger `name`, read from the catalog once per connection. Switching a trigger
// off drops its native trigger, so a cached definition never fires a switched-off trigger.
std::shared_ptr<const script::StoredTrigger> Connection::storedTrigger(const std::string& name) {
  std::string key = toLowerAscii(name);
  if (auto it = triggers_.find(key); it != triggers_.end()) return it->second;
  store::Statement s(db_,
                     "SELECT name, table_name, timing, event, body, no_memos, no_transaction, "
                     "priority, enabled FROM _dd_triggers WHERE name = ?");
  s.bind(1, name);
  // A missing trigger is not put in the cache, so one created later is found.
  if (!s.step()) return nullptr;
  auto t = std::make_shared<script::StoredTrigger>();
  t->def.name = s.columnText(0);
  t->def.table = s.columnText(1);
  t->def.timing = static_cast<script::TriggerTiming>(s.columnInt(2));
  t->def.event = static_cast<script::TriggerEvent>(s.columnInt(3));
  t->def.body = s.columnText(4);
  t->def.noMemos = s.columnInt(5) != 0;
  t->def.noTransaction = s.columnInt(6) != 0;
  t->def.priority = static_cast<int>(s.columnInt(7));
  t->enabled = s.columnInt(8) != 0;
  // The row has been copied out, so the catalog query ends before tableDef reads the catalog in
  // turn.
  s.reset();
  for (const FieldDef& f : dictionary_->tableDef(t->def.table).fields)
    t->columns.push_back(f.name);
  triggers_[key] = t;
  return t;
}

void Connection::createView(const script::ViewDef& def) {
  store::Dictionary& d = requireDictionary("CREATE VIEW");
  if (!d.isAdministrator())
    throw Error(code::AccessDenied, "only the administrator may create views");
  std::string columns;
  if (!def.columns.empty()) {
    // The list renames the query's columns in order: one name for each column.
    store::Statement query(db_, def.sqliteSelect);
    // Preparing the SELECT is enough to learn its column count; it is not run. Two names for a
    // query of three columns are refused before the view is created.
    std::size_t returned = static_cast<std::size_t>(query.columnCount());
    if (returned != def.columns.size())
      throw Error(code::InvalidArgument,
                  "view " + def.name + " names " + std::to_string(def.columns.size()) +
                      " columns, but its query returns " + std::to_string(returned),
                  def.name);
    for (const std::string& c : def.columns)
      columns += (columns.empty() ? " (" : ", ") + quoteName(c);
    columns += ")";
  }
  // The SQLite view and its catalog row belong together: the savepoint is released when both
  // exist.
  store::Savepoint sp(db_, "_dd_view");
  store::exec(db_, "CREATE VIEW " + quoteName(def.name) + columns + " AS " + def.sqliteSelect);
  store::Statement s(db_,
                     "INSERT INTO _dd_views (name, sqlite_select, source_text) VALUES (?, ?, ?)");
  s.bindAll({def.name, def.sqliteSelect, def.sourceText});
  s.run();
  sp.release();
  settle();
}

void Connection::grant(const script::GrantDef& def) {
  store::Dictionary& d = requireDictionary("GRANT");
  if (!d.isAdministrator()) throw Error(code::AccessDenied, "only the administrator may grant");
  store::Statement s(db_,
                     "INSERT OR IGNORE INTO _dd_rights (grantee, object, column_name, privilege) "
                     "VALUES (?, ?, ?, ?)");
  // Without a column list the loop still runs once and writes a single row for the object; with
  // columns a and b it writes two.
  std::vector<std::string> columns = def.columns.empty() ? std::vector<std::string>{""}
                                                         : def.columns;
  for (const std::string& c : columns) {
    s.bindAll({def.grantee, def.object, c, toUpperAscii(def.privilege)});
    s.run();
    // A statement that has run must be reset before SQLite accepts new bindings for the next
    // column.
    s.reset();
  }
  settle();
}

// Keeps definitions found in procedures_ under the lower-case name, so repeated calls within a
// script read the catalog once. runScript and rollback empty the cache.
std::optional<script::RoutineDef> Connection::findProcedure(const std::string& name) {
  std::string key = toLowerAscii(name);
  if (auto it = procedures_.find(key); it != procedures_.end()) return it->second;
  std::optional<script::RoutineDef> def = loadRoutine(name, "procedure");
  if (def) procedures_.emplace(std::move(key), *def);  // a missing one may be created later
  return def;
}

std::optional<script::RoutineDef> Connection::findFunction(const std::string& name) {
  return loadRoutine(name, "function");
}

// Rights: routines and triggers run with the dictionary's rights (engine/access).
void Connection::enterRoutine(const std::string& name, bool isTrigger) {
  // The guard goes first: if it throws, routineDepth_ is unchanged and execute keeps counting
  // changed rows correctly.
  guard_->enterRoutine(name, isTrigger);
  ++routineDepth_;
}

// Must be called once for each enterRoutine that succeeded, on errors too. A depth left above zero
// would keep later changes out of changedRows_.
void Connection::leaveRoutine() {
  guard_->leaveRoutine();
  --routineDepth_;
}

}  // namespace engine
