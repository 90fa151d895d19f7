#include "engine/store/file_journal.h"

#include <fstream>
#include <iterator>

#include "engine/error.h"
#include "engine/store/file_modes.h"
#include "platform/atomic_file.h"

namespace engine::store {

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

void FileJournal::write(const std::filesystem::path& file, std::string_view content) {
  remember(file);
  // A file that already says it is left as it is: rewriting it costs a sync and a rename (a
  // reindex stamps every table with the stamp it mostly has already).
  if (entries_.back().existed && entries_.back().content == content) {
    entries_.pop_back();
    return;
  }
  // A new file is made empty with the dictionary's file mode first: the content replacing it
  // keeps that mode (a table's files are its owner's, as the dictionary file is).
  bool made = false;
  if (!entries_.back().existed) {
    try {
      createEmptyFile(file);
      made = true;
    } catch (const Error&) {
      entries_.pop_back();
      throw;
    }
  }
  if (!platform::replaceFileContent(file, content)) {
    std::error_code ec;
    if (made) std::filesystem::remove(file, ec);
    entries_.pop_back();
    throw Error(code::FileCannotBeOpened, "file " + file.string() + " cannot be written",
                file.string());
  }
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
  while (entries_.size() > mark) {
    Entry& e = entries_.back();
    std::error_code ec;
    // Restoring is best effort: a file that cannot be restored is no worse than before.
    if (e.existed)
      platform::replaceFileContent(e.file, e.content);
    else
      std::filesystem::remove(e.file, ec);
    entries_.pop_back();
  }
}

}  // namespace engine::store
