// The connection component: connects to a dictionary (ConnectPath names its .add file; the
// user logs in) or to a directory of free tables (ConnectPath names the directory).
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include "engine/connection/connection.h"

class TAdsDataSet;

class TAdsConnection {
 public:
  TAdsConnection() = default;
  ~TAdsConnection();
  TAdsConnection(const TAdsConnection&) = delete;
  TAdsConnection& operator=(const TAdsConnection&) = delete;

  std::string ConnectPath;
  std::string Username = "AdsSys";
  std::string Password;
  bool LoginPrompt = false;  // there is never a prompt; kept so that callers can state it
  std::string AdsServerTypes = "stADS_LOCAL";

  // Connects to ConnectPath: a file is a dictionary (logged in as Username), a directory is a
  // connection for free tables. Throws EADSDatabaseError.
  void Connect();
  // Closes the tables and queries open on this connection, then disconnects.
  void Disconnect();
  bool IsConnected() const { return connection_ != nullptr; }
  void SetConnected(bool on) { on ? Connect() : Disconnect(); }
  bool IsDictionaryConn() const { return connection_ && connection_->isDictionary(); }

  // The dictionary file or the directory this connection is connected to ("" when not).
  std::string GetConnectionPath() const;
  // The directory of the dictionary, or the directory itself, without a trailing "/".
  std::string GetDatabasePath() const;

  // Runs one statement (or script) of the dialect.
  void Execute(const std::string& sql);
  void BeginTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // Releases what the engine caches for this connection (statements not in use).
  void CloseCachedTables();

  // The engine connection; nullptr when not connected.
  engine::Connection* Handle() const { return connection_.get(); }

  // Tables and queries register while they are open, so that Disconnect can close them.
  void attach(TAdsDataSet* d) { dataSets_.insert(d); }
  void detach(TAdsDataSet* d) { dataSets_.erase(d); }

 private:
  engine::Connection& require() const;
  std::unique_ptr<engine::Connection> connection_;
  std::set<TAdsDataSet*> dataSets_;
};

// A table or query that can be closed when its connection goes away.
class TAdsDataSet {
 public:
  virtual ~TAdsDataSet() = default;
  virtual void Close() = 0;
};

// Releases what the engine caches for the connection `handle`.
void AdsCloseCachedTables(engine::Connection* handle);

// Starts hashing `password` ahead for `count` users or dictionaries about to be created with
// it (see engine::Connection::prepareUserPassword).
void AdsPrepareUserPassword(const std::string& password, std::size_t count = 1);
