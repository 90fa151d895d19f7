// The .dbt memo file of a dBASE III table: 512-byte blocks, block 0 a header whose first four
// bytes give the next free block. A memo starts at its block and runs to the first 0x1A;
// the rest of the header (some writers put a block size and their name there) is ignored.
// New memos go after the file's last block whatever the header's pointer says, so a damaged
// pointer can never make a memo overwrite the header or another memo; the pointer is
// rewritten with each new memo.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/dbf/random_file.h"

namespace engine::dbf {

class DbtFile {
 public:
  static constexpr int kBlockSize = 512;

  DbtFile(const std::filesystem::path& path, bool writable);
  static void create(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return file_.path(); }

  // The memo text (raw bytes in the table's code page) starting at `block`. `recno` only
  // names the record in the error for a pointer outside the file or a memo without an end.
  std::string read(std::uint32_t block, std::uint32_t recno);
  // Stores a new memo after the last one and returns its first block.
  std::uint32_t append(std::string_view text);
  void flush() { file_.flush(); }

 private:
  RandomFile file_;
};

}  // namespace engine::dbf
