// Keeps the table files (.adt, .adi) in step with the store's transactions.
//
// Before a file is written or removed, the journal remembers what it held (or that it did not
// exist). Rolling back restores every remembered file in reverse order; committing forgets
// them. Marks let a single operation inside a larger transaction undo only its own changes.
//
// Inside a transaction a written file is not waited for on disk at each write: commit()
// flushes every file the transaction wrote, once, and the store's commit waits for that (a
// file that cannot be flushed refuses the commit). A year's creation rewrites the same table
// files dozens of times in its one transaction.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::store {

class FileJournal {
 public:
  // Writes `content` as the file's whole content (atomically), remembering the old state; a
  // file that holds `content` already is not touched. `inTransaction`: its flush waits for
  // commit().
  void write(const std::filesystem::path& file, std::string_view content,
             bool inTransaction = false);
  // Removes the file, remembering its content.
  void remove(const std::filesystem::path& file);

  std::size_t mark() const { return entries_.size(); }
  // Restores the files changed since `mark`.
  void rollbackTo(std::size_t mark);
  void rollback() {
    rollbackTo(0);
    unflushed_.clear();
  }
  // Flushes the files written since the last commit and forgets what they held. Throws
  // engine::Error (7008), keeping everything, when a file cannot be flushed.
  void commit();
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::filesystem::path file;
    bool existed;
    std::string content;
  };
  void remember(const std::filesystem::path& file);
  std::vector<Entry> entries_;
  std::vector<std::filesystem::path> unflushed_;  // written in a transaction, in order
};

// The whole content of a file; throws engine::Error (7008) when it cannot be read.
std::string readWholeFile(const std::filesystem::path& file);

}  // namespace engine::store
