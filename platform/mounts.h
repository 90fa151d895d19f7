// The mounted file systems, as the kernel lists them in /proc/self/mountinfo.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct MountEntry {
  std::filesystem::path mountPoint;
  std::string fileSystemType;  // "ext4", "nfs4", "fuse.sshfs", ...
  std::string source;          // "/dev/sda1", "server:/export", ...
  unsigned deviceMajor = 0;
  unsigned deviceMinor = 0;
};

// Parses the text of a mountinfo file; malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The mounts of this process, or an empty list when they cannot be read.
std::vector<MountEntry> currentMounts();

// The mount that holds `path` (which should be absolute and free of symbolic links): the one
// with the longest mount point that is `path` or one of its parents; later mounts over the
// same point hide earlier ones.
std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& mounts,
                                       const std::filesystem::path& path);

// True for file systems whose data lies on another machine.
bool isNetworkFileSystemType(std::string_view type);

// True when the block device lies on removable media (a flag the kernel keeps per disk, or a
// disk attached by USB, or an optical drive), read from `sysfsRoot`/dev/block/<major:minor>.
bool isRemovableBlockDevice(unsigned major, unsigned minor,
                            const std::filesystem::path& sysfsRoot = "/sys");

}  // namespace platform
