#include "engine/store/dictionary.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>

#include "engine/collation.h"
#include "engine/error.h"
#include "engine/store/catalog.h"
#include "engine/store/catalog_properties.h"
#include "engine/store/catalog_tables.h"
#include "engine/store/catalog_users.h"
#include "engine/store/dictionary_table.h"
#include "engine/store/duplicate_keys.h"
#include "engine/store/field_values.h"
#include "engine/store/index_check.h"
#include "engine/store/index_stamps.h"
#include "engine/store/passwords.h"
#include "engine/store/sqlite.h"
#include "engine/store/sql_functions.h"
#include "engine/store/table_ddl.h"
#include "engine/store/table_files.h"
#include "engine/text.h"

namespace engine::store {

namespace {

// How long a user stays locked after too many failed logins. A lock that lasted until an
// administrator lifts it would lock out the administrator for good.
constexpr std::int64_t kLockoutSeconds = 15 * 60;

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string stripBrackets(const std::string& text) {
  std::string t(trimBlanks(text));
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
  return std::string(trimBlanks(t));
}

bool parseBool(const std::string& value, bool& out) {
  std::string v = toLowerAscii(trimBlanks(value));
  if (v == "true" || v == "1") return out = true, true;
  if (v == "false" || v == "0") return out = false, true;
  return false;
}

bool parseInt(const std::string& value, int& out) {
  std::string v(trimBlanks(value));
  if (v.empty()) return false;
  try {
    std::size_t used = 0;
    out = std::stoi(v, &used);
    return used == v.size();
  } catch (const std::exception&) {
    return false;
  }
}

Error invalidProperty(const std::string& what) { return Error(code::InvalidProperty, what); }

std::string savepointName() {
  static std::atomic<int> counter{0};
  return "_dd_sp" + std::to_string(++counter);
}

// Set before SQLite initialises: the engine never asks for SQLite's memory statistics, and
// keeping them takes a process-wide lock around every allocation.
[[maybe_unused]] const int kSqliteConfigured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

int commitHook(void* arg) {
  static_cast<Dictionary*>(arg)->journal().commit();
  return 0;
}

void rollbackHook(void* arg) { static_cast<Dictionary*>(arg)->journal().rollback(); }

}  // namespace

void prepareConnection(sqlite3* db) {
  registerCollations(db);
  registerEngineFunctions(db);
}

sqlite3* openStore(const std::filesystem::path& file, bool create) {
  sqlite3* db = nullptr;
  // A connection belongs to one thread at a time, so SQLite's per-call locking of it is
  // pure cost (a lock and unlock around every step, bind and value call).
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw Error(code::FileCannotBeOpened,
                "dictionary " + file.string() + " cannot be opened: " + message, file.string());
  }
  try {
    sqlite3_extended_result_codes(db, 1);
    waitWhileBusy(db);
    // A rollback journal, not WAL: a commit that spans attached dictionaries is atomic only
    // with a rollback journal.
    exec(db, "PRAGMA journal_mode = DELETE");
    prepareConnection(db);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  return db;
}

void Dictionary::create(const std::filesystem::path& file, const std::string& adminPassword,
                        bool encrypt) {
  if (encrypt)
    throw Error(code::Unsupported, "encrypted dictionaries are not supported", file.string());
  if (adminPassword.empty())
    throw Error(code::InvalidArgument, "the administrator password must not be empty",
                file.string());
  std::error_code ec;
  if (std::filesystem::exists(file, ec))
    throw Error(code::DictionaryExists, "dictionary " + file.string() + " already exists",
                file.string());
  if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec)
    throw Error(code::FileCannotBeOpened,
                "directory " + file.parent_path().string() + " cannot be created: " + ec.message(),
                file.string());
  std::string hash = hashPassword(adminPassword);
  sqlite3* db = openStore(file, true);
  try {
    exec(db, "BEGIN");
    createCatalog(db);
    insertUser(db, UserRecord{kAdministrator, hash, "", true});
    exec(db, "COMMIT");
  } catch (...) {
    sqlite3_close(db);
    std::filesystem::remove(file, ec);  // ours alone: it did not exist before
    throw;
  }
  sqlite3_close(db);
}

