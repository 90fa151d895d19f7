// Drive letters C: to Z: on Linux.
//
// Drive X: is the directory <root>/x (root "/mnt" by default, the convention WSL uses); C:
// falls back to "/" when <root>/c does not exist, so there is always a C: drive. A drive is
// present when its directory exists, and fixed when it also lies on a local, non-removable
// file system. The root, the fallback of C: and the fixed-drive test are settings, so tests
// can build their own drives in a temporary directory.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// True when `directory` lies on a local file system on non-removable media: not a network
// file system, not a removable or USB disk, not an optical disc.
bool isFixedLocalDirectory(const std::filesystem::path& directory);

class DriveMap {
 public:
  struct Settings {
    std::filesystem::path root = "/mnt";
    std::filesystem::path fallbackForC = "/";
    std::function<bool(const std::filesystem::path&)> isFixed = isFixedLocalDirectory;
  };

  static constexpr char kFirstLetter = 'C';
  static constexpr char kLastLetter = 'Z';

  DriveMap();
  explicit DriveMap(Settings settings);

  // The directory of a drive (letter in either case), or nullopt when the letter is outside
  // C..Z or the drive is not present.
  std::optional<std::filesystem::path> directoryOf(char letter) const;

  // Present and fixed.
  bool isFixed(char letter) const;

  // The upper-case letters of the present drives, C to Z in order.
  std::vector<char> presentDrives() const;

  // The drive whose directory holds `path`: of the present drives, the one with the longest
  // directory that is `path` or a parent of it. Nullopt when no drive holds it.
  std::optional<char> driveHolding(const std::filesystem::path& path) const;

  // The drive whose directory holds this program's executable.
  std::optional<char> programDrive() const;

 private:
  Settings settings_;
};

}  // namespace platform
