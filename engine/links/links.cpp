/*
 * Creates links to other dictionaries and attaches them once a statement names them. createLink
 * proves the login through a TargetCatalog and stores a verifier instead of the password.
 * LinkAttacher keeps the stored links in memory; attachNamedIn searches a statement for their
 * aliases, and attach locks the target, checks the verifier, attaches the file and gives the
 * authorizer the rights. attachNamedIn therefore has to see a statement before SQLite prepares it,
 * and a newly stored link is recognised only after reload.
 */
#include "engine/links/links.h"

#include <cctype>

#include "engine/access/procedure_args.h"
#include "engine/access/rights.h"
#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/links/link_path.h"
#include "engine/links/link_verifier.h"
#include "engine/store/catalog.h"
#include "engine/store/catalog_links.h"
#include "engine/store/catalog_users.h"
#include "engine/store/login_check.h"
#include "engine/store/sqlite.h"
#include "engine/store/table_ddl.h"
#include "engine/store/writer_turn.h"

namespace engine::links {

namespace {

// SQLite attaches at most this many databases to one connection.
constexpr std::size_t kMaxAttached = 10;

// A look at a target dictionary's catalog, on a connection of its own so that nothing is
// attached before the link's login is proven. It writes only the login record of the link's
// user: proving a password there is a login, counted toward the user's lockout.
class TargetCatalog {
 public:
  // A destructor does not run for an object whose constructor throws, so each failure after the
  // open closes db_ itself.
  explicit TargetCatalog(const std::filesystem::path& file) : file_(file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
      throw Error(code::LinkUnusable, "linked dictionary " + file.string() + " does not exist",
                  file.string());
    // Without the create flag a missing file is not made. SQLite usually hands back a connection
    // even when opening fails; it supplies the message and still has to be closed.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw Error(code::LinkUnusable, "linked dictionary " + file.string() +
                                          " cannot be opened: " + why, file.string());
    }
    store::waitWhileBusy(db_);
    bool ok = false;
    try {
      ok = store::hasCatalog(db_);
    } catch (const Error& e) {
      // A file that is no database is no dictionary; a busy or unreadable one is said to be so.
      if ((sqlite3_errcode(db_) & 0xFF) != SQLITE_NOTADB) {
        sqlite3_close(db_);
        throw Error(code::LinkUnusable,
                    "linked dictionary " + file.string() + " cannot be read: " + e.what(),
                    file.string());
      }
    }
    // Also reached after a swallowed "not a database" error, as ok is then still false.
    if (!ok) {
      sqlite3_close(db_);
      throw Error(code::LinkUnusable, file.string() + " is not a dictionary", file.string());
    }
  }
  ~TargetCatalog() { sqlite3_close(db_); }
  TargetCatalog(const TargetCatalog&) = delete;
  TargetCatalog& operator=(const TargetCatalog&) = delete;

  sqlite3* db() const { return db_; }

  // The stored hash and administrator flag of `user`; refused when there is no such user.
  std::pair<std::string, bool> user(const std::string& name, const std::string& alias) {
    std::optional<store::UserRecord> user = store::findUser(db_, name);
    // An unknown user gets the same error as a changed password, so the message does not tell
    // which of the two was wrong.
    if (!user) throw refused(alias);
    return {user->passwordHash, user->isAdmin};
  }

  // Returns the error instead of throwing it, because createLink passes it to proveLogin as an
  // argument.
  Error refused(const std::string& alias) const {
    return Error(code::LinkLoginFailed,
                 "link " + alias + ": the dictionary " + file_.string() +
                     " refuses the link's user name or password; create the link again",
                 alias);
  }

 private:
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
};

// True when the alias stands as a whole word, possibly in closing quotes or brackets, directly
// before a dot. For alias crm, "crm.orders" and "[CRM].orders" match, while "mycrm.orders" and
// "crm2.orders" do not.
bool namesAlias(const std::string& sql, const std::string& alias) {
  std::string lower = toLowerAscii(sql);
  std::string a = toLowerAscii(alias);
  for (std::size_t at = lower.find(a); at != std::string::npos; at = lower.find(a, at + 1)) {
    if (at > 0) {
      char before = lower[at - 1];
      // The cast is needed because isalnum is undefined for negative char values, which bytes
      // above 127 can be.
      if (std::isalnum(static_cast<unsigned char>(before)) || before == '_') continue;
    }
    std::size_t after = at + a.size();
    if (after < lower.size() && (lower[after] == '"' || lower[after] == ']')) ++after;
    if (after < lower.size() && lower[after] == '.') return true;
  }
  return false;
}

}  // namespace

