/*
 * Maps drive letters to directories and finds the drive that holds a given path. The other
 * DriveMap queries build on directoryOf(), which asks the file system anew each time, so a drive
 * that appears or vanishes is noticed without a new map. Paths are resolved before they are
 * compared.
 */
#include "platform/drives.h"

#include <cctype>

#include "platform/executable.h"
#include "platform/mounts.h"
#include "platform/paths.h"

namespace platform {
namespace {

// Follows symbolic links and accepts a path whose last parts do not exist; when that fails, the
// path is only tidied as text.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code ec;
  auto r = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path.lexically_normal() : r;
}

}  // namespace

// A directory for which no mount is found counts as not fixed.
bool isFixedLocalDirectory(const std::filesystem::path& directory) {
  const auto mount = mountHolding(currentMounts(), resolved(directory));
  if (!mount) return false;
  if (isNetworkFileSystemType(mount->fileSystemType)) return false;
  if (mount->fileSystemType == "iso9660" || mount->fileSystemType == "udf") return false;
  return !isRemovableBlockDevice(mount->deviceMajor, mount->deviceMinor);
}

DriveMap::DriveMap() : DriveMap(Settings{}) {}

DriveMap::DriveMap(Settings settings) : settings_(std::move(settings)) {}

std::optional<std::filesystem::path> DriveMap::directoryOf(char letter) const {
  // The cast matters: toupper is undefined for negative char values.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (upper < kFirstLetter || upper > kLastLetter) return std::nullopt;
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(upper)));
  std::error_code ec;
  const auto dir = settings_.root / std::string(1, lower);
  if (std::filesystem::is_directory(dir, ec)) return dir;
  // Reached only when <root>/c is not a directory, so a real C: directory takes precedence over
  // the fallback.
  if (upper == 'C' && std::filesystem::is_directory(settings_.fallbackForC, ec))
    return settings_.fallbackForC;
  return std::nullopt;
}

bool DriveMap::isFixed(char letter) const {
  const auto dir = directoryOf(letter);
  // An empty isFixed function makes every drive not fixed; calling it would throw.
  return dir && settings_.isFixed && settings_.isFixed(*dir);
}

std::vector<char> DriveMap::presentDrives() const {
  std::vector<char> letters;
  for (char c = kFirstLetter; c <= kLastLetter; ++c)
    if (directoryOf(c)) letters.push_back(c);
  return letters;
}

std::optional<char> DriveMap::driveHolding(const std::filesystem::path& path) const {
  const auto target = resolved(path);
  std::optional<char> best;
  size_t bestDepth = 0;
  for (char c : presentDrives()) {
    const auto dir = resolved(*directoryOf(c));
    if (!isSameOrBelow(dir, target)) continue;
    // Depth counts path components. With C: at "/" (1) and X: at /mnt/x (3), /mnt/x/a belongs to
    // X:. On equal depth the earlier letter stays.
    const size_t depth = std::distance(dir.begin(), dir.end());
    if (!best || depth > bestDepth) {
      best = c;
      bestDepth = depth;
    }
  }
  return best;
}

std::optional<char> DriveMap::programDrive() const {
  const auto exe = currentExecutablePath();
  if (exe.empty()) return std::nullopt;
  return driveHolding(exe.parent_path());
}

}  // namespace platform