Dictionary::Dictionary(sqlite3* db, std::filesystem::path file, platform::FileLock lock)
    : db_(db), file_(std::move(file)), lock_(std::move(lock)), turn_(lock_.fd(), file_) {
  sqlite3_commit_hook(db_, commitHook, this);
  sqlite3_rollback_hook(db_, rollbackHook, this);
}

Dictionary::~Dictionary() {
  // Closing with an open transaction rolls it back without calling the rollback hook.
  if (inTransaction()) journal_.rollback();
  sqlite3_close_v2(db_);
}

std::unique_ptr<Dictionary> Dictionary::open(const std::filesystem::path& file,
                                             const std::string& user,
                                             const std::string& password) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw Error(code::FileCannotBeOpened, "dictionary " + file.string() + " does not exist",
                file.string());
  auto lock = platform::FileLock::tryAcquire(file, platform::LockMode::Shared, ec);
  if (!lock) {
    if (ec == std::errc::resource_unavailable_try_again)
      throw Error(code::TableInUse,
                  "dictionary " + file.string() + " is open exclusively by another program",
                  file.string());
    throw Error(code::FileCannotBeOpened,
                "dictionary " + file.string() + " cannot be opened: " + ec.message(),
                file.string());
  }
  sqlite3* db = openStore(file, false);
  std::unique_ptr<Dictionary> d(new Dictionary(db, std::filesystem::absolute(file),
                                               std::move(*lock)));
  bool ok = false;
  try {
    ok = hasCatalog(db);
  } catch (const Error&) {
    ok = false;  // "file is not a database"
  }
  if (!ok)
    throw Error(code::NotADictionary, file.string() + " is not a dictionary", file.string());
  d->login(user, password);
  return d;
}

void Dictionary::login(const std::string& user, const std::string& password) {
  const Error refused(code::LoginFailed, "login to " + file_.string() +
                                             " refused: wrong user name or password");
  std::optional<UserRecord> record = findUser(db_, user);
  if (!record) throw refused;
  const std::string& name = record->name;
  const std::string& hash = record->passwordHash;
  const bool admin = record->isAdmin;
  std::int64_t failed = record->failedLogins;
  const std::int64_t lockedUntil = record->lockedUntil;

  // Until the right password is given a known user is answered as an unknown name is, locked
  // or not: the answers must not tell anyone which user names exist.
  std::int64_t now = nowSeconds();
  const bool locked = lockedUntil > now;
  if (!verifyPassword(hash, password)) {
    if (locked) throw refused;
    int maxFailed = 0;
    parseInt(property("Max_Failed_Attempts"), maxFailed);
    ++failed;
    bool lock = maxFailed > 0 && failed >= maxFailed;
    recordLoginFailures(db_, name, lock ? 0 : failed, lock ? now + kLockoutSeconds : 0);
    throw refused;
  }
  if (locked)
    throw Error(code::UserLocked, "user " + name + " is locked after too many failed logins; "
                                  "try again later");
  bool disabled = false;
  parseBool(property("Logins_Disabled"), disabled);
  if (disabled && !admin) {
    std::string why = property("Logins_Disabled_Msg");
    throw Error(code::LoginsDisabled,
                "logins to " + file_.string() + " are disabled" + (why.empty() ? "" : ": " + why));
  }
  if (failed != 0 || lockedUntil != 0) recordLoginFailures(db_, name, 0, 0);
  user_ = name;
  isAdmin_ = admin;
}

void Dictionary::atomically(const char* what, const std::function<void()>& change) {
  (void)what;
  std::size_t mark = journal_.mark();
  std::string sp = savepointName();
  exec(db_, "SAVEPOINT " + sp);
  try {
    change();
    exec(db_, "RELEASE " + sp);
  } catch (...) {
    journal_.rollbackTo(mark);
    // Undo the store's part; the savepoint may already be gone if SQLite ended the
    // transaction itself.
    sqlite3_exec(db_, ("ROLLBACK TO " + sp + "; RELEASE " + sp).c_str(), nullptr, nullptr,
                 nullptr);
    throw;
  }
  settleFiles();
}

