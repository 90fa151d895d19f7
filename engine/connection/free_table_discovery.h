// DOS tables a statement names without their having been registered: "k118kaev.dbf", a path,
// or (on a directory connection) a table created since connecting. Preparing the statement
// fails on the first such name; the discovery makes that table readable, and the caller
// prepares again.
#pragma once

#include <sqlite3.h>

#include <filesystem>

#include "engine/base/error.h"

namespace engine::connection {

class FreeTableDiscovery {
 public:
  // Each round makes one more table readable; a statement naming more is refused with the
  // error of the first table left.
  static constexpr int kMostTablesPerStatement = 16;

  // `byBaseName`: a bare name may stand for a .dbf of `directory` (a directory connection).
  FreeTableDiscovery(sqlite3* db, std::filesystem::path directory, bool byBaseName)
      : db_(db), directory_(std::move(directory)), byBaseName_(byBaseName) {}

  // When `failure` is SQLite's "no such table" for a name that stands for a DOS table file,
  // registers that table and returns true; false for any other failure.
  bool makeReadable(const Error& failure);

 private:
  sqlite3* db_;
  std::filesystem::path directory_;
  bool byBaseName_;
};

}  // namespace engine::connection
