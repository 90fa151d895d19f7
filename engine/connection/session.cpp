#include "engine/connection/session.h"

#include "engine/base/error.h"
#include "engine/connection/free_table_discovery.h"
#include "engine/connection/function_registry.h"
#include "engine/connection/normalised_writes.h"
#include "engine/connection/rights_guard.h"
#include "engine/connection/select_into.h"
#include "engine/connection/statement_steps.h"
#include "engine/connection/system_procedures.h"
#include "engine/connection/transactions.h"
#include "engine/dbf/dbf_vtab.h"
#include "engine/dbf/free_table.h"
#include "engine/integrity/table_removal.h"
#include "engine/links/links.h"
#include "engine/script/interpreter.h"
#include "engine/script/native_triggers.h"
#include "engine/settings/settings.h"
#include "engine/store/catalog.h"
#include "engine/store/catalog_routines.h"
#include "engine/store/dictionary.h"
#include "engine/store/sqlite.h"

namespace engine::connection {

std::unique_ptr<Session> Session::toDictionary(const std::filesystem::path& file,
                                               const std::string& user,
                                               const std::string& password) {
  std::unique_ptr<Session> c(new Session());
  c->dictionary_ = store::Dictionary::open(file, user, password);
  c->db_ = c->dictionary_->db();
  c->path_ = c->dictionary_->file();
  // Deleting a table takes its rules, triggers and grants with it.
  integrity::removeWithDeletedTables(*c->dictionary_);
  c->prepare();
  return c;
}

std::unique_ptr<Session> Session::toDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec))
    throw Error(code::FileCannotBeOpened, "directory " + dir.string() + " does not exist",
                dir.string());
  std::unique_ptr<Session> c(new Session());
  c->ownDb_ = store::openStore(":memory:", true);
  c->db_ = c->ownDb_;
  c->path_ = std::filesystem::absolute(dir);
  c->prepare();
  // The directory's DOS tables become queryable by name; tables that cannot be read are
  // left out and kept as warnings rather than hiding the others.
  c->freeTableWarnings_ = dbf::registerFreeTables(c->db_, c->path_, dbf::oemCodePage());
  return c;
}

void Session::prepare() {
  environment_.setDateFormat(dateFormat());
  std::string path = path_.string();
  bool dict = isDictionary();
  environment_.setDictionaryPath([path, dict] { return dict ? path : std::string(); });
  tableFields_ = std::make_unique<TableFieldsCache>(db_);
  interpreter_ = std::make_unique<script::Interpreter>(*this);
  functions_ = std::make_unique<FunctionRegistry>(db_, *interpreter_);
  functions_->registerScalarFunctions(environment_);
  transactions_ = std::make_unique<Transactions>(db_, dictionary_.get());
  freeTables_ = std::make_unique<FreeTableDiscovery>(db_, directory(), !isDictionary());
  if (!isDictionary()) {
    rights_ = std::make_unique<RightsGuard>(db_);
    return;
  }
  rights_ = std::make_unique<RightsGuard>(db_, *dictionary_);
  links_ = std::make_unique<links::LinkAttacher>(*dictionary_, rights_->authorizer());
  functions_->registerDictionaryFunctions(
      [this](const std::string& n) { return storedTrigger(n); });
  for (const std::string& n : store::routineNames(db_, store::kFunctionKind))
    if (auto def = loadRoutine(n, store::kFunctionKind)) {
      functions_->registerStoredFunction(*def);
      rights_->allowStoredFunction(def->name);
    }
}

Session::~Session() {
  statements_.finalizeAll();
  if (tableFields_) tableFields_->finalizeAll();
  interpreter_.reset();
  links_.reset();  // rights and links leave before the store closes
  rights_.reset();
  dictionary_.reset();
  if (ownDb_) sqlite3_close_v2(ownDb_);
}

std::filesystem::path Session::directory() const {
  return isDictionary() ? path_.parent_path() : path_;
}

void Session::closeCachedStatements() {
  statements_.clear();
  tableFields_->clear();
}

std::unique_ptr<Cursor> Session::openTable(const std::string& name, OpenMode mode,
                                           CollationMismatch onMismatch) {
  std::unique_ptr<Cursor> table =
      requireDictionary("opening a table").openTable(name, mode, onMismatch);
  return rights_->guardTable(std::move(table));
}

void Session::deleteTable(const std::string& name) {
  requireDictionary("deleting a table").deleteTable(name);
}

std::string Session::tableProperty(const std::string& table, const std::string& name) {
  return requireDictionary("reading a table property").tableProperty(table, name);
}

void Session::settle() {
  if (dictionary_) dictionary_->settleFiles();
}

store::Dictionary& Session::requireDictionary(const std::string& what) {
  if (!dictionary_)
    throw Error(code::Unsupported,
                what + " needs a connection to a dictionary, not to the directory " +
                    path_.string());
  return *dictionary_;
}

void Session::linksChanged() {
  if (links_) links_->reload();
}

void Session::runScript(const std::string& text,
                        const std::vector<std::pair<std::string, Value>>& params,
                        RowSink* sink, SourcePosition start) {
  enterScript(params);
  interpreter_->runText(text, sink, start);
}

void Session::runStatement(const script::Statement& statement,
                           const std::vector<std::pair<std::string, Value>>& params,
                           RowSink* sink) {
  enterScript(params);
  interpreter_->run(statement, sink);
}

