/*
 * Turns the kernel's mount table into entries and answers questions about them. currentMounts
 * hands the table's text to parseMountInfo, which cuts each line into fields, and mountHolding
 * picks the entry for a path. That entry's type and device numbers are what
 * isNetworkFileSystemType and isRemovableBlockDevice take. No state is kept between calls, so a
 * list of mounts is a snapshot.
 */
#include "platform/mounts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/paths.h"

namespace platform {
namespace {

// Mount points escape blanks, tabs, newlines and backslashes as \ooo.
std::string unescapeOctal(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal digits after
    // it is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size() &&
        std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    s.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The fields are views into the text behind `line` and hold only while that text is unchanged.
std::vector<std::string_view> splitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t start = line.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    // After the last field find gives npos, which min turns into the end of the line.
    const size_t end = std::min(line.find(' ', start), line.size());
    fields.push_back(line.substr(start, end - start));
    pos = end;
  }
  return fields;
}

// `major` may already be set when this returns false; the caller drops the entry then.
bool parseDevice(std::string_view field, unsigned& major, unsigned& minor) {
  const auto colon = field.find(':');
  if (colon == std::string_view::npos) return false;
  const auto a = std::from_chars(field.data(), field.data() + colon, major);
  const auto b = std::from_chars(field.data() + colon + 1, field.data() + field.size(), minor);
  return a.ec == std::errc() && b.ec == std::errc();
}

// A file that cannot be opened reads as an empty line, so a missing flag counts as not set.
std::string readFirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
  // id parent major:minor root mount-point options [optional fields...] - type source super
  std::vector<MountEntry> mounts;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    const auto fields = splitBlanks(line);
    // The number of optional fields varies, so type and source are found from the dash. In "36 35
    // 8:1 / /mnt rw shared:1 - ext4 /dev/sda1 rw" it is field 7, type 8 and source 9.
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 6 || dash == fields.end() || dash - fields.begin() < 6 ||
        fields.end() - dash < 3)
      continue;
    MountEntry entry;
    if (!parseDevice(fields[2], entry.deviceMajor, entry.deviceMinor)) continue;
    // Unescaped only after the split, or a blank in a mount point would cut it in two.
    entry.mountPoint = unescapeOctal(fields[4]);
    entry.fileSystemType = unescapeOctal(*(dash + 1));
    entry.source = unescapeOctal(*(dash + 2));
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

std::vector<MountEntry> currentMounts() {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return parseMountInfo(text.str());
}

std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& mounts,
                                       const std::filesystem::path& path) {
  std::optional<MountEntry> best;
  size_t bestLength = 0;
  for (const auto& m : mounts) {
    if (!isSameOrBelow(m.mountPoint.lexically_normal(), path.lexically_normal())) continue;
    // Counts path components, not characters: "/" has 1 and "/mnt/c" has 3, so "/mnt/c" wins for
    // "/mnt/c/x".
    const size_t length = std::distance(m.mountPoint.begin(), m.mountPoint.end());
    if (!best || length >= bestLength) {  // ">=": the later of two mounts on one point wins
      best = m;
      bestLength = length;
    }
  }
  return best;
}

bool isNetworkFileSystemType(std::string_view type) {
  // Types are compared whole: "fuse.sshfs" matches, plain "fuse" does not.
  static constexpr std::array<std::string_view, 16> kNetwork = {
      "nfs",       "nfs4",       "cifs",        "smb3",        "smbfs",     "ncpfs",
      "afs",       "ceph",       "glusterfs",   "lustre",      "davfs",     "fuse.sshfs",
      "fuse.davfs2", "fuse.rclone", "fuse.s3fs", "fuse.glusterfs"};
  return std::find(kNetwork.begin(), kNetwork.end(), type) != kNetwork.end();
}

bool isRemovableBlockDevice(unsigned major, unsigned minor,
                            const std::filesystem::path& sysfsRoot) {
  std::error_code ec;
  const auto link = sysfsRoot / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor));
  // The resolved path shows what the link hides: the disk's directory above a partition, and the
  // bus above the disk.
  auto device = std::filesystem::canonical(link, ec);
  if (ec) return false;  // no block device behind it (tmpfs, overlay, ...): not removable
  // A partition carries no flag of its own; its disk does.
  if (std::filesystem::exists(device / "partition", ec)) device = device.parent_path();
  if (readFirstLine(device / "removable") == "1") return true;
  const std::string resolved = device.string();
  // USB disks often claim to be fixed; the bus they hang on tells the truth. sr* are
  // optical drives.
  return resolved.find("/usb") != std::string::npos ||
         device.filename().string().rfind("sr", 0) == 0;
}

}  // namespace platform
