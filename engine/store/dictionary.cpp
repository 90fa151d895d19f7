// Creating and opening a dictionary, and the session's bookkeeping of its table files: a
// change runs in a savepoint, and the files it wrote follow the store's commit or rollback.
#include "engine/store/dictionary.h"

#include <atomic>

#include "engine/base/error.h"
#include "engine/store/catalog.h"
#include "engine/store/catalog_users.h"
#include "engine/store/file_modes.h"
#include "engine/store/passwords.h"
#include "engine/store/sqlite.h"

namespace engine::store {

namespace {

std::string savepointName() {
  static std::atomic<int> counter{0};
  return "_dd_sp" + std::to_string(++counter);
}

int commitHook(void* arg) { return static_cast<Dictionary*>(arg)->flushFilesForCommit() ? 0 : 1; }

void rollbackHook(void* arg) { static_cast<Dictionary*>(arg)->journal().rollback(); }

}  // namespace

void Dictionary::create(const std::filesystem::path& file, const std::string& adminPassword,
                        bool encrypt) {
  if (encrypt)
    throw Error(code::Unsupported, "encrypted dictionaries are not supported", file.string());
  if (adminPassword.empty())
    throw Error(code::UnusableArgument, "the administrator password must not be empty",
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
  // The file is claimed (created exclusively, its owner's alone) before the slow hashing: of
  // two creations of one file only one gets it, and the other never opens, fills or removes a
  // file it did not make.
  createEmptyFile(file);
  std::string hash;
  sqlite3* db = nullptr;
  try {
    hash = hashPassword(adminPassword);
    db = openStore(file, true);
    exec(db, "BEGIN");
    createCatalog(db);
    insertUser(db, UserRecord{kAdministrator, hash, "", true});
    exec(db, "COMMIT");
  } catch (...) {
    if (db) sqlite3_close(db);
    std::filesystem::remove(file, ec);  // ours alone: claimed above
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

void Dictionary::atomically(const char* what, const std::function<void()>& change) {
  (void)what;
  writeInTurn([&] {
    std::size_t mark = journal_.mark();
    std::string sp = savepointName();
    exec(db_, "SAVEPOINT " + sp);
    try {
      change();
      runCommit("RELEASE " + sp);
    } catch (...) {
      journal_.rollbackTo(mark);
      // Undo the store's part; the savepoint may already be gone if SQLite ended the
      // transaction itself.
      sqlite3_exec(db_, ("ROLLBACK TO " + sp + "; RELEASE " + sp).c_str(), nullptr, nullptr,
                   nullptr);
      throw;
    }
  });
  settleFiles();
}

bool Dictionary::flushFilesForCommit() noexcept {
  try {
    journal_.commit();
    return true;
  } catch (const Error& e) {
    refusedCommit_ = e;
  } catch (const std::exception& e) {
    refusedCommit_ = Error(code::FileCannotBeOpened, e.what());
  }
  return false;
}

void Dictionary::runCommit(const std::string& sql) {
  refusedCommit_.reset();
  try {
    exec(db_, sql);
  } catch (const Error&) {
    if (!refusedCommit_) throw;
    const Error refusal = *refusedCommit_;
    refusedCommit_.reset();
    throw refusal;
  }
}

void Dictionary::settleFiles() {
  if (!inTransaction()) journal_.commit();
}

}  // namespace engine::store
