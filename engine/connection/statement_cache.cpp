#include "engine/connection/statement_cache.h"

namespace engine {

StatementCache::~StatementCache() { finalizeAll(); }

void StatementCache::finalizeAll() {
  for (Entry& e : byUse_) sqlite3_finalize(e.second);
  byUse_.clear();
  byKey_.clear();
}

sqlite3_stmt* StatementCache::find(const std::string& key) {
  auto it = byKey_.find(key);
  if (it == byKey_.end()) return nullptr;
  byUse_.splice(byUse_.begin(), byUse_, it->second);
  return it->second->second;
}

void StatementCache::add(const std::string& key, sqlite3_stmt* stmt) {
  byUse_.emplace_front(key, stmt);
  byKey_.emplace(key, byUse_.begin());
  evictOverCapacity();
}

void StatementCache::clear() {
  for (auto it = byUse_.begin(); it != byUse_.end();) {
    if (sqlite3_stmt_busy(it->second)) {
      ++it;
      continue;
    }
    sqlite3_finalize(it->second);
    byKey_.erase(it->first);
    it = byUse_.erase(it);
  }
}

void StatementCache::evictOverCapacity() {
  // A statement still running (its caller steps it further up the stack) stays, and so does
  // the one just added: the cache is over its bound only while that many run at once.
  for (auto it = byUse_.end(); byKey_.size() > capacity_;) {
    --it;
    if (it == byUse_.begin()) break;
    if (sqlite3_stmt_busy(it->second)) continue;
    sqlite3_finalize(it->second);
    byKey_.erase(it->first);
    it = byUse_.erase(it);
  }
}

}  // namespace engine