void Dictionary::settleFiles() {
  if (!inTransaction()) journal_.commit();
}

// --- properties

void Dictionary::modifyDatabase(const std::string& nameText, const std::string& value) {
  if (!isAdmin_)
    throw Error(code::AccessDenied, "only the administrator may change dictionary properties");
  std::string name(trimBlanks(nameText));
  const auto& props = defaultProperties();
  auto it = std::find_if(props.begin(), props.end(),
                         [&](const auto& p) { return equalsIgnoreCase(p.first, name); });
  if (it == props.end()) throw invalidProperty("unknown dictionary property \"" + name + "\"");
  const std::string& canonical = it->first;
  static const std::set<std::string> booleans = {
      "Log_In_Required", "Verify_Access_Rights", "Encrypt_New_Table",    "Enable_Internet",
      "Logins_Disabled", "Encrypt_Indexes",      "Encrypt_Communication", "Disable_DLL_Caching"};
  static const std::set<std::string> integers = {"Version_Major", "Version_Minor",
                                                 "Internet_Security_Level", "Max_Failed_Attempts"};
  static const std::set<std::string> encryption = {"Encrypt_New_Table", "Encrypt_Indexes",
                                                   "Encrypt_Communication"};
  if (canonical == "ADMIN_PASSWORD") {
    if (value.empty()) throw invalidProperty("the administrator password must not be empty");
    std::string hash = hashPassword(value);
    atomically("admin password", [&] { setAdministratorPasswordHash(db_, hash); });
    return;
  }
  if (booleans.count(canonical)) {
    bool b = false;
    if (!parseBool(value, b))
      throw invalidProperty("property " + canonical + " takes True or False, not \"" + value +
                            "\"");
    if (b && encryption.count(canonical))
      throw Error(code::Unsupported, "property " + canonical + ": encryption is not supported");
  } else if (integers.count(canonical)) {
    int n = 0;
    if (!parseInt(value, n) || n < 0)
      throw invalidProperty("property " + canonical + " takes a whole number, not \"" + value +
                            "\"");
  }
  putProperty(db_, canonical, value);
  settleFiles();
}

std::string Dictionary::property(const std::string& name) {
  if (equalsIgnoreCase(trimBlanks(name), "ADMIN_PASSWORD")) return {};
  return storedProperty(db_, std::string(trimBlanks(name))).value_or(std::string());
}

// --- users

void Dictionary::createUser(const std::string& nameText, const std::string& password,
                            const std::string& description) {
  if (!isAdmin_) throw Error(code::AccessDenied, "only the administrator may create users");
  std::string name(trimBlanks(nameText));
  if (!isValidFieldName(name))
    throw Error(code::InvalidArgument, "\"" + name + "\" is not a valid user name");
  if (password.empty())
    throw Error(code::InvalidArgument, "the password of user " + name + " must not be empty");
  std::string hash = hashPassword(password);
  try {
    insertUser(db_, UserRecord{name, hash, description, false});
  } catch (const Error& e) {
    if (e.code() == code::KeyViolation)
      throw Error(code::ObjectExists, "user " + name + " already exists", name);
    throw;
  }
  settleFiles();
}

// --- tables

std::filesystem::path Dictionary::adtPath(const std::string& table) const {
  return directory() / (table + ".adt");
}

std::filesystem::path Dictionary::adiPath(const std::string& table) const {
  return directory() / (table + ".adi");
}

bool Dictionary::hasTable(const std::string& name) {
  return storedTableName(db_, name).has_value();
}

std::vector<std::string> Dictionary::tableNames() {
  return store::tableNames(db_, true);
}

TableDef Dictionary::tableDef(const std::string& nameText) {
  std::string name(trimBlanks(nameText));
  std::optional<std::string> stored = storedTableName(db_, name);
  if (!stored)
    throw Error(code::TableNotFound,
                "table " + name + " does not exist in dictionary " + file_.string(), name);
  TableDef def;
  def.name = *stored;
  if (auto fields = dictionaryTableFields(db_, "main", def.name)) def.fields = std::move(*fields);
  for (const IndexRecord& i : indexesOf(db_, def.name))
    def.indexes.push_back({i.tag, i.expression, i.options});
  return def;
}

