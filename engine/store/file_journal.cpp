#include "engine/store/file_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/base/error.h"
#include "engine/store/file_modes.h"
#include "platform/atomic_file.h"

namespace engine::store {

namespace {

// Writes `content` as the whole of `file`. A file that `exists` keeps its mode; a new one (a
// table's first files, or those its rolled-back deletion puts back) is made empty with the
// dictionary's file mode first (file_modes.h), which the content replacing it keeps. Throws
// when a new file cannot be made; false, and no new file left, when the content cannot be
// written.
bool writeTableFile(const std::filesystem::path& file, std::string_view content, bool exists,
                    platform::FileFlush flush = platform::FileFlush::Now) {
  if (exists) return platform::replaceFileContent(file, content, flush);
  createEmptyFile(file);
  if (platform::replaceFileContent(file, content, flush)) return true;
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return false;
}

}  // namespace

std::string readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw Error(code::FileCannotBeOpened, "file " + file.string() + " cannot be opened",
                file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FileJournal::remember(const std::filesystem::path& file) {
  std::error_code ec;
  bool existed = std::filesystem::exists(file, ec);
  entries_.push_back({file, existed, existed ? readWholeFile(file) : std::string()});
}

void FileJournal::write(const std::filesystem::path& file, std::string_view content,
                        bool inTransaction) {
  remember(file);
  // A file that already says it is left as it is: rewriting it costs a sync and a rename (a
  // reindex stamps every table with the stamp it mostly has already).
  if (entries_.back().existed && entries_.back().content == content) {
    entries_.pop_back();
    return;
  }
  bool written = false;
  try {
    written = writeTableFile(file, content, entries_.back().existed,
                             inTransaction ? platform::FileFlush::Later : platform::FileFlush::Now);
  } catch (const Error&) {
    entries_.pop_back();
    throw;
  }
  if (!written) {
    entries_.pop_back();
    throw Error(code::FileCannotBeOpened, "file " + file.string() + " cannot be written",
                file.string());
  }
  if (inTransaction && std::find(unflushed_.begin(), unflushed_.end(), file) == unflushed_.end())
    unflushed_.push_back(file);
}

void FileJournal::commit() {
  for (const std::filesystem::path& file : unflushed_) {
    std::error_code ec;
    // A file the transaction removed again has nothing left to flush.
    if (!std::filesystem::exists(file, ec)) continue;
    if (!platform::flushFile(file))
      throw Error(code::FileCannotBeOpened,
                  "file " + file.string() + " cannot be written to disk: " +
                      std::strerror(errno),
                  file.string());
  }
  unflushed_.clear();
  entries_.clear();
}

void FileJournal::remove(const std::filesystem::path& file) {
  remember(file);
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (ec) {
    entries_.pop_back();
    throw Error(code::FileCannotBeOpened,
                "file " + file.string() + " cannot be removed: " + ec.message(), file.string());
  }
}

void FileJournal::rollbackTo(std::size_t mark) {
  // What is restored is flushed as it is written; a file written since the mark and flushed
  // at commit anyway costs one flush more at most.
  while (entries_.size() > mark) {
    Entry& e = entries_.back();
    std::error_code ec;
    // Restoring is best effort: a file that cannot be restored is no worse than before.
    if (e.existed) {
      try {
        writeTableFile(e.file, e.content, std::filesystem::exists(e.file, ec));
      } catch (const Error&) {
      }
    } else {
      std::filesystem::remove(e.file, ec);
    }
    entries_.pop_back();
  }
}

}  // namespace engine::store
