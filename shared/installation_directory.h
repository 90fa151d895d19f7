// Where the installation directory BRVN2018/ of the module lies, found the same way by both
// programs in both modes:
//
// 1. `--install-dir DIR` on the command line;
// 2. a program that runs from inside an installation directory: its own directory cut after
//    the first "BRVN2018" and the character that follows it (the separator);
// 3. key `directory` of section `[installation]` of the user's settings file
//    $XDG_CONFIG_HOME/brvn/settings.ini (~/.config/brvn/settings.ini), then of the
//    system-wide one in each directory of $XDG_CONFIG_DIRS (/etc/xdg/brvn/settings.ini).
//
// A program installed in /usr/bin has no installation directory of its own, and one started
// from a build directory must not take that directory for one (it would write its brvn.ini
// there): without 1 or 3 there is none, and the programs say how to give it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace shared {

inline constexpr const char* kInstallationDirectoryName = "BRVN2018";

// Rule 2: the installation directory a program in `programDirectory` lies in, ending with
// "/", or nullopt when the path holds no "BRVN2018" (exact case).
std::optional<std::string> installationRootInPath(const std::filesystem::path& programDirectory);

// The settings files of rule 3 in the order they are read: the user's, then the
// system-wide ones. Read from the environment.
std::vector<std::filesystem::path> installationSettingsFiles();

struct InstallationDirectory {
  std::filesystem::path directory;  // empty when none was found
  std::string problem;              // then: the message to show, naming what to do
};

InstallationDirectory findInstallationDirectory(
    const std::filesystem::path& programPath, const std::optional<std::filesystem::path>& given,
    const std::vector<std::filesystem::path>& settingsFiles = installationSettingsFiles());

}  // namespace shared