static void checkDefinition(const TableDef& def) {
  if (!isValidTableName(def.name))
    throw Error(code::InvalidArgument,
                "\"" + def.name + "\" is not a valid table name (letters, digits and _ only)",
                def.name);
  if (def.fields.empty())
    throw Error(code::InvalidArgument, "table " + def.name + " has no fields", def.name);
  std::set<std::string> seen;
  int autoIncs = 0;
  for (const FieldDef& f : def.fields) {
    std::string label = def.name + "." + f.name;
    if (!isValidFieldName(f.name))
      throw Error(code::InvalidArgument, "\"" + f.name + "\" is not a valid field name", label);
    if (!seen.insert(toLowerAscii(f.name)).second)
      throw Error(code::ObjectExists, "field " + label + " is declared twice", label);
    bool isText = f.type == FieldType::Char || f.type == FieldType::CIChar;
    if (isText && f.length <= 0)
      throw Error(code::InvalidArgument, "field " + label + " needs a length", label);
    if (f.type == FieldType::Numeric &&
        (f.length <= 0 || f.decimals < 0 || (f.decimals > 0 && f.decimals >= f.length - 1)))
      throw Error(code::InvalidArgument,
                  "field " + label + ": Numeric(" + std::to_string(f.length) + ", " +
                      std::to_string(f.decimals) + ") is not a valid width and scale",
                  label);
    if (f.type == FieldType::AutoInc && ++autoIncs > 1)
      throw Error(code::InvalidArgument, "table " + def.name + " has more than one AutoInc field",
                  label);
  }
}

void Dictionary::createTable(const TableDef& def) {
  if (!isAdmin_) throw Error(code::AccessDenied, "only the administrator may create tables");
  checkDefinition(def);
  if (hasTable(def.name))
    throw Error(code::ObjectExists, "table " + def.name + " already exists", def.name);
  atomically("create table", [&] {
    exec(db_, createTableSql(def));
    insertTable(db_, def);
    for (const FieldDef& fd : def.fields)
      if (!fd.canBeNull)
        for (const std::string& sql : notNullTriggersSql(def.name, fd.name)) exec(db_, sql);
    TableDef bare = def;
    bare.indexes.clear();
    journal_.write(adtPath(def.name), adtContent(bare));
    journal_.write(adiPath(def.name), adiContent(def.name, {}, currentCollationStamp()));
    for (const IndexDef& i : def.indexes)
      createIndex(def.name, def.name + ".adi", i.tag, i.expression, "", i.options, 512, "");
  });
}

void Dictionary::deleteTable(const std::string& nameText) {
  if (!isAdmin_) throw Error(code::AccessDenied, "only the administrator may delete tables");
  TableDef def = tableDef(nameText);
  std::error_code ec;
  if (platform::isFileLockedByOther(adtPath(def.name)))
    throw Error(code::TableInUse, "table " + def.name + " is open and cannot be deleted",
                def.name);
  atomically("delete table", [&] {
    for (const TableRemovalStep& step : removalSteps_) step(db_, def.name);
    exec(db_, "DROP TABLE " + quoteName(def.name));
    forgetTable(db_, def.name);
    journal_.remove(adtPath(def.name));
    journal_.remove(adiPath(def.name));
  });
}

void Dictionary::addTableRemovalStep(TableRemovalStep step) {
  removalSteps_.push_back(std::move(step));
}

void Dictionary::writeAdi(const std::string& table, const CollationStamp& stamp) {
  TableDef def = tableDef(table);
  journal_.write(adiPath(def.name), adiContent(def.name, def.indexes, stamp));
}

