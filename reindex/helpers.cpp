/*
 * Finds what there is to reindex and reads or writes the small facts around it: version texts, the
 * data path from an ini file, organization and year directories. The functions keep no state and
 * report failure through empty strings, return values or error texts; the directory scan also
 * shows messages itself.
 */
#include "reindex/helpers.h"

#include <stdexcept>
#include <system_error>

#include "platform/ini.h"
#include "platform/sysinfo.h"
#include "platform/ui/dialogs.h"
#include "platform/version_block.h"

namespace reindex {

namespace fs = std::filesystem;

// Returns 0 when both texts were found, 1 when at least one is missing and left empty, 2 without a
// version block and 3 without a file. Code 2 empties both strings, while code 3 leaves them as the
// caller passed them.
int fVerInfo(const fs::path& executable, std::string& description, std::string& version) {
  const platform::VersionStrings strings = platform::readVersionStrings(
      executable, platform::kSlovakVersionTable, {"FileDescription", "FileVersion"});
  switch (strings.result) {
    case platform::VersionStringsResult::FileMissing: return 3;
    case platform::VersionStringsResult::NoVersionBlock:
      description.clear();
      version.clear();
      return 2;
    default:
      description = strings.values.at(0);
      version = strings.values.at(1);
      return static_cast<int>(strings.result);
  }
}

std::string fInstallDir(const fs::path& installDir) {
  std::error_code ec;
  if (installDir.empty() || !fs::is_directory(installDir, ec)) return {};
  return installDir.string();
}

std::string fPathDat(const fs::path& installDir) {
  if (installDir.empty()) return {};
  const fs::path ini = installDir / "brvn.ini";
  std::error_code ec;
  if (!fs::exists(ini, ec)) return {};
  std::string value = platform::readIniValue(ini, "OPTIONS", "PathDat");
  // One trailing separator is dropped, so "D:/DATA/" and "D:/DATA" give the same path.
  if (!value.empty() && (value.back() == '/' || value.back() == '\\')) value.pop_back();
  return value;
}

// The bounds are compared as text, where the first differing character decides; this matches
// numeric order for names of eight digits.
bool isOrganizationDirectory(std::string_view name) {
  return name.size() == 8 && name[0] != '.' && name >= "00000000" && name <= "99999999";
}

// Accepts the prefix in either letter case: "rok-2024" passes, while "ROK-2008" falls below the
// first year.
bool isYearDirectory(std::string_view name) {
  if (name.size() != 8 || name[0] == '.') return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "ROK-"[i]) return false;
  const std::string_view year = name.substr(4);
  return year >= "2009" && year <= "2050";
}

std::string fIcoNaz(const std::string& dataDir, const std::string& ico) {
  const fs::path ini = fs::path(dataDir) / ico / "bvico.ini";
  std::error_code ec;
  if (!fs::exists(ini, ec)) return {};
  return platform::readIniValue(ini, "LICENCIE", "Naz");
}

// Fills icoList with "<directory> <name>" and rokList with "<directory> <year directory>", in the
// order the file system gives them. An organization is listed before its years are read, so it
// stays listed when that reading fails; the failure is shown and the scan goes on. Only an error
// in the outer listing returns false, and the lists then keep what was found up to that point.
bool fDirIcoRok(const std::string& dataDir, std::vector<std::string>& icoList,
                std::vector<std::string>& rokList) {
  icoList.clear();
  rokList.clear();
  std::string dir = dataDir;
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  if (ec) return true;  // an unreadable or missing directory holds nothing to reindex
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (!it->is_directory(typeError) || !isOrganizationDirectory(name)) continue;
    icoList.push_back(name + " " + fIcoNaz(dir, name));
    std::error_code orgError;
    fs::directory_iterator years(it->path(), orgError);
    for (; !orgError && years != end; years.increment(orgError)) {
      const std::string year = years->path().filename().string();
      std::error_code yearTypeError;
      if (years->is_directory(yearTypeError) && isYearDirectory(year))
        rokList.push_back(name + " " + year);
    }
    if (orgError)
      platform::ui::showMessage(platform::ui::MessageKind::Error,
                                "POZOR ! Chyba pri načítaní podadresárov adresára " + dir +
                                    name + " !");
  }
  if (ec) {
    // Takes off the slash added above, for the message only.
    dir.pop_back();
    platform::ui::showMessage(platform::ui::MessageKind::Error,
                              "POZOR ! Chyba pri načítaní podadresárov adresára " + dir + " !");
    return false;
  }
  return true;
}

bool fDbExist(const std::string& path, std::string& errorText) {
  errorText.clear();
  std::error_code ec;
  if (fs::exists(path, ec)) return true;
  errorText = "Databáza " + trimmed(path) + " neexistuje !";
  return false;
}

bool fIndXP(const std::string& dataDir, std::string& error) {
  const int major = platform::kernelMajorVersion();
  // Major version 5 writes "1" and 6 writes "0"; a result of zero or less writes an empty value.
  const std::string value = major <= 0 ? "" : major <= 5 ? "1" : "0";
  const fs::path file = fs::path(dataDir) / "brvn-ver.inf";
  if (platform::writeIniValue(file, "OPTIONS", "IndXP", value)) return true;
  error = "Súbor " + file.string() + " sa nepodarilo zapísať !";
  return false;
}

std::string trimmed(std::string_view text) {
  const char* blanks = " \t\r\n";
  const auto first = text.find_first_not_of(blanks);
  // Text made of blanks alone ends here, so the search from the back is sure to find a character.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace reindex
