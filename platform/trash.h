// The trash of the desktop (the freedesktop.org trash layout), where a deleted file or
// directory can be restored from by any Linux file manager.
//
// An item goes to the home trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash) when it
// lies on the same file system; otherwise to the trash at the top of its own file system
// ($topdir/.Trash/$uid when an administrator prepared $topdir/.Trash with the sticky bit,
// else $topdir/.Trash-$uid); when neither can be used it is copied into the home trash and
// then removed. The item itself lands in files/<name>, and info/<name>.trashinfo records its
// original path (percent-encoded; relative to $topdir in a top-directory trash) and the time
// of deletion. <name> is made unique ("name", "name.2.ext", "name.3.ext", ...).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

struct TrashEntry {
  std::filesystem::path trashDirectory;  // holds files/ and info/
  std::string name;                      // the item's name in files/
  std::filesystem::path originalPath;    // absolute
  std::string deletionDate;              // "YYYY-MM-DDThh:mm:ss", local time

  std::filesystem::path trashedPath() const { return trashDirectory / "files" / name; }
  std::filesystem::path infoPath() const {
    return trashDirectory / "info" / (name + ".trashinfo");
  }
};

// $XDG_DATA_HOME/Trash when that variable holds an absolute path, else $HOME/.local/share/Trash.
std::filesystem::path homeTrashDirectory();

class Trash {
 public:
  struct Settings {
    std::filesystem::path homeTrash = homeTrashDirectory();
    bool useTopDirectoryTrash = true;  // false: items of other file systems are copied home
  };

  Trash();
  explicit Trash(Settings settings);

  // Moves a file, directory or symbolic link (not what it points to) to the trash. On
  // failure nothing has changed and `ec` tells why.
  std::optional<TrashEntry> moveToTrash(const std::filesystem::path& item, std::error_code& ec);

  // Moves an entry back to its original path, creating missing parent directories, and
  // removes its info file. Fails (changing nothing) when something already lies there.
  bool restore(const TrashEntry& entry, std::error_code& ec);

  // The entry an info file describes, or nullopt when it is no valid .trashinfo.
  static std::optional<TrashEntry> readEntry(const std::filesystem::path& infoFile);

 private:
  Settings settings_;
};

// Path text as the .trashinfo "Path=" key holds it: bytes other than letters, digits, "/",
// "-", "_", ".", "~" are written as %XX.
std::string percentEncodePath(const std::string& path);
std::string percentDecode(const std::string& text);

}  // namespace platform