void Session::enterScript(const std::vector<std::pair<std::string, Value>>& params) {
  // The client settings' date format may have changed since this connection was made.
  std::string format = dateFormat();
  if (environment_.dateFormat().pattern() != format) environment_.setDateFormat(format);
  procedures_.clear();  // a transaction SQLite ended on an error may have undone one read in it
  interpreter_->clearParameters();
  for (const auto& [name, value] : params) interpreter_->setParameter(name, value);
}

bool Session::scriptReturned() const { return interpreter_->returned(); }

void Session::execute(const std::string& sql, const script::Params& params,
                      script::RowSink* sink) {
  // A statement still running (a re-entrant call from a function or trigger) needs a copy.
  sqlite3_stmt* stmt = nullptr;
  bool owned = false;
  std::string scoped;
  const std::string& key = rights_ ? rights_->cacheKey(sql, scoped) : sql;
  sqlite3_stmt* cached = statements_.find(key);
  bool writesCatalog = false;
  if (cached && !sqlite3_stmt_busy(cached)) {
    stmt = cached;
    writesCatalog = catalogWriters_.count(stmt) != 0;
  } else {
    stmt = prepareStatement(sql);  // attaches links, checks rights, finds DOS tables
    if (!stmt) return;  // only a comment or white space
    writesCatalog = rights_ && rights_->authorizer().writesCatalog();
    if (!cached) {
      statements_.add(key, stmt);
      // An address a finalized statement leaves may come back: at worst the fields are
      // read again once more than needed.
      if (writesCatalog) catalogWriters_.insert(stmt);
    } else {
      owned = true;
    }
  }
  struct Finish {
    sqlite3_stmt* s;
    bool owned;
    ~Finish() {
      if (owned) {
        sqlite3_finalize(s);
      } else {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
      }
    }
  } finish{stmt, owned};

  bindParams(db_, stmt, params);
  const bool dataChange = isDataChange(stmt);
  // The table fields read so far hold after a query or a data change that leaves the catalog
  // alone. Anything else may change a definition or roll one back (ROLLBACK TO, DDL, a
  // PRAGMA), and a failed statement may have ended the transaction: a schema version undone
  // can come back with another definition, so the fields are read again.
  const bool keepsFields = !writesCatalog && (dataChange || sqlite3_column_count(stmt) > 0);
  const bool ownTransaction = transactions_->beginForStatement(dataChange, executing_ > 0);
  try {
    ++executing_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{executing_};
    stepAll(db_, stmt, sink);
    if (routineDepth_ == 0 && dataChange) changedRows_ += sqlite3_changes64(db_);
    if (ownTransaction) transactions_->commit();
  } catch (...) {
    tableFields_->forget();
    if (ownTransaction) transactions_->rollback();
    throw;
  }
  if (!keepsFields) tableFields_->forget();
  settle();
}

sqlite3_stmt* Session::prepareStatement(const std::string& sql) {
  for (int round = 0;; ++round) {
    try {
      if (links_) links_->attachNamedIn(sql);
      // After the links are attached: a write into a linked table is normalised for its fields.
      const std::string rewritten =
          normaliseWrites(sql, [this](const std::string& schema, const std::string& table) {
            return tableFields(schema, table);
          });
      return rights_ ? rights_->prepare(rewritten) : prepareText(db_, rewritten);
    } catch (const Error& e) {
      if (round == FreeTableDiscovery::kMostTablesPerStatement || !freeTables_->makeReadable(e))
        throw;
    }
  }
}

std::optional<std::vector<FieldDef>> Session::tableFields(const std::string& schema,
                                                          const std::string& table) {
  return tableFields_->fields(schema, table);
}

std::int64_t Session::selectIntoTable(const std::string& table, const std::string& sqliteSelect,
                                      const script::Params& params) {
  std::int64_t rows = 0;
  try {
    rows = copyQueryIntoTable(*this, table, sqliteSelect, params);
  } catch (...) {
    tableFields_->forget();  // the copy's savepoint, the new table with it, is rolled back
    throw;
  }
  ++tableCopies_;
  copiedRecords_ += rows;
  return rows;
}

void Session::beginTransaction() { transactions_->begin(); }

void Session::commit() { transactions_->commit(); }

void Session::rollback() {
  // What was read from the catalog inside the transaction may be undone with it.
  procedures_.clear();
  triggers_.clear();
  tableFields_->forget();
  transactions_->rollback();
}

bool Session::inTransaction() { return transactions_->active(); }

void Session::createDatabase(const std::string& pathText, const std::string& password,
                             bool encrypt) {
  // A user of a dictionary may not place new dictionary files wherever the process can write.
  if (dictionary_ && !dictionary_->isAdministrator())
    throw Error(code::AccessDenied,
                "only the administrator of dictionary " + path_.string() +
                    " may create dictionaries from a connection to it",
                pathText);
  std::string text = pathText;
  for (char& c : text)
    if (c == '\\') c = '/';
  std::filesystem::path file(text);
  if (file.is_relative()) file = directory() / file;
  store::Dictionary::create(file, password, encrypt);
}

void Session::createTable(const TableDef& def) {
  requireDictionary("CREATE TABLE").createTable(def);
}

void Session::callSystemProcedure(const std::string& name, const std::vector<Value>& args,
                                  script::RowSink*) {
  connection::callSystemProcedure(*this, name, args);
}

// Rights: routines and triggers run with the dictionary's rights (engine/access).
void Session::enterRoutine(const std::string& name, bool isTrigger) {
  if (rights_) rights_->enterRoutine(name, isTrigger);
  ++routineDepth_;
}

void Session::leaveRoutine() {
  if (rights_) rights_->leaveRoutine();
  --routineDepth_;
}

Session& sessionOf(Connection& connection) { return static_cast<Session&>(connection); }

}  // namespace engine::connection
