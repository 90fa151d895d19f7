/*
 * Holds one engine connection and the set of data sets open on it. Connect chooses between a
 * directory and a dictionary; the calls that run SQL or control a transaction then reach the
 * connection through require, which throws when there is none. The path getters and InTransaction
 * answer with an empty string or false instead.
 */
#include "engine/components/ads_connection.h"

#include <filesystem>
#include <vector>

#include "engine/base/error.h"
#include "engine/components/guarded.h"

TAdsConnection::~TAdsConnection() { Disconnect(); }

void TAdsConnection::Connect() {
  // While connected this does nothing, so a changed ConnectPath takes effect after a Disconnect.
  if (connection_) return;
  std::string path = ConnectPath;
  // Both slash styles are accepted and trailing ones dropped, but a lone "/" stays, as it names
  // the root.
  for (char& c : path)
    if (c == '\\') c = '/';
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty())
    throw EADSDatabaseError(engine::code::NotConnected, "the connection has no connect path");
  std::error_code ec;
  engine::components::guarded([&] {
    // With an error code is_directory does not throw: a path that does not exist counts as no
    // directory and goes to toDictionary.
    if (std::filesystem::is_directory(path, ec))
      connection_ = engine::Connection::toDirectory(path);
    else
      connection_ = engine::Connection::toDictionary(path, Username, Password);
  });
}

void TAdsConnection::Disconnect() {
  // Walks a copy, because a data set that detaches while closing would erase its entry from the
  // set being iterated. The connection is released last, so it still exists while they close.
  std::vector<TAdsDataSet*> open(dataSets_.begin(), dataSets_.end());
  for (TAdsDataSet* d : open) d->Close();
  dataSets_.clear();
  connection_.reset();
}

engine::Connection& TAdsConnection::require() const {
  if (!connection_)
    throw EADSDatabaseError(engine::code::NotConnected,
                            "the connection to " + ConnectPath + " is not connected");
  return *connection_;
}

std::string TAdsConnection::GetConnectionPath() const {
  return connection_ ? connection_->path().string() : std::string();
}

std::string TAdsConnection::GetDatabasePath() const {
  return connection_ ? connection_->directory().string() : std::string();
}

void TAdsConnection::Execute(const std::string& sql) {
  engine::components::guarded([&] { require().runScript(sql, {}, nullptr); });
}

void TAdsConnection::BeginTransaction() {
  engine::components::guarded([&] { require().beginTransaction(); });
}

void TAdsConnection::Commit() {
  engine::components::guarded([&] { require().commit(); });
}

void TAdsConnection::Rollback() {
  engine::components::guarded([&] { require().rollback(); });
}

bool TAdsConnection::InTransaction() const {
  return connection_ && connection_->inTransaction();
}

void TAdsConnection::CloseCachedTables() { AdsCloseCachedTables(connection_.get()); }

void AdsCloseCachedTables(engine::Connection* handle) {
  if (handle) handle->closeCachedStatements();
}

void AdsPrepareUserPassword(const std::string& password, std::size_t count) {
  engine::Connection::prepareUserPassword(password, count);
}