void Dictionary::createIndex(const std::string& tableText, const std::string& indexFile,
                             const std::string& tagText, const std::string& expression,
                             const std::string& condition, int options, int pageSize,
                             const std::string& collation) {
  if (!isAdmin_) throw Error(code::AccessDenied, "only the administrator may create indexes");
  TableDef def = tableDef(tableText);
  std::string file(trimBlanks(indexFile));
  if (!file.empty() && !equalsIgnoreCase(file, def.name + ".adi"))
    throw Error(code::InvalidArgument,
                "indexes of table " + def.name + " live in " + def.name + ".adi, not in " + file,
                def.name);
  std::string tag = toUpperAscii(stripBrackets(tagText));
  if (!isValidFieldName(tag))
    throw Error(code::InvalidArgument, "\"" + tagText + "\" is not a valid index tag", def.name);
  for (const IndexDef& i : def.indexes)
    if (equalsIgnoreCase(i.tag, tag))
      throw Error(code::ObjectExists, "table " + def.name + " already has index " + tag,
                  def.name);
  if (!trimBlanks(condition).empty())
    throw Error(code::Unsupported, "index " + tag + ": conditional indexes are not supported",
                def.name);
  if (!trimBlanks(collation).empty())
    throw Error(code::Unsupported,
                "index " + tag + ": indexes use the fields' collation; \"" + collation +
                    "\" cannot be chosen",
                def.name);
  std::vector<std::string> keys;
  TableDef probe = def;
  for (const std::string& key : splitKeyExpression(expression)) {
    auto it = std::find_if(def.fields.begin(), def.fields.end(),
                           [&](const FieldDef& f) { return equalsIgnoreCase(f.name, key); });
    if (it == def.fields.end())
      throw Error(code::ObjectNotFound,
                  "index " + tag + ": table " + def.name + " has no field \"" + key + "\"",
                  def.name);
    keys.push_back(it->name);
  }
  IndexDef index{tag, "", options};
  for (std::size_t i = 0; i < keys.size(); ++i) index.expression += (i ? ";" : "") + keys[i];
  atomically("create index", [&] {
    try {
      exec(db_, createIndexSql(def.name, index, keys));
    } catch (const Error& e) {
      if (e.code() == code::KeyViolation)
        throw Error(code::KeyViolation,
                    "unique index " + tag + " of table " + def.name +
                        " cannot be built: some records have equal keys",
                    def.name);
      throw;
    }
    insertIndex(db_, IndexRecord{def.name, tag, index.expression, options, pageSize});
    writeAdi(def.name);
  });
}

void Dictionary::modifyTableProperty(const std::string& tableText, const std::string& nameText,
                                     const std::string& value, const std::string& validation,
                                     const std::string& failTable) {
  if (!isAdmin_)
    throw Error(code::AccessDenied, "only the administrator may change table properties");
  TableDef def = tableDef(tableText);
  std::string name(trimBlanks(nameText));
  static const std::vector<std::string> known = {
      "Table_Auto_Create",      "Table_Primary_Key",     "Table_Default_Index",
      "Table_Permission_Level", "Table_Memo_Block_Size", "Triggers_Disabled"};
  auto it = std::find_if(known.begin(), known.end(),
                         [&](const std::string& k) { return equalsIgnoreCase(k, name); });
  if (it == known.end())
    throw invalidProperty("table " + def.name + ": unknown or unsupported property \"" + name +
                          "\"");
  const std::string& canonical = *it;
  std::string stored(trimBlanks(value));
  if (canonical == "Table_Auto_Create" || canonical == "Triggers_Disabled") {
    bool b = false;
    if (!parseBool(stored, b))
      throw invalidProperty("table " + def.name + ": " + canonical + " takes True or False");
  } else if (canonical == "Table_Primary_Key" || canonical == "Table_Default_Index") {
    stored = toUpperAscii(stripBrackets(stored));
    if (!stored.empty()) {
      auto idx = std::find_if(def.indexes.begin(), def.indexes.end(),
                              [&](const IndexDef& i) { return equalsIgnoreCase(i.tag, stored); });
      if (idx == def.indexes.end())
        throw invalidProperty("table " + def.name + ": " + canonical + " names index " + stored +
                              ", which the table does not have");
      if (canonical == "Table_Primary_Key" && !idx->unique())
        throw invalidProperty("table " + def.name + ": primary key " + stored +
                              " must be a unique index");
    }
  } else {
    int n = 0;
    int lo = canonical == "Table_Permission_Level" ? 1 : 1;
    int hi = canonical == "Table_Permission_Level" ? 3 : 65535;
    if (!parseInt(stored, n) || n < lo || n > hi)
      throw invalidProperty("table " + def.name + ": " + canonical + " takes a number from " +
                            std::to_string(lo) + " to " + std::to_string(hi));
  }
  putTableProperty(db_, PropertyRecord{def.name, "", canonical, stored, validation, failTable});
  settleFiles();
}

