/*
 * Moves files, directories and links into a trash directory, puts them back, and reads the info
 * files that describe them. moveToTrash resolves the item's path, picks a trash, reserves a name
 * by creating the info file, and then moves the item; when the move fails it takes the info file
 * away again. The TrashEntry it returns is what restore works from, and readEntry rebuilds such an
 * entry from an info file on disk. No list of entries is kept in memory: the directories are the
 * record, and exclusive file creation there, not a lock, settles who gets a name.
 */
#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/ini.h"
#include "platform/mounts.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

// `a` is examined with lstat, so a link counts by where it lies itself, while `b` is followed to
// the directory really used. A failed call also gives false, which the caller treats as "another
// file system".
bool sameFileSystem(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  return ::lstat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// The nearest directory of `path` and its parents that exists.
fs::path existingAncestor(fs::path path) {
  std::error_code ec;
  // With only /home/u present, /home/u/.local/share/Trash is cut back to /home/u, whose device is
  // the one a new trash would be created on. The root and an empty path end the loop.
  while (!path.empty() && !fs::exists(path, ec) && path != path.root_path())
    path = path.parent_path();
  return path;
}

// Creates `dir` with mode 0700 unless it exists; true when it is now a real directory (no
// symbolic link) owned by us, as the trash layout demands of trash directories.
bool ownPrivateDirectory(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The missing parents get default permissions; the trash and its two subdirectories are created
// with 0700. The trash must come first, because mkdir makes a single level. Calling this again on
// a prepared trash is harmless, since EEXIST is accepted.
bool prepareTrash(const fs::path& trash) {
  std::error_code ec;
  if (!fs::exists(trash, ec)) {
    fs::create_directories(trash.parent_path(), ec);
    if (ec) return false;
  }
  return ownPrivateDirectory(trash) && ownPrivateDirectory(trash / "files") &&
         ownPrivateDirectory(trash / "info");
}

// $topdir/.Trash/$uid when the administrator's shared .Trash is a sticky directory and no
// link; else $topdir/.Trash-$uid. Nullopt when neither can be used.
std::optional<fs::path> topDirectoryTrash(const fs::path& topdir) {
  const std::string uid = std::to_string(::getuid());
  struct stat st {};
  const fs::path shared = topdir / ".Trash";
  // The sticky bit keeps users from renaming or deleting each other's directories inside the
  // shared one. lstat makes a symbolic link fail the S_ISDIR test instead of being followed.
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    if (prepareTrash(shared / uid)) return shared / uid;
  }
  const fs::path own = topdir / (".Trash-" + uid);
  if (prepareTrash(own)) return own;
  return std::nullopt;
}

std::string localTimestamp() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  // The text has 19 characters for a four-digit year, plus the terminator.
  char text[32];
  ::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// "name", then "stem.2.ext", "stem.3.ext", ...; directories and dot files get the number
// at the end.
std::string candidateName(const fs::path& original, int attempt) {
  if (attempt == 1) return original.filename().string();
  const std::string stem = original.stem().string();
  const std::string ext = original.extension().string();
  if (stem.empty() || ext.empty()) return original.filename().string() + "." + std::to_string(attempt);
  return stem + "." + std::to_string(attempt) + ext;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from `done`; a call interrupted
  // by a signal is simply repeated.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reserves a unique name by creating its info file exclusively (the trash layout's way of
// making the choice atomic) and writes the entry into it.
std::optional<TrashEntry> reserveEntry(const fs::path& trash, const fs::path& original,
                                       const std::string& pathText, std::error_code& ec) {
  TrashEntry entry{trash, {}, original, localTimestamp()};
  for (int attempt = 1; attempt < 10000; ++attempt) {
    entry.name = candidateName(original, attempt);
    std::error_code ignored;
    // An item may lie in files/ without an info file, and a later rename could replace it, so such
    // a name is skipped too. symlink_status does not follow links, so a dangling link also counts
    // as taken.
    if (fs::exists(fs::symlink_status(entry.trashedPath(), ignored))) continue;
    const int fd = ::open(entry.infoPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Somebody else holds this name, perhaps since a moment ago; the next number is tried. Other
      // errors would recur for each name and end the search.
      if (errno == EEXIST) continue;
      ec = lastError();
      return std::nullopt;
    }
    const std::string info = "[Trash Info]\nPath=" + percentEncodePath(pathText) +
                             "\nDeletionDate=" + entry.deletionDate + "\n";
    const bool ok = writeAll(fd, info);
    ::close(fd);
    if (!ok) {
      ec = lastError();
      ::unlink(entry.infoPath().c_str());
      return std::nullopt;
    }
    return entry;
  }
  ec = std::make_error_code(std::errc::file_exists);
  return std::nullopt;
}

// Moves `from` to `to`; across file systems by copying everything and then removing the
// source. On failure `from` is untouched and no partial copy remains.
bool moveItem(const fs::path& from, const fs::path& to, std::error_code& ec) {
  // rename silently replaces an existing file, so callers must make sure beforehand that `to` is
  // free: reserveEntry and restore both check.
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) {
    ec = lastError();
    return false;
  }
  // copy_symlinks recreates links as links; without it the copy would hold the contents of their
  // targets.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(to, ignored);
    return false;
  }
  fs::remove_all(from, ec);
  return !ec;
}

