/*
 * Works out where the installation's data lies and which drives hold a DOS export. establishPaths
 * takes PathDat from the settings, or writes a default and reads it back, before deriving PathWin.
 * findExportDirectories walks the fixed drives and descends the export's subdirectory one
 * component at a time, so each part may be spelled in its own case.
 */
#include "import/import_paths.h"

#include "engine/dbf/file_lookup.h"
#include "platform/ini.h"

namespace brvimp {

std::string withSeparator(const std::filesystem::path& dir) {
  // Normalizing works on the text alone and follows no symbolic links: "/srv/./a/../b" becomes
  // "/srv/b/".
  std::string text = std::filesystem::absolute(dir).lexically_normal().string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

std::string fIniRead(const std::string& pathRoot, const std::string& Sec, const std::string& Ide) {
  const std::filesystem::path file = pathRoot + kSettingsFileName;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {};
  return platform::readIniValue(file, Sec, Ide);
}

bool fIniWrite(const std::string& pathRoot, const std::string& Sec, const std::string& Ide,
               const std::string& Hod) {
  return platform::writeIniValue(pathRoot + kSettingsFileName, Sec, Ide, Hod);
}

PathsResult establishPaths(const std::string& pathRoot, const SettingsAccess& settings) {
  PathsResult result;
  std::string pathDat = settings.read(pathRoot, "OPTIONS", "PathDat");
  if (pathDat.empty()) {
    const std::string cannotWrite = "Doporučenú cestu výstupného adresára WIN sa nepodarilo zapísať !";
    if (!settings.write(pathRoot, "OPTIONS", "PathDat", pathRoot + "DATA/")) {
      result.errorMessage = cannotWrite + "\rKoniec programu !";
      return result;
    }
    // The value is read back, not assumed, so a write that claims success but leaves nothing
    // behind is caught; the extra "!!" in the message tells this case from a refused write.
    pathDat = settings.read(pathRoot, "OPTIONS", "PathDat");
    if (pathDat.empty()) {
      result.errorMessage = cannotWrite + "!!\rKoniec programu !";
      return result;
    }
  }
  // Joined as plain text, so PathDat has to end with its separator: "/srv/DATA/" gives
  // "/srv/DATA/BRVN-D10/".
  result.paths = ImportPaths{pathRoot, pathDat, pathDat + kWindowsDataDirName};
  return result;
}

namespace {

// The subdirectory of `directory` named `name` without regard to ASCII case; an exact match
// wins, then the first spelling in name order. (findFileNoCase finds regular files only.)
std::optional<std::filesystem::path> findDirectoryNoCase(const std::filesystem::path& directory,
                                                         const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_directory(directory / name, ec)) return directory / name;
  std::optional<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    // Directory entries come in no fixed order, so the smallest matching name is kept: of "Export"
    // and "export" the first wins, as capitals sort lower. The separate typeError keeps one
    // unreadable entry from ending the loop, which stops on `ec`.
    const std::string entry = it->path().filename().string();
    std::error_code typeError;
    if (engine::dbf::equalsNoCase(entry, name) && it->is_directory(typeError) &&
        (!found || entry < found->filename().string()))
      found = it->path();
  }
  return found;
}

// `relative` below `base`, each component found without regard to case.
std::optional<std::filesystem::path> findBelowNoCase(std::filesystem::path base,
                                                     const std::filesystem::path& relative) {
  for (const auto& part : relative) {
    // The trailing "/" of kExportSubdirectory yields an empty last component, which names no
    // directory to look for.
    if (part.empty()) continue;
    const auto found = findDirectoryNoCase(base, part.string());
    if (!found) return std::nullopt;
    base = *found;
  }
  return base;
}

}  // namespace

std::vector<std::string> findExportDirectories(const platform::DriveMap& drives) {
  std::vector<std::string> found;
  for (char letter = platform::DriveMap::kFirstLetter; letter <= platform::DriveMap::kLastLetter;
       ++letter) {
    if (!drives.isFixed(letter)) continue;
    const auto root = drives.directoryOf(letter);
    if (!root) continue;
    if (const auto dir = findBelowNoCase(*root, kExportSubdirectory)) {
      std::string text = dir->string();
      if (text.back() != '/') text += '/';
      found.push_back(text);
    }
  }
  return found;
}

std::string noExportDirectoryMessage() {
  return "Žiadny adresár na import nenájdený !\r\rPravdepodobne modul DOS-Merkato v2.42 nebol "
         "nainštalovaný !";
}

std::string dataDirectoryMissingMessage(const std::string& pathDat) {
  return "POZOR ! Hlavný adresár databáz modulu Borvana " + pathDat + " nenájdený !";
}

}  // namespace brvimp