std::string Dictionary::tableProperty(const std::string& table, const std::string& name) {
  return store::tableProperty(db_, std::string(trimBlanks(table)), std::string(trimBlanks(name)));
}

void Dictionary::modifyFieldProperty(const std::string& tableText, const std::string& fieldText,
                                     const std::string& nameText, const std::string& value,
                                     const std::string& validation,
                                     const std::string& failTable) {
  if (!isAdmin_)
    throw Error(code::AccessDenied, "only the administrator may change field properties");
  TableDef def = tableDef(tableText);
  std::string fieldName(trimBlanks(fieldText));
  auto field = std::find_if(def.fields.begin(), def.fields.end(),
                            [&](const FieldDef& f) { return equalsIgnoreCase(f.name, fieldName); });
  if (field == def.fields.end())
    throw Error(code::ObjectNotFound, "table " + def.name + " has no field \"" + fieldName + "\"",
                def.name);
  std::string label = def.name + "." + field->name;
  std::string name(trimBlanks(nameText));
  if (!equalsIgnoreCase(name, "Field_Can_Be_Null"))
    throw invalidProperty("field " + label + ": unknown or unsupported property \"" + name + "\"");
  bool canBeNull = true;
  if (!parseBool(value, canBeNull))
    throw invalidProperty("field " + label + ": Field_Can_Be_Null takes True or False");
  atomically("field property", [&] {
    if (!canBeNull) {
      Statement nulls(db_, "SELECT count(*) FROM " + quoteName(def.name) + " WHERE " +
                               quoteName(field->name) + " IS NULL");
      nulls.step();
      if (nulls.columnInt(0) > 0)
        throw Error(code::NullNotAllowed,
                    "field " + label + " cannot be made not null: " +
                        std::to_string(nulls.columnInt(0)) + " records hold null there",
                    label);
      for (const std::string& sql : notNullTriggersSql(def.name, field->name)) exec(db_, sql);
    } else {
      for (const std::string& sql : dropNotNullTriggersSql(def.name, field->name)) exec(db_, sql);
    }
    setFieldCanBeNull(db_, def.name, field->name, canBeNull);
    putFieldProperty(db_, PropertyRecord{def.name, field->name, "Field_Can_Be_Null",
                                         canBeNull ? "True" : "False", validation, failTable});
    field->canBeNull = canBeNull;
    TableDef bare = def;
    bare.indexes.clear();
    journal_.write(adtPath(def.name), adtContent(bare));
  });
}

// --- opening and reindexing

static bool sameFields(const std::vector<FieldDef>& a, const std::vector<FieldDef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!equalsIgnoreCase(a[i].name, b[i].name) || a[i].type != b[i].type ||
        a[i].length != b[i].length || a[i].decimals != b[i].decimals ||
        a[i].canBeNull != b[i].canBeNull)
      return false;
  return true;
}

static bool sameIndexes(const std::vector<IndexDef>& a, const std::vector<IndexDef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!equalsIgnoreCase(a[i].tag, b[i].tag) ||
        !equalsIgnoreCase(a[i].expression, b[i].expression) || a[i].options != b[i].options)
      return false;
  return true;
}

