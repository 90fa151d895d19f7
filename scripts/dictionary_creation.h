// Creating the three kinds of dictionary below the Windows data directory (PathWin) and
// running their scripts on the engine, the way the dictionary builder does:
//
//   PathWin/COMMON/bvcom.add                  qComCreate (then qComUpdate1, qComUpdate2)
//   PathWin/<Ico>/bvico.add                   qIcoCreate
//   PathWin/<Ico>/ROK-<yyyy>/bvicorok.add     qRokCreate + qRokDefault in one transaction
//
// The year dictionary's links ("..\bvico.add", "...\COMMON\bvcom.add") rely on exactly this
// tree. Every script gets the administrator and "public" passwords from the settings
// (engine::passwords()) as the parameters :AdminPassword and :PublicPassword; no text that is
// run or written holds a password.
//
// Failures are the engine's errors (EADSDatabaseError); reporting them is the caller's part.
// Each step exists in two forms: on a query the caller owns (so that a report can print the
// failing query's text, as the import's data module does), and on a connection, with a query
// of its own, for callers that only need the result.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_query.h"

namespace scripts {

// The options text a new organization starts with ("[OPTIONS]", one carriage return,
// "JedEviMor=0").
inline constexpr std::string_view kNewOrganizationOptions = "[OPTIONS]\rJedEviMor=0";
// The file in the working directory that receives the combined year script of the last year
// dictionary created.
inline constexpr std::string_view kYearScriptCopy = "1.txt";

std::filesystem::path commonDictionaryFile(const std::filesystem::path& dataDir);
// `ico` names a directory of its own: a name with a path separator, "." or ".." is refused
// (7245), so no dictionary can land outside its place in the tree.
std::filesystem::path organizationDictionaryFile(const std::filesystem::path& dataDir,
                                                 const std::string& ico);
// `year` must be four digits (7245).
std::filesystem::path yearDictionaryFile(const std::filesystem::path& dataDir,
                                         const std::string& ico, const std::string& year);

// Starts the password hashes of `dictionaries` dictionaries about to be created (each one's
// administrator and user public) on helper threads, so that their creations, one after
// another, find them made while the run did other work.
void prepareDictionaryPasswords(std::size_t dictionaries);

// Creates the empty dictionary `file` (and its missing directories) with the administrator
// password, in a transaction of its own: through `via`, a connection to the common
// dictionary, or through a connection to the directory `runIn`.
void createDictionaryFile(TAdsConnection& via, const std::filesystem::path& file);
void createDictionaryFile(const std::filesystem::path& runIn, const std::filesystem::path& file);
// The same on `creating`, bound by the caller (to a connection or a directory). Its SQL keeps
// the creating statement; the password is a parameter, never part of the text.
void createDictionaryFile(TAdsQuery& creating, const std::filesystem::path& file);

// Points `connection` at the dictionary `file` as "AdsSys" with the administrator password
// and connects.
void connectAdministrator(TAdsConnection& connection, const std::filesystem::path& file);

// The scripts, each on an administrator connection to its dictionary, or on a query bound to
// one.
void runCommonCreateScript(TAdsConnection& common);
void runCommonCreateScript(TAdsQuery& script);
// The sort orders (qComUpdate1) and the recipe catalogue (qComUpdate2), each recording
// `stamp` (at most 13 characters) in bvcom_upd.
void runSortOrderUpdate(TAdsConnection& common, const std::string& stamp);
void runRecipeCatalogueUpdate(TAdsConnection& common, const std::string& stamp);
// qIcoCreate with CisIcoOptions = kNewOrganizationOptions.
void runOrganizationCreateScript(TAdsConnection& organization);
void runOrganizationCreateScript(TAdsQuery& script);
// A combined year script (scripts::combinedYearScript) with nObd = `firstPeriod`, nRok =
// `year` and Roz = "0".
void runYearScript(TAdsConnection& year, const std::string& combinedText,
                   const std::string& firstPeriod, const std::string& yearText);
void runYearScript(TAdsQuery& script, const std::string& combinedText,
                   const std::string& firstPeriod, const std::string& yearText);

// Writes the combined year script to `scriptCopyDir`/1.txt, replacing an earlier one; throws
// (7008) when it cannot.
void writeYearScriptCopy(const std::filesystem::path& scriptCopyDir, const std::string& combinedText);

// The organization's earliest period (SELECT TOP 1 Obd FROM cis_obd ORDER BY Obd ASC), ""
// when it has none.
std::string earliestPeriod(TAdsConnection& organization);
// The same on `query`, bound by the caller to the organization's dictionary.
std::string earliestPeriod(TAdsQuery& query);

// Creates a dictionary of the tree and runs its script; the dictionary file is left behind
// when its script fails (the scripts roll back what they did, so it holds no table).
void createCommonDictionary(const std::filesystem::path& dataDir);
void createOrganizationDictionary(TAdsConnection& common, const std::filesystem::path& dataDir,
                                  const std::string& ico);
// Creates the year dictionary `year` of organization `ico` (connected as `organization`,
// its periods already filled): its default rows are made for the year with the month of the
// organization's earliest period. Returns false, creating nothing, when that period has no
// two-character month. The combined script is written to `scriptCopyDir`/1.txt (replacing an
// earlier one) before the dictionary file is created, so a copy that cannot be written stops
// the creation before anything exists.
bool createYearDictionary(TAdsConnection& common, TAdsConnection& organization,
                          const std::filesystem::path& dataDir, const std::string& ico,
                          const std::string& year,
                          const std::filesystem::path& scriptCopyDir =
                              std::filesystem::current_path());

}  // namespace scripts
