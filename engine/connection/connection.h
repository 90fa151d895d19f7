// A connection of the engine, as the components and programs see it: either logged in to a
// dictionary, or bound to a directory of free tables (no dictionary: CREATE DATABASE and
// free-table SQL only).
//
// This header is the engine's public face: it names neither SQLite nor the store, so that what
// includes it (engine/components, batchmove/, the programs) builds against the engine's
// vocabulary alone. The connection itself (engine/connection/session.h) implements it on the
// store and the script runner; the engine's own tools and tests reach it through sessionOf().
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/cursor.h"
#include "engine/base/row_sink.h"
#include "engine/base/schema.h"
#include "engine/base/value.h"

namespace engine {

class Connection {
 public:
  // Logs in to the dictionary `file`.
  static std::unique_ptr<Connection> toDictionary(const std::filesystem::path& file,
                                                  const std::string& user,
                                                  const std::string& password);
  // A connection to the directory `dir` (which must exist).
  static std::unique_ptr<Connection> toDirectory(const std::filesystem::path& dir);

  // Parses a script of the dialect without running it; throws engine::Error for a syntax error.
  static void checkScript(const std::string& text);
  // Makes sure `count` hashes of `password` are being made on helper threads, for users or
  // dictionaries about to be created with it, so that creating them waits less (the hash is
  // slow on purpose). Hashes already under way count.
  static void prepareUserPassword(const std::string& password, std::size_t count = 1);

  virtual ~Connection() = default;

  virtual bool isDictionary() const = 0;
  // The dictionary file, or the directory.
  virtual const std::filesystem::path& path() const = 0;
  // The directory that holds the dictionary, or the directory itself.
  virtual std::filesystem::path directory() const = 0;

  // Runs a script of the dialect with named parameters (names without ":"); the rows of its
  // queries go to `sink` when it is given.
  virtual void runScript(const std::string& text,
                         const std::vector<std::pair<std::string, Value>>& params,
                         RowSink* sink) = 0;
  // The last script ended with RETURN at its own level (see runScript).
  virtual bool scriptReturned() const = 0;

  virtual void beginTransaction() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual bool inTransaction() = 0;

  // Messages for the DOS tables of a directory connection that could not be read; empty for
  // a dictionary connection.
  virtual const std::vector<std::string>& freeTableWarnings() const = 0;

  // Opens a table of the dictionary for a table component, with the user's rights checked
  // as SQL checks them.
  virtual std::unique_ptr<Cursor> openTable(const std::string& name, OpenMode mode,
                                            CollationMismatch onMismatch) = 0;
  // Creates, or deletes with its files and everything that refers to it, a dictionary table.
  virtual void createTable(const TableDef& def) = 0;
  virtual void deleteTable(const std::string& name) = 0;
  // A property of a dictionary table ("Table_Default_Index", ...); "" when it is not set.
  virtual std::string tableProperty(const std::string& table, const std::string& name) = 0;

  // Frees cached statements that are not running.
  virtual void closeCachedStatements() = 0;
  // Statements kept for reuse, never more than a fixed number that are not running.
  virtual std::size_t cachedStatements() const = 0;

  // Rows changed so far by the INSERT, UPDATE and DELETE statements of the user's scripts
  // themselves: not rows that triggers, routines or definitions wrote.
  virtual std::int64_t changedRows() const = 0;
  // SELECT ... INTO table statements run so far, and the rows they copied.
  virtual std::int64_t tableCopies() const = 0;
  virtual std::int64_t copiedRecords() const = 0;
};

}  // namespace engine
