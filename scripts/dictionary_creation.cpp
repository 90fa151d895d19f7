/*
 * Names the dictionary files, creates them and runs their scripts as parameterized queries. Every
 * creating statement and every script goes through run(), which adds both passwords from
 * engine::passwords(); the connection forms only put a query of their own in front of it. The
 * create...Dictionary functions chain the steps: work out the path, create the file from outside,
 * connect to it as administrator, run its script. That order is fixed, because the administrator
 * connection needs a file that already exists.
 */
#include "scripts/dictionary_creation.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/components/ads_connection.h"
#include "engine/components/ads_query.h"
#include "engine/settings/settings.h"
#include "platform/atomic_file.h"
#include "scripts/scripts.h"
#include "scripts/year_script.h"

namespace scripts {

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// The creating statement in its own transaction. The password is a parameter, so the text
// holds no secret.
std::string createDatabaseText(const std::filesystem::path& file) {
  // The path enters the statement as a quoted name, since the password is the only part given as a
  // parameter. CATCH ALL raises again after the rollback, so a failed creation still reaches the
  // caller as an error instead of ending as a quiet rollback.
  return "BEGIN TRANSACTION; \nTRY  \n  CREATE DATABASE " + engine::quoteName(file.string()) +
         " PASSWORD :AdminPassword ENCRYPT False;  \n  COMMIT WORK;  \nCATCH ALL  \n"
         "  ROLLBACK WORK;  \n  RAISE;  \nEND;  \n";
}

// Runs `text` on `query` with `params` and both passwords from the settings.
void run(TAdsQuery& query, const std::string& text, const Params& params) {
  // The text is set before the parameters, which are looked up by the names it holds. Both
  // passwords are set for whatever text comes in, even the creating statement, which names only
  // :AdminPassword, so this relies on ParamByName accepting a name the text lacks. Every value is
  // passed as a string, periods and years included.
  const engine::Passwords& passwords = engine::passwords();
  query.SQL.SetText(text);
  query.ParamByName("AdminPassword").SetAsString(passwords.admin);
  query.ParamByName("PublicPassword").SetAsString(passwords.publicUser);
  for (const auto& [name, value] : params) query.ParamByName(name).SetAsString(value);
  query.Prepare();
  query.ExecSQL();
  query.Close();
}

void runOn(TAdsConnection& connection, const std::string& text, const Params& params = {}) {
  // The query lives only for this call, so after a failure its text is gone with it; a caller that
  // wants to show the text uses the forms taking a TAdsQuery.
  TAdsQuery query(&connection);
  run(query, text, params);
}

void refuse(const std::string& message) {
  throw EADSDatabaseError(engine::code::UnusableArgument, message);
}

void requireDirectoryName(const std::string& ico) {
  // Both kinds of slash are refused on every platform, and so is an embedded null character, which
  // would cut the path short where it is passed on as a C string. "12345678" passes; "", ".." and
  // "a/b" throw.
  if (ico.empty() || ico == "." || ico == ".." ||
      ico.find_first_of("/\\") != std::string::npos || ico.find('\0') != std::string::npos)
    refuse("the organization's identification number '" + ico +
           "' cannot name a directory of the data directory");
}

void requireYear(const std::string& year) {
  // The characters are taken as unsigned char because std::isdigit is undefined for negative
  // values. "2024" passes, "24" and "202a" throw.
  if (year.size() != 4 ||
      !std::all_of(year.begin(), year.end(), [](unsigned char c) { return std::isdigit(c); }))
    refuse("the year '" + year + "' is not four digits");
}

}  // namespace

void connectAdministrator(TAdsConnection& connection, const std::filesystem::path& file) {
  // Disconnecting first lets a connection that was open elsewhere be reused: the new path and user
  // apply to the Connect below. The password is supplied here, so the login prompt is switched
  // off.
  connection.Disconnect();
  connection.ConnectPath = file.string();
  connection.Username = "AdsSys";
  connection.Password = engine::passwords().admin;
  connection.LoginPrompt = false;
  connection.Connect();
}

std::filesystem::path commonDictionaryFile(const std::filesystem::path& dataDir) {
  return dataDir / "COMMON" / "bvcom.add";
}

std::filesystem::path organizationDictionaryFile(const std::filesystem::path& dataDir,
                                                 const std::string& ico) {
  // Checked before the join, because operator/ drops dataDir altogether when its right side is an
  // absolute path.
  requireDirectoryName(ico);
  return dataDir / ico / "bvico.add";
}

std::filesystem::path yearDictionaryFile(const std::filesystem::path& dataDir,
                                         const std::string& ico, const std::string& year) {
  requireDirectoryName(ico);
  requireYear(year);
  // For ico "12345678" and year "2024" this gives 12345678/ROK-2024/bvicorok.add below dataDir.
  return dataDir / ico / ("ROK-" + year) / "bvicorok.add";
}

namespace {

// The creation script makes the user public: its password is hashed meanwhile, beside the
// administrator's that the creation itself hashes.
void prepareUsers() { AdsPrepareUserPassword(engine::passwords().publicUser); }

}  // namespace

void prepareDictionaryPasswords(std::size_t dictionaries) {
  // In the order the creations take them: the first dictionary's pair is made first.
  const engine::Passwords& passwords = engine::passwords();
  // Two dictionaries give the calls admin 1, public 1, admin 2, public 2; zero gives none.
  for (std::size_t n = 1; n <= dictionaries; ++n) {
    AdsPrepareUserPassword(passwords.admin, n);
    AdsPrepareUserPassword(passwords.publicUser, n);
  }
}

