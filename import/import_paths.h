// The installation's paths and the search for DOS export directories, as the program
// establishes them at start-up:
//
//   PathRoot  the installation directory (shared/installation_directory.h), with "/"
//   PathDat   key PathDat of section OPTIONS of PathRoot/brvn.ini (written as PathRoot/DATA/
//             when empty), used as the file holds it
//   PathWin   PathDat + "BRVN-D10/", the Windows data directory of every dictionary
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.h"

namespace brvimp {

// The lock that lets one import run per installation, from any login of the machine: a file
// of this name + ".lock" in PathDat (beside the data, where every login finds the same one).
inline constexpr const char* kDataLockName = "brvimp10-import";

inline constexpr const char* kSettingsFileName = "brvn.ini";
inline constexpr const char* kWindowsDataDirName = "BRVN-D10/";
// Below a drive's directory: where the DOS module's export lies.
inline constexpr const char* kExportSubdirectory = "VSQ/UX13E/UX13W1/EXPORT/";

struct ImportPaths {
  std::string PathRoot;  // ends with "/"
  std::string PathDat;   // as the settings file holds it
  std::string PathWin;   // PathDat + "BRVN-D10/"
};

// A directory as an absolute, normal path ending with "/": PathRoot of an installation
// directory found elsewhere, a DOS export directory given on the command line.
std::string withSeparator(const std::filesystem::path& dir);

// fIniRead / fIniWrite on PathRoot + "brvn.ini".
std::string fIniRead(const std::string& pathRoot, const std::string& Sec, const std::string& Ide);
bool fIniWrite(const std::string& pathRoot, const std::string& Sec, const std::string& Ide,
               const std::string& Hod);

// FormShow's steps for PathDat. On success the paths; otherwise the error message to show
// ("Doporučenú cestu ... zapísať !" with "!!!" when the value reads back empty), after which
// the program ends.
struct PathsResult {
  std::optional<ImportPaths> paths;
  std::string errorMessage;
};
// How the settings are read and written: fIniRead and fIniWrite, unless a caller has to see
// what a settings file that misbehaves leads to.
struct SettingsAccess {
  std::function<std::string(const std::string& pathRoot, const std::string& Sec,
                            const std::string& Ide)>
      read = fIniRead;
  std::function<bool(const std::string& pathRoot, const std::string& Sec, const std::string& Ide,
                     const std::string& Hod)>
      write = fIniWrite;
};
PathsResult establishPaths(const std::string& pathRoot, const SettingsAccess& settings = {});

// DirImportExportRead's search: for each fixed drive C to Z in order, the drive's directory
// + "VSQ/UX13E/UX13W1/EXPORT/" when that directory exists (its components found without
// regard to case, as a copy from DOS names them).
std::vector<std::string> findExportDirectories(const platform::DriveMap& drives);

// The messages of the start-up checks.
std::string noExportDirectoryMessage();                     // warning
std::string dataDirectoryMissingMessage(const std::string& pathDat);  // warning

}  // namespace brvimp
