#include "import/delete_data.h"

#include <exception>
#include <functional>
#include <system_error>

#include "platform/filelock.h"
#include "platform/ui/dialogs.h"
#include "shared/file_ops.h"

namespace brvimp {
namespace {

namespace fs = std::filesystem;
using platform::ui::MessageAnswer;
using platform::ui::MessageButtons;
using platform::ui::MessageKind;
using platform::ui::showMessage;

std::string withoutTrailingSeparator(std::string directory) {
  if (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\'))
    directory.pop_back();
  return directory;
}

// Whether a file below `directory` (not a directory; the walk skips what it may not read)
// satisfies `test`.
bool anyFileBelow(const fs::path& directory,
                  const std::function<bool(const fs::directory_entry&)>& test) {
  std::error_code ec;
  fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied,
                                      ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_directory(typeError) && test(*it)) return true;
  }
  return false;
}

// On Windows the shell refuses to delete a tree while a program holds one of its files
// open. A rename on Linux would not notice, and a running program would lose its database
// under its feet; so the tree is checked first. Every open of the engine holds a lock.
bool someFileHeldOpen(const fs::path& directory) {
  return anyFileBelow(directory, [](const fs::directory_entry& entry) {
    std::error_code typeError;
    return entry.is_regular_file(typeError) && !entry.is_symlink(typeError) &&
           platform::isFileLockedByOther(entry.path());
  });
}

// A dictionary whose creation was cut off (a kill, a full disk) can be a file of no bytes; it
// still refuses the next import, so a tree that holds any file is not empty, whatever its size.
bool holdsAnyFile(const fs::path& directory) {
  return anyFileBelow(directory, [](const fs::directory_entry&) { return true; });
}

}  // namespace

MoveToTrash moveToTrashOf(platform::Trash& trash) {
  return [&trash](const fs::path& item, std::error_code& ec) {
    return trash.moveToTrash(item, ec).has_value();
  };
}

int fDeleteDir(const std::string& directory, const MoveToTrash& moveToTrash) {
  const fs::path dir = withoutTrailingSeparator(directory);
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) return kDirMissing;
  try {
    if (someFileHeldOpen(dir)) return kDirNotDeleted;
    return moveToTrash(dir, ec) ? kDirDeleted : kDirNotDeleted;
  } catch (const std::exception& e) {
    showMessage(MessageKind::Error, e.what());
    return kDirExternalError;
  }
}

int VymazatUdaje(const DeleteDataTarget& target, const MoveToTrash& moveToTrash) {
  const std::string& PathWin = target.PathWin;
  if (shared::fDirSize(PathWin, true) <= 0 && !holdsAnyFile(withoutTrailingSeparator(PathWin))) {
    showMessage(MessageKind::Information,
                "Aktuálny adresár databáz " + PathWin + " je pravdepodobne prázdny !");
    return -1;
  }
  if (showMessage(MessageKind::Warning,
                  "Vymazať aktuálny adresár databáz " + PathWin +
                      " a tým sprístupniť voľbu Import údajov ?\r\rPOZOR ! Vymažú sa údaje !!!",
                  MessageButtons::YesNo) != MessageAnswer::Yes)
    return -1;

  const int result = fDeleteDir(PathWin, moveToTrash);
  switch (result) {
    case kDirDeleted: {
      std::error_code ec;
      // The list keeps its lines when the log stays (or never was): they are its only copy.
      if (fs::remove(target.logFile, ec) && target.emptyProtocol) target.emptyProtocol();
      showMessage(MessageKind::Information,
                  "Vymazanie aktuálneho adresára databáz bolo úspešné !");
      break;
    }
    case kDirMissing:
      showMessage(MessageKind::Error,
                  "POZOR ! Nastala chyba pri mazaní aktuálneho adresára databáz !");
      break;
    case kDirExternalError:
      showMessage(MessageKind::Error,
                  "POZOR ! Nastala externá chyba pri mazaní aktuálneho adresára databáz !");
      break;
    default:
      showMessage(MessageKind::Error,
                  "POZOR ! Nastala chyba pri mazaní aktuálneho adresára databáz ! "
                  "Pravdepodobne údaje sú práve načítané !");
      break;
  }
  return result;
}

}  // namespace brvimp
