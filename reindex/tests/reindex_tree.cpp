/*
 * Builds a template installation with real dictionaries once per test program and gives every
 * ReindexTree a copy of it. The template is made from the top down: the common dictionary, the
 * organizations with their periods, then the years, because creating a year needs the common and
 * the organization's dictionary and at least one period. A ReindexTree also owns the process's
 * current directory while it lives, so trees alive together must be destroyed in reverse order and
 * tests cannot share the process between threads. The remaining helpers damage an index file on
 * purpose and prepare settings for child processes.
 */
#include "reindex/tests/reindex_tree.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_copy.h"
#include "engine/components/ads_table.h"
#include "platform/executable.h"
#include "platform/ini.h"
#include "reindex/protocol.h"
#include "shared/run/log_file.h"
#include "scripts/dictionary_creation.h"
#include "scripts/tests/support/dictionary_tree.h"

namespace reindex::testing {

namespace fs = std::filesystem;

namespace {

// The connection stays with the caller, who may have it closed by its destructor. Path and login
// are set before Connect, which uses them.
void connectAdministrator(TAdsConnection& c, const fs::path& file) {
  c.ConnectPath = file.string();
  c.Username = "AdsSys";
  c.Password = scripts::testing::kAdminPassword;
  c.Connect();
}

// The DOS table `file` of the fixtures' export copied into `table` of the dictionary, which
// is emptied first (of its default rows), as the import's copy does.
void copyDosTable(TAdsConnection& dictionary, const fs::path& exportDir, const std::string& file,
                  const std::string& table) {
  // The table name is joined into the SQL text as it is, so it has to be a plain identifier.
  dictionary.Execute("DELETE FROM " + table + ";");
  // The source is a free table, opened from a directory without a dictionary connection. Its type
  // and character set are set before Open, so that the DOS file is read as an NTX table with OEM
  // characters.
  TAdsTable source;
  source.DatabaseName = exportDir.string();
  source.TableName = file;
  source.TableType = ttAdsNTX;
  source.AdsTableOptions.AdsCharType = OEM;
  source.Open();
  TAdsTable destination(&dictionary);
  destination.TableName = table;
  destination.Open();
  // The copy is a plain engine call that reports failure by its return code. It is turned into an
  // exception here, so that a half-filled template stops the tests.
  if (AdsCopyTableContents(source.Handle(), destination.Handle(), ADS_COPY_ALL_RECORDS) != 0) {
    UNSIGNED32 code = 0;
    std::string message;
    AdsGetLastError(&code, &message);
    throw std::runtime_error("copy of " + file + " into " + table + ": " + message);
  }
}

// Creates one year and fills three of its tables. dosPrefix selects the export files: "k118" gives
// k118kaev.dbf, k118codo.dbf and k118cpoh.dbf. The organization must already have its periods in
// cis_obd, or createYearDictionary returns false and this throws.
void createYear(TAdsConnection& common, const fs::path& pathWin, const std::string& ico,
                const std::string& yyyy, const fs::path& exportDir, const std::string& dosPrefix,
                const fs::path& scriptDir) {
  TAdsConnection organization;
  connectAdministrator(organization, scripts::organizationDictionaryFile(pathWin, ico));
  if (!scripts::createYearDictionary(common, organization, pathWin, ico, yyyy, scriptDir))
    throw std::runtime_error("organization " + ico + " has no first period");
  TAdsConnection year;
  connectAdministrator(year, scripts::yearDictionaryFile(pathWin, ico, yyyy));
  copyDosTable(year, exportDir, dosPrefix + "kaev.dbf", "kar_evi");
  copyDosTable(year, exportDir, dosPrefix + "codo.dbf", "cis_odo");
  copyDosTable(year, exportDir, dosPrefix + "cpoh.dbf", "cis_poh");
}

// Periods are given as yyyymm and have to cover the years made later: 201809, 201810 and 201901
// serve 2018 and 2019. The name goes to bvico.ini, and the run tests expect it in the heading
// "Databáza 12345678 Školská jedáleň".
void createOrganization(TAdsConnection& common, const fs::path& pathWin, const std::string& ico,
                        const std::string& name, const std::vector<std::string>& periods) {
  scripts::createOrganizationDictionary(common, pathWin, ico);
  auto organization = scripts::testing::administrator(
      scripts::organizationDictionaryFile(pathWin, ico));
  for (const std::string& period : periods)
    scripts::testing::run(*organization,
                          "INSERT INTO cis_obd ( Obd, Zod, Ku1, Ku2, PocZia, PocDos ) "
                          "VALUES ( :p, '', '', '', 0, 0 );",
                          {{"p", period}});
  platform::writeIniValue(pathWin / ico / "bvico.ini", "LICENCIE", "Naz", name);
}

// The tree, made once: <template>/TRIVAX/BRVN2018, <template>/DATA/BRVN-D10/...
const fs::path& templateTree() {
  // Function statics, so the directory outlives the single tests and call_once fills it on first
  // use.
  static platform::testing::TempDir dir;
  static std::once_flag once;
  std::call_once(once, [] {
    scripts::testing::useTestSettings();
    const fs::path root = dir.path();
    const fs::path install = root / "TRIVAX" / "BRVN2018";
    fs::create_directories(install);
    fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "pe" / "brvn-1.0.exe", install / "brvn.exe");
    platform::writeIniValue(install / "brvn.ini", "OPTIONS", "PathDat", (root / "DATA").string() + "/");
    const fs::path exportDir = root / "EXPORT";
    fs::create_directories(exportDir);
    for (const auto& entry : fs::directory_iterator(fs::path(BRV_FIXTURES_DIR) / "EXPORT"))
      fs::copy_file(entry.path(), exportDir / entry.path().filename());

    const fs::path pathWin = root / "DATA" / "BRVN-D10";
    fs::create_directories(pathWin);
    scripts::createCommonDictionary(pathWin);
    TAdsConnection common;
    connectAdministrator(common, scripts::commonDictionaryFile(pathWin));
    createOrganization(common, pathWin, kIco1, "Školská jedáleň", {"201809", "201810", "201901"});
    createOrganization(common, pathWin, kIco2, "Materská škola", {"201801", "201802"});
    createYear(common, pathWin, kIco1, "2018", exportDir, "k118", root);
    // Both years of the first organization are filled from the same export files, so their copied
    // tables hold the same rows.
    createYear(common, pathWin, kIco1, "2019", exportDir, "k118", root);
    createYear(common, pathWin, kIco2, "2018", exportDir, "k218", root);
    // Closes the common dictionary before the template is tidied and copied.
    common.Disconnect();
    // Everything left in the template is copied for each test, so the export and 1.txt are dropped
    // once the years are made. remove does not fail if the file is absent.
    fs::remove_all(exportDir);
    fs::remove(root / "1.txt");
  });
  return dir.path();
}

}  // namespace

