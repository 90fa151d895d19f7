// The command "&Vymazať údaje ..." of the import window: the Windows data directory PathWin,
// with every dictionary below it, goes to the desktop's trash (from where the user can
// restore it) and the import log is deleted, so that an import can be run again.
//
// The window only calls VymazatUdaje(); every decision and message of the command lies here,
// away from the widgets.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "platform/trash.h"

namespace brvimp {

// Results of fDeleteDir.
enum DeleteDirResult : int {
  kDirDeleted = 0,        // the directory is in the trash
  kDirMissing = 1,        // there is no such directory
  kDirExternalError = 2,  // the trash raised an error; its message has been shown
  kDirNotDeleted = 3,     // the trash refused, or a file below is held open
};

// The file operation that puts one directory into the trash: true when it is there, false
// with `ec` set when it was refused; it may also throw.
using MoveToTrash = std::function<bool(const std::filesystem::path& item, std::error_code& ec)>;

// The desktop's trash as such an operation (the trash must outlive it).
MoveToTrash moveToTrashOf(platform::Trash& trash);

// Moves `directory` (a trailing separator is ignored) to the trash. A directory in which
// some file is held open by a program (the engine locks every file it has open) is not
// moved: it stays whole, and the result is kDirNotDeleted, as when the trash refuses.
int fDeleteDir(const std::string& directory, const MoveToTrash& moveToTrash);

struct DeleteDataTarget {
  std::string PathWin;                  // the Windows data directory, with its separator
  std::filesystem::path logFile;        // "brvimp10.log" in the working directory
  std::function<void()> emptyProtocol;  // empties the protocol list
};

// VymazatUdajeClick: asks, deletes, and says how it went (through the dialog service).
// Returns the result of fDeleteDir, or -1 when nothing was attempted (the directory holds
// nothing, or the user did not answer Yes).
int VymazatUdaje(const DeleteDataTarget& target, const MoveToTrash& moveToTrash);

}  // namespace brvimp
