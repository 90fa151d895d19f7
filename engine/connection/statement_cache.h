// Prepared statements of a connection kept for reuse, by key, at most a fixed number of them:
// when one more is added the least recently used statement that is not running is finalized.
// A connection that runs thousands of distinct statements (generated SQL, one per record)
// would otherwise hold every one of them until it closes.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace engine {

class StatementCache {
 public:
  static constexpr std::size_t kDefaultCapacity = 256;

  explicit StatementCache(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The statement kept under `key`, now the most recently used; null when there is none.
  sqlite3_stmt* find(const std::string& key);
  // Keeps `stmt` under `key`, which holds none; the cache finalizes it when it leaves.
  void add(const std::string& key, sqlite3_stmt* stmt);
  // Finalizes every statement that is not running.
  void clear();
  // Finalizes every statement (the connection is closing).
  void finalizeAll();

  std::size_t size() const { return byKey_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  using Entry = std::pair<std::string, sqlite3_stmt*>;
  void evictOverCapacity();

  std::size_t capacity_;
  std::list<Entry> byUse_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
};

}  // namespace engine