void createLink(store::Dictionary& dictionary, const std::vector<Value>& values) {
  access::ProcedureArgs args("sp_CreateLink", values, 7, 7);
  if (!dictionary.isAdministrator())
    throw Error(engine::code::AccessDenied, "only the administrator may create links");
  std::string alias = args.text(0);
  // main and temp are SQLite's own schema names, so no attached database can take them.
  if (!store::isValidFieldName(alias) || equalsIgnoreCase(alias, "main") ||
      equalsIgnoreCase(alias, "temp"))
    throw args.bad(0, "\"" + alias + "\" is not a valid link alias");
  if (args.flag(3))
    throw Error(engine::code::Unsupported,
                "link " + alias + ": links that log in as the active user are not offered; "
                "name the link's user and password",
                alias);
  std::string path = args.text(1);
  std::filesystem::path target = resolveLinkPath(dictionary.directory(), path);
  std::error_code ec;
  // Compares the files themselves, so another spelling or a symbolic link to this dictionary is
  // caught too. On an error it returns false, and a missing target is then reported by
  // TargetCatalog.
  if (std::filesystem::equivalent(target, dictionary.file(), ec))
    throw Error(code::LinkUnusable, "link " + alias + " leads back to this dictionary", alias);
  std::string user = args.text(5);
  TargetCatalog catalog(target);
  const std::string hash =
      store::proveLogin(catalog.db(), user, args.text(6), catalog.refused(alias)).passwordHash;

  try {
    // The path is stored as written and resolved again at each attach, so a relative link still
    // works when both dictionaries move together.
    store::insertLink(dictionary.db(), store::LinkRecord{alias, path, args.flag(2), false,
                                                          args.flag(4), user, makeVerifier(hash)});
  } catch (const Error& e) {
    if (e.code() == engine::code::KeyViolation)
      throw Error(engine::code::ObjectExists, "link " + alias + " already exists", alias);
    throw;
  }
  dictionary.settleFiles();
}

LinkAttacher::LinkAttacher(store::Dictionary& dictionary, access::Authorizer& authorizer)
    : dictionary_(dictionary), authorizer_(authorizer) {
  reload();
}

LinkAttacher::~LinkAttacher() = default;

void LinkAttacher::reload() {
  // Replaces only the list of known links; those in attached_ stay attached.
  links_.clear();
  for (const store::LinkRecord& l : store::links(dictionary_.db()))
    links_.push_back({l.alias, l.path, l.userName, l.verifier});
}

void LinkAttacher::attachNamedIn(const std::string& sql) {
  for (const Link& link : links_) {
    // attached_ is keyed by the lower-cased alias, so a link is attached at most once whatever its
    // spelling in the statement.
    if (attached_.count(toLowerAscii(link.alias)) == 0 && namesAlias(sql, link.alias))
      attach(link);
  }
}

void LinkAttacher::attach(const Link& link) {
  if (attached_.size() >= kMaxAttached)
    throw Error(code::TooManyLinks,
                "link " + link.alias + ": " + std::to_string(kMaxAttached) +
                    " linked dictionaries are already in use on this connection",
                link.alias);
  std::filesystem::path target = resolveLinkPath(dictionary_.directory(), link.path);
  std::error_code ec;
  // Taken before the target is read and moved into attached_ at the end, so the lock covers the
  // whole check and lasts as long as the entry.
  auto lock = platform::FileLock::tryAcquire(target, platform::LockMode::Shared, ec);
  if (!lock) {
    std::string why = ec == std::errc::resource_unavailable_try_again
                          ? " is open exclusively by another program"
                          : " cannot be opened: " + ec.message();
    throw Error(code::LinkUnusable, "link " + link.alias + ": dictionary " + target.string() + why,
                link.alias);
  }
  access::Rights forUser, forDictionary;
  {
    TargetCatalog catalog(target);
    auto [hash, isAdmin] = catalog.user(link.user, link.alias);
    // Checked against the hash the target holds now, before anything is attached.
    if (!verifierMatches(link.verifier, hash)) throw catalog.refused(link.alias);
    // Through an administrator's link a user reaches no more than the target grants the
    // user's own name and PUBLIC; routines and the administrator reach all of it.
    forDictionary = isAdmin ? access::Rights::all()
                            : access::Rights::load(catalog.db(), "main", link.user);
    // With an ordinary link both sets are equal: what the target grants the link's user. With an
    // administrator's link, the current user's own name is looked up among the target's grants
    // instead.
    forUser = isAdmin ? access::Rights::load(catalog.db(), "main", dictionary_.user())
                      : forDictionary;
  }
  {
    access::Authorizer::Attaching ours(authorizer_);
    // ATTACH takes the file as an expression, so the path can be bound; the alias is an identifier
    // and has to be quoted into the text.
    store::Statement s(dictionary_.db(), "ATTACH ? AS " + quoteName(link.alias));
    s.bind(1, target.string());
    s.run();
  }
  authorizer_.setLinkRights(link.alias, std::move(forUser), std::move(forDictionary));
  // Recorded last, so after a failure further up the link does not count as attached and the next
  // statement naming it tries again.
  attached_.emplace(toLowerAscii(link.alias), std::move(*lock));
}

}  // namespace engine::links
