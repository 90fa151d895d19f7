// The version block of an executable: text keys (FileVersion, FileDescription, ...) in
// string tables named by language and code page ("041B04E2" = Slovak, code page 1250).
//
// Two kinds of executable carry one: Windows programs (PE/COFF, 32 or 64 bit) in their
// version resource, and this project's own Linux programs in the ELF section ".brvver" that
// cmake/BrvVersion.cmake embeds at build time, a list of NUL-terminated UTF-8 texts:
// the tag "BRVVER1", then table/key/value triples, then an empty text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

inline constexpr std::string_view kSlovakVersionTable = "041B04E2";
inline constexpr std::string_view kElfVersionSection = ".brvver";

enum class VersionBlockStatus {
  Loaded,
  FileMissing,     // no such file (or a directory)
  NoVersionBlock,  // unreadable, not an executable, or an executable without a block
};

class VersionBlock {
 public:
  struct StringTable {
    std::string id;  // "041B04E2"
    std::vector<std::pair<std::string, std::string>> entries;
  };

  // Reads the block of `executable` into `out` (emptied first).
  static VersionBlockStatus load(const std::filesystem::path& executable, VersionBlock& out);

  // The value of `key` in the table `tableId`; both match without regard to letter case.
  std::optional<std::string> value(std::string_view tableId, std::string_view key) const;

  const std::vector<StringTable>& tables() const { return tables_; }

 private:
  friend class VersionBlockParser;
  std::vector<StringTable> tables_;
};

// Result codes of reading several keys at once, as the programs report them.
enum class VersionStringsResult : int {
  AllFound = 0,
  SomeKeyMissing = 1,
  NoVersionBlock = 2,
  FileMissing = 3,
};

struct VersionStrings {
  VersionStringsResult result = VersionStringsResult::FileMissing;
  std::vector<std::string> values;  // one per key asked, "" for each key not found
};

// Reads `keys` from the table `tableId` of `executable`'s version block. Every key is looked
// up even after one is missing.
VersionStrings readVersionStrings(const std::filesystem::path& executable,
                                  std::string_view tableId,
                                  const std::vector<std::string_view>& keys);

}  // namespace platform