// The path is made absolute: the engine would read a relative one from the connection's
// directory, not from the caller's.
void createDictionaryFile(TAdsConnection& via, const std::filesystem::path& file) {
  prepareUsers();
  runOn(via, createDatabaseText(std::filesystem::absolute(file)));
}

void createDictionaryFile(const std::filesystem::path& runIn, const std::filesystem::path& file) {
  // Needs no open connection, only a directory that exists, so it can create the first dictionary
  // of a tree.
  TAdsQuery query;
  query.DatabaseName = runIn.string();
  createDictionaryFile(query, file);
}

void createDictionaryFile(TAdsQuery& creating, const std::filesystem::path& file) {
  prepareUsers();
  run(creating, createDatabaseText(std::filesystem::absolute(file)), {});
}

void runCommonCreateScript(TAdsConnection& common) {
  runOn(common, std::string(text("qComCreate")));
}

void runCommonCreateScript(TAdsQuery& script) {
  run(script, std::string(text("qComCreate")), {});
}

void runSortOrderUpdate(TAdsConnection& common, const std::string& stamp) {
  runOn(common, std::string(text("qComUpdate1")), {{"UpdateSor", stamp}});
}

void runRecipeCatalogueUpdate(TAdsConnection& common, const std::string& stamp) {
  // Each update script has its own name for the stamp, UpdateRec here and UpdateSor for the sort
  // orders; swapping them would leave the script's parameter without its value.
  runOn(common, std::string(text("qComUpdate2")), {{"UpdateRec", stamp}});
}

void runOrganizationCreateScript(TAdsConnection& organization) {
  TAdsQuery query(&organization);
  runOrganizationCreateScript(query);
}

void runOrganizationCreateScript(TAdsQuery& script) {
  // The options text contains a carriage return; as a parameter value it needs no escaping.
  run(script, std::string(text("qIcoCreate")),
      {{"CisIcoOptions", std::string(kNewOrganizationOptions)}});
}

void runYearScript(TAdsConnection& year, const std::string& combinedText,
                   const std::string& firstPeriod, const std::string& yearText) {
  TAdsQuery query(&year);
  runYearScript(query, combinedText, firstPeriod, yearText);
}

void runYearScript(TAdsQuery& script, const std::string& combinedText,
                   const std::string& firstPeriod, const std::string& yearText) {
  run(script, combinedText, {{"nObd", firstPeriod}, {"nRok", yearText}, {"Roz", "0"}});
}

void writeYearScriptCopy(const std::filesystem::path& scriptCopyDir,
                         const std::string& combinedText) {
  const std::filesystem::path copy = scriptCopyDir / kYearScriptCopy;
  if (!platform::replaceFileContent(copy, combinedText))
    throw EADSDatabaseError(engine::code::FileCannotBeOpened,
                            "the year script cannot be written to " + copy.string(),
                            copy.string());
}

std::string earliestPeriod(TAdsConnection& organization) {
  TAdsQuery query(&organization);
  return earliestPeriod(query);
}

std::string earliestPeriod(TAdsQuery& query) {
  query.SQL.SetText("SELECT TOP 1 Obd FROM cis_obd ORDER BY Obd ASC");
  query.Open();
  // The value is copied out while the result is still open. TOP 1 leaves at most one record, and
  // an empty cis_obd gives "".
  std::string period = query.RecordCount() == 1 ? query.FieldByName("Obd").AsString() : "";
  query.Close();
  return period;
}

void createCommonDictionary(const std::filesystem::path& dataDir) {
  const std::filesystem::path file = commonDictionaryFile(dataDir);
  // Created from the data directory's parent (PathDat), which exists when PathWin does not yet.
  std::filesystem::path pathWin = std::filesystem::absolute(dataDir);
  // "D:/Data/" has no file name, so its parent_path is "D:/Data", the data directory itself, which
  // may not exist yet. Stripping the separator first makes the next parent_path give "D:/".
  if (!pathWin.has_filename()) pathWin = pathWin.parent_path();  // a trailing separator
  createDictionaryFile(pathWin.parent_path(), file);
  TAdsConnection common;
  connectAdministrator(common, file);
  runCommonCreateScript(common);
}

void createOrganizationDictionary(TAdsConnection& common, const std::filesystem::path& dataDir,
                                  const std::string& ico) {
  // Comes first so that an unusable ico throws before anything is created.
  const std::filesystem::path file = organizationDictionaryFile(dataDir, ico);
  createDictionaryFile(common, file);
  TAdsConnection organization;
  connectAdministrator(organization, file);
  runOrganizationCreateScript(organization);
}

bool createYearDictionary(TAdsConnection& common, TAdsConnection& organization,
                          const std::filesystem::path& dataDir, const std::string& ico,
                          const std::string& year, const std::filesystem::path& scriptCopyDir) {
  const std::filesystem::path file = yearDictionaryFile(dataDir, ico, year);
  // An organization without periods yields "" here, which has no month, so the function returns
  // false before it writes a file.
  const std::optional<std::string> firstPeriod = yearFirstPeriod(year, earliestPeriod(organization));
  if (!firstPeriod) return false;

  // The same string is written to the copy and run below, so the copy shows the script as
  // executed, with parameter names where the values go.
  const std::string combined = combinedYearScript();
  writeYearScriptCopy(scriptCopyDir, combined);

  createDictionaryFile(common, file);
  TAdsConnection yearConnection;
  connectAdministrator(yearConnection, file);
  runYearScript(yearConnection, combined, *firstPeriod, year);
  return true;
}

}  // namespace scripts
