// The reindex program's installation and file helpers: where the installation and the main
// data directory are, the version block of an executable, the organization and year
// directories beneath the data directory, whether a dictionary file exists, and the marker
// file of a successful run. None of them keeps state between calls.
//
// Paths use "/" (the program runs on Linux); a Windows drive is the directory that
// platform::DriveMap gives it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"

namespace reindex {

inline constexpr std::string_view kProductDirectory = "BRVN2018";
inline constexpr std::string_view kProgramName = "brvidx10";
inline constexpr std::string_view kMainProgram = "brvn.exe";

// Reads "FileDescription" and "FileVersion" of the string table "041B04E2" of `executable`.
// 0 both found, 1 a key missing (its text empty), 2 no version block, 3 no such file (the
// texts are then left as they were).
int fVerInfo(const std::filesystem::path& executable, std::string& description,
             std::string& version);

// `installDir` when that directory exists, else "".
std::string fInstallDir(const std::filesystem::path& installDir);
// Key PathDat of section OPTIONS of <installDir>/brvn.ini without one trailing separator;
// "" when the file or the key is missing.
std::string fPathDat(const std::filesystem::path& installDir);

// The organization and year directory rules (names exactly 8 characters long).
bool isOrganizationDirectory(std::string_view name);
bool isYearDirectory(std::string_view name);

// Fills `icoList` ("<ico> <display name>") and `rokList` ("<ico> ROK-yyyy") from the
// directories beneath `dataDir`, in the order the file system returns them. An organization
// that cannot be read is reported (error dialog) and skipped; a failure of the scan itself is
// reported and gives false, with what was found so far kept.
bool fDirIcoRok(const std::string& dataDir, std::vector<std::string>& icoList,
                std::vector<std::string>& rokList);
// Key Naz of section LICENCIE of <dataDir>/<ico>/bvico.ini, "" when missing.
std::string fIcoNaz(const std::string& dataDir, const std::string& ico);

// True when the dictionary file exists; otherwise `errorText` names it.
bool fDbExist(const std::string& path, std::string& errorText);

// Records in <dataDir>/brvn-ver.inf, section OPTIONS, key IndXP, the generation of the
// running system the indexes were built on: "1" for major version 1 to 5, "0" for 6 and
// above, "" when unknown. False when the file cannot be written; `error` then names it.
bool fIndXP(const std::string& dataDir, std::string& error);

// Without surrounding blanks (spaces, tabs, line ends), as the program trims names.
std::string trimmed(std::string_view text);

}  // namespace reindex
