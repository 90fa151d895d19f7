// A free table: a dBASE table opened by directory and file name, with the .ntx indexes that
// belong to it, under a file lock that says whether others may open it too.
//
// Which indexes belong to a table: the .ntx files of its directory whose base name, without
// regard to case, is the table's base name ("k118kaev.ntx") or the table's base name followed
// by one digit ("k118kaev2.ntx"), unless such a name is itself the base name of another table
// of the directory. Other index files can be named explicitly (FreeTableOptions::extraIndexes).
//
// Opening checks every index against the records (ntx_check.h). A shared open with an index
// that must be rebuilt fails with 5174 naming the index file. An exclusive open succeeds, so
// that the table can be reindexed, and only the use of such an index fails with 5174 until
// reindex() has rebuilt it.
//
// Writes keep the indexes by rebuilding them: a write marks them out of date, and they are
// rebuilt in place (new file, then rename) before the next use of an index and on close. A
// process that ends in between leaves an index the next open reports and rebuilds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/schema.h"
#include "engine/dbf/dos_table.h"
#include "engine/dbf/key_collation.h"
#include "engine/dbf/key_expression.h"
#include "engine/dbf/ntx_file.h"
#include "platform/codepage.h"
#include "platform/filelock.h"

namespace engine::dbf {

// The OEM code page of free tables whose header records none (CP852 unless set).
// The lock every reader (shared) or writer (exclusive) of a .dbf holds. Throws 7221 when
// another holder's lock is in the way and 7008 when the file cannot be opened.
platform::FileLock lockTableFile(const std::filesystem::path& path, bool exclusive);

platform::CodePage oemCodePage();
void setOemCodePage(platform::CodePage cp);

struct FreeTableOptions {
  bool exclusive = false;
  platform::CodePage codePage = oemCodePage();
  // Further .ntx files to open with the table (names in its directory, case-insensitive).
  std::vector<std::string> extraIndexes;
};

class FreeTable {
 public:
  struct Index {
    std::filesystem::path path;
    std::string tag;  // the file's base name
    KeyExpression expression;
    KeyCollation collation = KeyCollation::Binary;
    std::unique_ptr<NtxFile> file;     // null while it must be rebuilt or is out of date
    std::optional<std::string> stale;  // why it must be rebuilt (exclusive opens only)
    bool outOfDate = false;            // changed records not yet in the file
  };

  // The .dbf of `fileName` in `directory` (".dbf" added when the name has no extension),
  // found without regard to case. Throws 5004 naming the place when there is none.
  static std::filesystem::path locate(const std::filesystem::path& directory,
                                      const std::string& fileName);
  // The index files that belong to the table at `dbfPath` by the rule above.
  static std::vector<std::filesystem::path> indexFilesOf(const std::filesystem::path& dbfPath);

  FreeTable(const std::filesystem::path& directory, const std::string& fileName,
            const FreeTableOptions& options);
  ~FreeTable();
  FreeTable(const FreeTable&) = delete;
  FreeTable& operator=(const FreeTable&) = delete;

  // Brings out-of-date indexes up to date and releases the files.
  void close();

  DosTable& table() { return *table_; }
  const std::filesystem::path& path() const { return table_->path(); }
  bool exclusive() const { return exclusive_; }
  std::vector<Index>& indexes() { return indexes_; }
  // Index `i` ready for use: rebuilt when out of date; 5174 when it must be rebuilt first.
  NtxFile& indexFile(int i);

  // Records that are not deleted.
  std::int64_t liveRecordCount();

  std::uint32_t append(const std::vector<Value>& values);
  void update(std::uint32_t recno, const std::vector<Value>& values,
              const std::vector<bool>& changed);
  void setDeleted(std::uint32_t recno, bool deleted);
  // Rebuilds every index of the table in the order it was built in (see ntx_check.h).
  // Needs an exclusive open.
  void reindex();

  // Creates an empty table (and memo file) from field declarations; fails when it exists.
  static void create(const std::filesystem::path& directory, const std::string& fileName,
                     const std::vector<FieldDef>& fields, platform::CodePage cp);
  // Deletes the table with its memo file and its index files. 5004 when it is missing,
  // 7221 when another holder has it open.
  static void remove(const std::filesystem::path& directory, const std::string& fileName);

 private:
  void openIndex(const std::filesystem::path& ntx);
  void rebuild(Index& index);
  void markOutOfDate();

  std::optional<platform::FileLock> lock_;
  std::unique_ptr<DosTable> table_;
  std::vector<Index> indexes_;
  bool exclusive_ = false;
  std::optional<std::int64_t> liveCount_;
};

}  // namespace engine::dbf