// If /home/u/d links to /data/docs, the item /home/u/d/a becomes /data/docs/a, even when `a` is a
// link itself. Canonicalising the whole path would send the target of that link to the trash.
fs::path absoluteWithoutFollowingTheItem(const fs::path& item, std::error_code& ec) {
  const fs::path abs = fs::absolute(item, ec);
  if (ec) return {};
  // The parent may run through links; the item itself is what goes to the trash.
  const fs::path parent = fs::weakly_canonical(abs.parent_path(), ec);
  if (ec) return {};
  return parent / abs.filename();
}

}  // namespace

std::filesystem::path homeTrashDirectory() {
  // A relative or empty XDG_DATA_HOME fails the is_absolute test and is ignored.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && fs::path(data).is_absolute())
    return fs::path(data) / "Trash";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".local" / "share" / "Trash";
}

// Settings{} reads the environment here, so later changes of HOME or XDG_DATA_HOME do not affect
// an existing object.
Trash::Trash() : Trash(Settings{}) {}

Trash::Trash(Settings settings) : settings_(std::move(settings)) {}

std::optional<TrashEntry> Trash::moveToTrash(const std::filesystem::path& item,
                                             std::error_code& ec) {
  ec.clear();
  const fs::path original = absoluteWithoutFollowingTheItem(item, ec);
  if (ec) return std::nullopt;
  // The root directory has no name to store. A path with a trailing slash, such as "docs/", has an
  // empty filename as well and is refused here.
  if (original.filename().empty() || original == original.root_path()) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  struct stat st {};
  if (::lstat(original.c_str(), &st) != 0) {
    ec = lastError();
    return std::nullopt;
  }

  fs::path trash = settings_.homeTrash;
  std::string pathText = original.string();
  // The home trash and the absolute path stay in force unless a top-directory trash is found. For
  // a mount point /mnt/usb, the item /mnt/usb/docs/a.txt is recorded as docs/a.txt, which still
  // holds when the volume is mounted elsewhere.
  if (!sameFileSystem(original, existingAncestor(settings_.homeTrash)) &&
      settings_.useTopDirectoryTrash) {
    const auto mount = mountHolding(currentMounts(), original.parent_path());
    const auto top = mount ? topDirectoryTrash(mount->mountPoint) : std::nullopt;
    if (top) {
      trash = *top;
      pathText = original.lexically_relative(mount->mountPoint).string();
    }
  }
  if (!prepareTrash(trash)) {
    ec = lastError();
    if (!ec) ec = std::make_error_code(std::errc::permission_denied);
    return std::nullopt;
  }
  // The info file comes before the move: it claims the name, so no other program that follows the
  // layout picks the same one meanwhile.
  auto entry = reserveEntry(trash, original, pathText, ec);
  if (!entry) return std::nullopt;
  if (!moveItem(original, entry->trashedPath(), ec)) {
    ::unlink(entry->infoPath().c_str());
    return std::nullopt;
  }
  return entry;
}

bool Trash::restore(const TrashEntry& entry, std::error_code& ec) {
  ec.clear();
  std::error_code ignored;
  // A dangling link at the original path counts as an occupant too, because rename would overwrite
  // it.
  if (fs::exists(fs::symlink_status(entry.originalPath, ignored))) {
    ec = std::make_error_code(std::errc::file_exists);
    return false;
  }
  fs::create_directories(entry.originalPath.parent_path(), ec);
  if (ec) return false;
  if (!moveItem(entry.trashedPath(), entry.originalPath, ec)) return false;
  // The info file goes last, so a failed move leaves the entry listed. If this removal fails the
  // result is false although the item is already back.
  fs::remove(entry.infoPath(), ec);
  return !ec;
}

std::optional<TrashEntry> Trash::readEntry(const std::filesystem::path& infoFile) {
  if (infoFile.extension() != ".trashinfo") return std::nullopt;
  std::ifstream in(infoFile);
  std::string line;
  if (!std::getline(in, line) || line != "[Trash Info]") return std::nullopt;
  const std::string path = readIniValue(infoFile, "Trash Info", "Path");
  if (path.empty()) return std::nullopt;
  TrashEntry entry;
  entry.trashDirectory = infoFile.parent_path().parent_path();
  // stem() drops just ".trashinfo": "a.2.txt.trashinfo" gives "a.2.txt", the name in files/.
  entry.name = infoFile.stem().string();
  entry.deletionDate = readIniValue(infoFile, "Trash Info", "DeletionDate");
  // Normalising first exposes hidden climbs: "a/../../b" becomes "../b" and is refused below,
  // while "a/../b" becomes "b" and is accepted.
  const fs::path original = fs::path(percentDecode(path)).lexically_normal();
  if (!original.is_absolute() && !original.empty() && *original.begin() == "..")
    return std::nullopt;  // a relative path must stay inside its file system
  // In a top-directory trash the path is relative to the top directory: the parent of
  // .Trash-$uid, or the parent of .Trash for .Trash/$uid.
  fs::path top = entry.trashDirectory.parent_path();
  // For /mnt/usb/.Trash/1000 the parent is /mnt/usb/.Trash, so one more step up is needed; for
  // /mnt/usb/.Trash-1000 it is /mnt/usb already.
  if (top.filename() == ".Trash") top = top.parent_path();
  entry.originalPath = original.is_absolute() ? original : top / original;
  return entry;
}

std::string percentEncodePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, not characters: a space becomes %20 and a UTF-8 "á" becomes %C3%A1. The
  // unsigned type keeps bytes from 0x80 up valid for isalnum and for the table index.
  for (unsigned char c : path) {
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string percentDecode(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it stays as it is, so "100%" survives. "%41" gives 4 * 16
    // + 1 = 65, "A". Decoded text is not scanned again: "%2541" yields "%41".
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
        hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace platform
