/*
 * Sets up the import's connections, DOS tables and scripts, and creates the three kinds of
 * dictionary. Each creation works out its file first, then hands a creating query, a connection
 * and a script to createDictionary, which makes the file, connects to it and runs the script. The
 * order is common, organization, year: the later two create through ConCom, and a year also reads
 * its first period through ConIco. What a creation step throws is turned into text by failureOf,
 * reported through reporter_ and returned as false.
 */
#include "import/import_data.h"

#include <optional>

#include "engine/base/text.h"
#include "engine/settings/settings.h"
#include "scripts/dictionary_creation.h"
#include "scripts/scripts.h"
#include "scripts/year_script.h"

namespace brvimp {

namespace {

// The text of a failure of any kind: the engine's errors and everything else a component may
// throw end the operation the same way.
template <class F>
std::optional<std::string> failureOf(F&& f) {
  // Success is nullopt, so callers test the optional and not the text: an exception with an empty
  // message still counts as a failure.
  try {
    f();
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return std::string("unknown error");
  }
}

std::string trimmed(const std::string& s) { return std::string(engine::trimBlanks(s)); }

// Strips slashes and backslashes from the end but keeps the last remaining character:
// "/srv/data//" gives "/srv/data", and "/" stays "/".
std::string withoutTrailingSeparator(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

}  // namespace

TfData::TfData(const ErrorReporter& reporter, std::filesystem::path scriptCopyDir)
    : reporter_(reporter), scriptCopyDir_(std::move(scriptCopyDir)) {
  AdsSet.SetDateFormat("dd.MM.ccyy");
  for (TAdsConnection* c : {&ConCom, &ConIco, &ConRok}) {
    c->Username = "AdsSys";
    c->Password = engine::passwords().admin;
    c->LoginPrompt = false;
  }
  for (TAdsTable* t : {&tOld, &tOldOrg}) {
    t->TableType = ttAdsNTX;
    // With OEM the text of both DOS tables is read in the engine's OEM page, the one
    // ScopedExportCodePage sets for the run.
    t->AdsTableOptions.AdsCharType = OEM;
  }
  // The scripts with their texts and the connections they were designed on; a creation
  // rebinds its script to the new dictionary's connection for the time it runs.
  const std::pair<TAdsQuery*, TAdsConnection*> queries[] = {
      {&qComCreate, &ConCom}, {&qComUpdate1, &ConCom}, {&qComUpdate2, &ConCom},
      {&qIcoCreate, &ConIco}, {&qRokCreate, &ConRok},  {&qRokDefault, &ConRok},
      {&qRokUpdate, &ConIco}};
  // Paired with `queries` by position, so a script added to one list needs its entry at the same
  // place in the other. Note that qRokUpdate starts on ConIco, unlike the other two qRok scripts.
  const char* names[] = {"qComCreate", "qComUpdate1", "qComUpdate2", "qIcoCreate",
                         "qRokCreate", "qRokDefault", "qRokUpdate"};
  for (std::size_t i = 0; i < std::size(queries); ++i) {
    queries[i].first->AdsConnection = queries[i].second;
    queries[i].first->SQL.SetText(std::string(scripts::text(names[i])));
  }
}

std::filesystem::path TfData::commonFile() const {
  return scripts::commonDictionaryFile(PathWin);
}

std::filesystem::path TfData::organizationFile(const std::string& Ico) const {
  return scripts::organizationDictionaryFile(PathWin, Ico);
}

std::filesystem::path TfData::yearFile(const std::string& Ico, const std::string& Rok) const {
  return scripts::yearDictionaryFile(PathWin, Ico, Rok);
}

void TfData::busy(bool on) const {
  if (setBusy) setBusy(on);
}

void TfData::connectOnce(TAdsConnection& connection, const std::filesystem::path& file) {
  // The paths are compared as text, so another spelling of the same file means a new login.
  // Nothing is caught here: unlike in the creations, an error from Connect goes to the caller.
  if (connection.IsConnected() && connection.ConnectPath == file.string()) return;
  connection.Disconnect();
  connection.ConnectPath = file.string();
  connection.Connect();
}

// Steps A: the dictionary file through `creating`, `newDictionary` connected to it, then
// `script` bound to that connection and run by `runScript`. The connection stays open when
// all of it worked.
bool TfData::createDictionary(TAdsQuery& creating, const std::filesystem::path& file,
                              TAdsConnection& newDictionary, TAdsQuery& script,
                              const std::function<void()>& runScript) {
  busy(true);
  // The connection may still be open on an earlier dictionary, for example the previous
  // organization's. A failure to close it is ignored, since only the steps below decide the
  // outcome.
  failureOf([&] { newDictionary.Disconnect(); });
  bool ok = false;
  // Each step runs only when the one before it returned no failure, so a creation makes at most
  // one report. The report carries the query whose SQL was at work; a failed connect has none,
  // hence the monostate.
  if (auto failure = failureOf([&] { scripts::createDictionaryFile(creating, file); })) {
    reporter_.pErrorSave("POZOR ! Chyba pri vytváraní databázy\r" + file.string() + " !",
                         *failure, &creating);
  } else if (auto connectFailure =
                 failureOf([&] { scripts::connectAdministrator(newDictionary, file); })) {
    reporter_.pErrorSave("POZOR ! Chyba pri pripojení sa na teraz vytvorenú novú databázu\r" +
                             trimmed(newDictionary.ConnectPath) + " !",
                         *connectFailure, std::monostate{});
  } else if (newDictionary.IsConnected()) {
    script.AdsConnection = &newDictionary;
    if (auto scriptFailure = failureOf(runScript)) {
      reporter_.pErrorSave("POZOR ! Chyba pri úprave databázy\r" +
                               trimmed(newDictionary.GetConnectionPath()) + " !",
                           *scriptFailure, &script);
    } else {
      ok = true;
    }
  }
  // The script is closed whatever happened, and before a failed creation's disconnect, because it
  // is bound to that connection. Errors here no longer change `ok`.
  failureOf([&] { script.Close(); });
  if (!ok) failureOf([&] { newDictionary.Disconnect(); });
  busy(false);
  return ok;
}

bool TfData::fCreateDatabaseCom() {
  std::filesystem::path file;
  TAdsQuery creating;
  // No common dictionary exists yet to connect to, so this query works on the data directory
  // itself, while the other two creations run theirs on ConCom.
  creating.DatabaseName = withoutTrailingSeparator(PathDat);
  if (auto failure = failureOf([&] { file = commonFile(); })) {
    reporter_.pErrorSave("POZOR ! Chyba pri vytváraní databázy\r" + PathWin + " !", *failure,
                         &creating);
    return false;
  }
  const bool ok = createDictionary(creating, file, ConCom, qComCreate,
                                   [&] { scripts::runCommonCreateScript(qComCreate); });
  qComCreate.AdsConnection = &ConCom;
  return ok;
}

bool TfData::fCreateDatabaseIco(const std::string& Ico) {
  std::filesystem::path file;
  TAdsQuery creating(&ConCom);
  if (auto failure = failureOf([&] { file = organizationFile(Ico); })) {
    reporter_.pErrorSave("POZOR ! Chyba pri vytváraní databázy\r" + PathWin + Ico + " !",
                         *failure, &creating);
    return false;
  }
  const bool ok = createDictionary(creating, file, ConIco, qIcoCreate,
                                   [&] { scripts::runOrganizationCreateScript(qIcoCreate); });
  qIcoCreate.AdsConnection = &ConIco;
  return ok;
}

bool TfData::fCreateDatabaseRok(const std::string& Ico, const std::string& Rok) {
  // Settled before any file is made, so an organization without a usable first period leaves
  // nothing behind on disk.
  const std::optional<std::string> firstPeriod = scripts::yearFirstPeriod(Rok, fObdFirst());
  if (!firstPeriod) return false;

  std::filesystem::path file;
  TAdsQuery creating(&ConCom);
  if (auto failure = failureOf([&] { file = yearFile(Ico, Rok); })) {
    reporter_.pErrorSave("POZOR ! Chyba pri vytváraní databázy\r" + PathWin + Ico + "/ROK-" +
                             Rok + " !",
                         *failure, &creating);
    return false;
  }
  // The combined script is kept in "1.txt" before anything is created, so a copy that cannot
  // be written stops the creation before a dictionary file exists.
  TAdsQuery combined;
  // The text is set before the copy is written so that a report of a failed copy can already print
  // it from `combined`.
  const std::string text = scripts::combinedYearScript();
  combined.SQL.SetText(text);
  if (auto failure = failureOf([&] { scripts::writeYearScriptCopy(scriptCopyDir_, text); })) {
    reporter_.pErrorSave("POZOR ! Chyba pri vytváraní databázy\r" + file.string() + " !",
                         *failure, &combined);
    return false;
  }
  // Set as soon as the copy is written, so it stays true even when the creation that follows
  // fails.
  yearScriptWritten_ = true;
  return createDictionary(creating, file, ConRok, combined,
                          [&] { scripts::runYearScript(combined, text, *firstPeriod, Rok); });
}

bool TfData::fDatabaseRokTrigger(bool Trigger) {
  busy(true);
  TAdsQuery query(&ConRok);
  query.SQL.SetText(
      "BEGIN TRANSACTION; \n"
      "TRY  \n"
      "  if :Trigger=True then  \n"
      "    EXECUTE PROCEDURE sp_EnableTriggers( NULL, NULL, TRUE, 0 );  \n"
      "  else  \n"
      "    EXECUTE PROCEDURE sp_DisableTriggers( NULL, NULL, TRUE, 0 );  \n"
      "  end;  \n"
      "  COMMIT WORK;  \n"
      "CATCH ALL  \n"
      "  ROLLBACK WORK;  \n"
      "  RAISE;  \n"
      "END;  \n");
  // Binding, preparing, running and closing share one guard: an error from any of them makes the
  // result false, including one from Close after the script has run.
  const auto failure = failureOf([&] {
    query.ParamByName("Trigger").SetAsBoolean(Trigger);
    query.Prepare();
    query.ExecSQL();
    query.Close();
  });
  busy(false);
  if (failure) {
    // The report names the dictionary's directory, not its file: for ".../ROK-2020/bvicorok.add"
    // that is ".../ROK-2020".
    const std::string dir =
        withoutTrailingSeparator(std::filesystem::path(ConRok.ConnectPath).parent_path().string());
    reporter_.pErrorSave(std::string("POZOR ! Chyba pri ") + (Trigger ? "zapínaní" : "vypínaní") +
                             " triggerov v databáze\r" + dir + " !",
                         *failure, &query);
  }
  return !failure;
}

std::string TfData::fObdFirst() {
  TAdsQuery query(&ConIco);
  std::string period;
  // A failed query is reported here and becomes an empty text, which fCreateDatabaseRok passes to
  // yearFirstPeriod just as for an organization without periods.
  if (auto failure = failureOf([&] { period = scripts::earliestPeriod(query); })) {
    reporter_.pErrorSave("POZOR ! Chyba pri zisťovaní úvodného obdobia !", *failure, &query);
    period.clear();
  }
  return period;
}

}  // namespace brvimp