std::unique_ptr<Cursor> Dictionary::openTable(const std::string& name, OpenMode mode,
                                              CollationMismatch onMismatch) {
  TableDef def = tableDef(name);
  std::filesystem::path adt = adtPath(def.name);
  std::filesystem::path adi = adiPath(def.name);
  std::error_code ec;
  for (const auto& file : {adt, adi})
    if (!std::filesystem::is_regular_file(file, ec))
      throw Error(code::FileCannotBeOpened,
                  "table " + def.name + ": file " + file.string() + " is missing", def.name);
  TableDef onDisk = readAdt(adt);
  if (!equalsIgnoreCase(onDisk.name, def.name) || !sameFields(onDisk.fields, def.fields))
    throw Error(code::TableFilesDisagree,
                "table " + def.name + ": " + adt.string() +
                    " does not match the dictionary's definition of the table",
                def.name);
  AdiHeader index = readAdi(adi);
  if (!equalsIgnoreCase(index.table, def.name) || !sameIndexes(index.indexes, def.indexes))
    throw Error(code::TableFilesDisagree,
                "table " + def.name + ": " + adi.string() +
                    " does not match the dictionary's indexes of the table",
                def.name);

  auto lock = platform::FileLock::tryAcquire(
      adt, mode == OpenMode::Exclusive ? platform::LockMode::Exclusive : platform::LockMode::Shared,
      ec);
  if (!lock) {
    if (ec == std::errc::resource_unavailable_try_again)
      throw Error(code::TableInUse,
                  "table " + def.name + " is open by another user or program" +
                      (mode == OpenMode::Exclusive ? " and cannot be opened exclusively" : ""),
                  def.name);
    throw Error(code::FileCannotBeOpened,
                "table " + def.name + ": file " + adt.string() + " cannot be opened: " +
                    ec.message(),
                def.name);
  }

  CollationStamp current = currentCollationStamp();
  if (!def.indexes.empty() && !(index.stamp == current)) {
    if (onMismatch == CollationMismatch::Error)
      throw indexCollationMismatch(def.name, index.stamp, current);
    reindexTable(def.name);
  }
  return std::make_unique<DictionaryTable>(*this, def, mode, std::move(*lock));
}

void Dictionary::reindexTable(const std::string& name) {
  TableDef def = tableDef(name);
  atomically("reindex", [&] {
    for (const IndexDef& i : def.indexes) {
      try {
        exec(db_, "REINDEX " + quoteName(indexSqlName(def.name, i.tag)));
      } catch (const Error& e) {
        if (e.code() != code::KeyViolation) throw;
        // Name the keys that the current collation makes equal.
        throw Error(code::KeyViolation,
                    "table " + def.name + ": unique index " + i.tag +
                        " cannot be rebuilt, these keys are now equal: " +
                        duplicateKeys(db_, def.name, i.expression),
                    def.name);
      }
    }
  });
  // A rebuilt index is trusted, and stamped with the collation in effect, only once it
  // agrees with the records. The check reads the whole table, so it runs after the rebuild
  // is stored: inside the rebuild's transaction its reads would push the rebuilt pages out
  // of the cache into the file one by one. An index that fails keeps a stamp that no open
  // and no statement accepts, until a rebuild passes.
  try {
    checkIndexesAgainstRecords(db_, def);
  } catch (const Error&) {
    CollationStamp unchecked = currentCollationStamp();
    unchecked.version = "unchecked";
    atomically("reindex stamp", [&] { writeAdi(def.name, unchecked); });
    throw;
  }
  atomically("reindex stamp", [&] { writeAdi(def.name, currentCollationStamp()); });
}

void Dictionary::reindexAll() {
  for (const std::string& t : tableNames()) reindexTable(t);
}

// --- transactions

bool Dictionary::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

void Dictionary::beginTransaction() {
  if (inTransaction())
    throw Error(code::TransactionError, "a transaction is already active; they do not nest");
  turn_.beginWrite(db_);
}

void Dictionary::commit() {
  if (!inTransaction()) throw Error(code::TransactionError, "no transaction is active");
  exec(db_, "COMMIT");
}

void Dictionary::rollback() {
  // After some errors SQLite has already rolled the transaction back (and the rollback hook
  // restored the files); a ROLLBACK in a CATCH block must not then hide the first error.
  if (!inTransaction()) return;
  exec(db_, "ROLLBACK");
}

}  // namespace engine::store
