#include "engine/dbf/dbt_file.h"

#include <algorithm>

#include "engine/base/error.h"

namespace engine::dbf {
namespace {
constexpr char kMemoEnd = 0x1A;
}

DbtFile::DbtFile(const std::filesystem::path& path, bool writable)
    : file_(path, writable ? RandomFile::Access::ReadWrite : RandomFile::Access::Read) {
  unsigned char head[4];  // the next free block; append() decides for itself
  if (file_.readAt(0, head, 4) != 4)
    throw Error(code::DosMemoDamaged, "memo file " + path.string() + " has no header",
                path.string());
}

void DbtFile::create(const std::filesystem::path& path) {
  RandomFile file(path, RandomFile::Access::CreateNew);
  std::string header(kBlockSize, '\0');
  header[0] = 1;
  file.writeAt(0, header);
  file.flush();
}

std::string DbtFile::read(std::uint32_t block, std::uint32_t recno) {
  const std::uint64_t start = std::uint64_t{block} * kBlockSize;
  auto fail = [&](const std::string& what) {
    throw Error(code::DosMemoDamaged,
                "memo file " + path().string() + " is damaged at record " +
                    std::to_string(recno) + ": " + what,
                path().string());
  };
  if (block == 0 || start >= file_.size())
    fail("memo block " + std::to_string(block) + " lies outside the file of " +
         std::to_string(file_.size()) + " bytes");
  std::string text;
  char chunk[kBlockSize];
  for (std::uint64_t at = start;;) {
    const std::size_t got = file_.readAt(at, chunk, sizeof chunk);
    if (got == 0) fail("the memo at block " + std::to_string(block) + " has no end mark");
    const std::string_view part(chunk, got);
    const std::size_t end = part.find(kMemoEnd);
    if (end != std::string_view::npos) {
      text.append(part.substr(0, end));
      return text;
    }
    text.append(part);
    at += got;
  }
}

std::uint32_t DbtFile::append(std::string_view text) {
  // A new memo goes to the block after the file's last byte, not to the header's next free
  // block: a damaged pointer (0, a block of another memo) would put it over the header or
  // over another record's text. In a sound file the two are the same block, and the header
  // is set right below.
  const std::uint64_t blocks = (file_.size() + kBlockSize - 1) / kBlockSize;
  const auto block = static_cast<std::uint32_t>(std::max<std::uint64_t>(blocks, 1));
  std::string bytes(text);
  bytes.append(2, kMemoEnd);
  file_.writeAt(std::uint64_t{block} * kBlockSize, bytes);
  const auto nextFree =
      block + static_cast<std::uint32_t>((bytes.size() + kBlockSize - 1) / kBlockSize);
  unsigned char head[4];
  for (int i = 0; i < 4; ++i) head[i] = static_cast<unsigned char>(nextFree >> (8 * i));
  file_.writeAt(0, head, 4);
  return block;
}

}  // namespace engine::dbf
