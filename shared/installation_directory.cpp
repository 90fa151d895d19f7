/*
 * Decides which installation directory a program works with. The sources are tried in a fixed
 * order, and the first one that names a directory settles the matter: if that directory is
 * unusable, the user gets a message and later sources are not tried. The result holds either a
 * directory or the text of the problem. The environment is read only to list the settings files,
 * so a caller that passes its own list does not depend on it.
 */
#include "shared/installation_directory.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

#include "platform/ini.h"

namespace shared {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsSection = "installation";
constexpr const char* kSettingsKey = "directory";

// Unset and empty variables both come back as "". The value is copied because a later getenv call
// may overwrite its buffer.
std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// With the error_code overload a path that cannot be examined counts as no directory instead of
// throwing.
bool isDirectory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

InstallationDirectory problem(std::string text) { return {{}, std::move(text)}; }

}  // namespace

std::optional<std::string> installationRootInPath(const fs::path& programDirectory) {
  std::string dir = programDirectory.string();
  // The added separator guarantees a character behind the name even when the path ends with it.
  // "/opt/BRVN2018/bin" has the name at 5, so end is 5 + 8 + 1 = 14 and the result is
  // "/opt/BRVN2018/".
  if (dir.empty() || dir.back() != '/') dir += '/';
  const std::size_t at = dir.find(kInstallationDirectoryName);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t end = at + std::string(kInstallationDirectoryName).size() + 1;
  return dir.substr(0, std::min(end, dir.size()));
}

std::vector<fs::path> installationSettingsFiles() {
  std::vector<fs::path> files;
  const fs::path relative = fs::path("brvn") / "settings.ini";
  // The XDG rules: an unset or empty variable, or one that is not an absolute path, is
  // replaced by its default.
  fs::path userConfig = environmentValue("XDG_CONFIG_HOME");
  // An empty path is not absolute either, so this one test covers unset, empty and relative
  // values. Without HOME there is no user file in the list.
  if (!userConfig.is_absolute()) {
    const std::string home = environmentValue("HOME");
    userConfig = home.empty() ? fs::path() : fs::path(home) / ".config";
  }
  if (!userConfig.empty()) files.push_back(userConfig / relative);

  std::string systemDirs = environmentValue("XDG_CONFIG_DIRS");
  if (systemDirs.empty()) systemDirs = "/etc/xdg";
  std::istringstream list(systemDirs);
  // Relative and empty entries are dropped one by one: "/etc/xdg::conf" leaves only "/etc/xdg".
  for (std::string dir; std::getline(list, dir, ':');)
    if (fs::path(dir).is_absolute()) files.push_back(fs::path(dir) / relative);
  return files;
}

InstallationDirectory findInstallationDirectory(const fs::path& programPath,
                                                const std::optional<fs::path>& given,
                                                const std::vector<fs::path>& settingsFiles) {
  // An option that was given but is empty is an error too; it does not fall through to the other
  // rules.
  if (given) {
    if (given->empty() || !isDirectory(*given))
      return problem("Inštalačný adresár " + given->string() +
                     " zadaný voľbou --install-dir neexistuje !");
    return {*given, {}};
  }
  // The directory is cut out of the path as text; unlike the other sources it is not checked on
  // disk.
  if (const auto root = installationRootInPath(programPath.parent_path())) return {*root, {}};

  for (const fs::path& file : settingsFiles) {
    std::error_code ec;
    if (!fs::exists(file, ec)) continue;
    const fs::path value = platform::readIniValue(file, kSettingsSection, kSettingsKey);
    // A file without the key is passed over, so the system-wide files can still supply it.
    if (value.empty()) continue;
    const std::string where = " (kľúč directory v sekcii [installation] súboru " +
                              file.string() + ")";
    // A relative value would mean a different directory for each working directory the program is
    // started from.
    if (!value.is_absolute())
      return problem("Inštalačný adresár " + value.string() + where +
                     " nie je zadaný úplnou cestou !");
    if (!isDirectory(value))
      return problem("Inštalačný adresár " + value.string() + where + " neexistuje !");
    return {value, {}};
  }

  // Lists the files that were looked at, one per line, with "\r" as the line break used throughout
  // the message.
  std::string files;
  for (const fs::path& file : settingsFiles) files += "\r  " + file.string();
  return problem(
      std::string("Inštalačný adresár modulu Borvana (") + kInstallationDirectoryName +
      ") nie je známy !\r\rProgram nebol spustený z inštalačného adresára. Zadajte ho voľbou "
      "--install-dir ADRESÁR alebo v súbore nastavení, v sekcii [installation] kľúčom "
      "directory=ADRESÁR; čítajú sa súbory:" +
      files);
}

}  // namespace shared