ReindexTree::ReindexTree() {
  const fs::path& source = templateTree();
  fs::copy(source, root(), fs::copy_options::recursive);
  // The copied brvn.ini still names the template's DATA. Without this line a test would work on
  // the shared template and spoil it for the tests after it.
  platform::writeIniValue(installDir() / "brvn.ini", "OPTIONS", "PathDat",
                          dat().string() + "/");
  fs::create_directories(work());
  // The old directory is remembered before the switch, and work must exist before the process can
  // enter it.
  previousWorkingDirectory_ = fs::current_path();
  fs::current_path(work());
}

ReindexTree::~ReindexTree() {
  // The destructor body runs before dir_ is destroyed, so the process has left the directory by
  // then. The error_code form keeps a failure from throwing out of a destructor.
  std::error_code ec;
  fs::current_path(previousWorkingDirectory_, ec);
}

void ReindexTree::stampOtherCollatorVersion(const fs::path& directory, const std::string& table) {
  const fs::path adi = directory / (table + ".adi");
  std::ifstream in(adi);
  std::stringstream out;
  std::string line;
  bool changed = false;
  while (std::getline(in, line)) {
    // Replaces what follows the last tab of a stamp line: "collation", a name and "1.0" would end
    // in "999.999" with the name kept. Other lines pass through unchanged.
    if (line.rfind("collation\t", 0) == 0) {
      line = line.substr(0, line.rfind('\t')) + "\t999.999";
      changed = true;
    }
    out << line << "\n";
  }
  in.close();
  // Thrown before the file is rewritten, so an index without a stamp, or one that could not be
  // opened, does not let a test pass with nothing damaged.
  if (!changed) throw std::runtime_error(adi.string() + " has no collation stamp");
  std::ofstream(adi, std::ios::trunc) << out.str();
}

std::vector<std::string> ReindexTree::log() const {
  return runmodel::readLogLines(work() / std::string(kLogFile));
}

fs::path testProgramPath() { return platform::currentExecutablePath(); }

fs::path childConfigHome(const fs::path& under) {
  const fs::path home = under / "config";
  fs::create_directories(home / "brvn");
  const fs::path file = home / "brvn" / "passwords.ini";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its permissions are narrowed to the owner.
  std::ofstream(file) << "[passwords]\nadmin=" << scripts::testing::kAdminPassword
                      << "\npublic=" << scripts::testing::kPublicPassword << "\n";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  return home;
}

}  // namespace reindex::testing
