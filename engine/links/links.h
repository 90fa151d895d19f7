// Links to other dictionaries: sp_CreateLink records them in the catalog, and a connection
// attaches a linked dictionary under its alias the first time one of its statements names
// "alias.", so that "LinkIco.cis_obd" is plain SQL. A linked dictionary stays attached while
// the connection lives; SQLite attaches at most 10.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/access/authorizer.h"
#include "engine/base/value.h"
#include "engine/store/dictionary.h"
#include "platform/filelock.h"

namespace engine::links {

// sp_CreateLink(alias, path, global, authenticate as active user, static path, user,
// password). The administrator only; the target must exist, be a dictionary, and accept
// the user and password.
void createLink(store::Dictionary& dictionary, const std::vector<Value>& args);

class LinkAttacher {
 public:
  LinkAttacher(store::Dictionary& dictionary, access::Authorizer& authorizer);
  ~LinkAttacher();
  LinkAttacher(const LinkAttacher&) = delete;
  LinkAttacher& operator=(const LinkAttacher&) = delete;

  // Attaches every link that `sql` names and that is not attached yet.
  void attachNamedIn(const std::string& sql);
  // Reads the links again (after sp_CreateLink).
  void reload();

 private:
  struct Link {
    std::string alias;
    std::string path;
    std::string user;
    std::string verifier;
  };
  void attach(const Link& link);

  store::Dictionary& dictionary_;
  access::Authorizer& authorizer_;
  std::vector<Link> links_;
  std::map<std::string, platform::FileLock> attached_;  // by alias, lower case
};

}  // namespace engine::links
