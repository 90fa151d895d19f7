// TfData, the import program's data module: the client settings, the three dictionary
// connections, the tables the DOS export is read through and the destination table of a
// transfer, the seven scripts, and the operations that create the three kinds of dictionary.
//
// The creations run the shared steps of scripts/dictionary_creation on queries this module
// owns, so that a failure's report can print the failing query's SQL. None of the operations
// raises to its caller: every failure is reported through pErrorSave and becomes false (or an
// empty text).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_query.h"
#include "engine/components/ads_settings.h"
#include "engine/components/ads_table.h"
#include "import/error_report.h"

namespace brvimp {

class TfData {
 public:
  // `reporter` receives every failure. `scriptCopyDir` is where "1.txt" is written (the
  // working directory in the program).
  TfData(const ErrorReporter& reporter, std::filesystem::path scriptCopyDir);
  virtual ~TfData() = default;
  TfData(const TfData&) = delete;
  TfData& operator=(const TfData&) = delete;

  // Set once the paths are established (FormShow): PathDat and PathWin with their trailing
  // separators as the settings hold them.
  std::string PathDat;
  std::string PathWin;
  // The hourglass cursor during a creation (the window's; none in tests).
  std::function<void(bool busy)> setBusy;

  TAdsSettings AdsSet;
  TAdsConnection ConCom;
  TAdsConnection ConIco;
  TAdsConnection ConRok;
  TAdsTable tOld;     // one DOS table at a time: NTX, OEM, by directory and file name
  TAdsTable tOldOrg;  // the DOS organizations catalogue, as tOld
  TAdsTable tNew;     // the destination of a transfer, bound to one of the connections
  // The seven scripts, with their texts from scripts/ and their design-time connections.
  TAdsQuery qComCreate;
  TAdsQuery qComUpdate1;
  TAdsQuery qComUpdate2;
  TAdsQuery qIcoCreate;
  TAdsQuery qRokCreate;
  TAdsQuery qRokDefault;
  TAdsQuery qRokUpdate;

  // PathWin/COMMON/bvcom.add with its script. Needs no connection; on success ConCom is left
  // connected to the new dictionary (the login that ran the script), so the run does not log
  // in to it again.
  bool fCreateDatabaseCom();
  // PathWin/<Ico>/bvico.add with its script; ConCom connected to the common dictionary. On
  // success ConIco is left connected to the new dictionary.
  bool fCreateDatabaseIco(const std::string& Ico);
  // PathWin/<Ico>/ROK-<Rok>/bvicorok.add with its default rows; ConCom and ConIco connected,
  // the organization's cis_obd filled. False without a report when the organization has no
  // earliest period with a two-character month. On success ConRok is left connected to the
  // new dictionary.
  bool fCreateDatabaseRok(const std::string& Ico, const std::string& Rok);
  // Connects `connection` to the dictionary `file`, unless it is connected to it already: each
  // login costs a deliberately slow password check, so the run logs in once per dictionary.
  static void connectOnce(TAdsConnection& connection, const std::filesystem::path& file);
  // All triggers of the year dictionary on ConRok enabled (true) or disabled (false).
  // Returns whether it worked (the run uses it to know the triggers' state).
  // Virtual so that a test can make the switch fail as a full disk would.
  virtual bool fDatabaseRokTrigger(bool Trigger);
  // The earliest period of the organization on ConIco, "" when none (or on failure, which is
  // reported).
  std::string fObdFirst();

  // Whether a creation of this data module wrote the year script copy "1.txt".
  bool yearScriptWritten() const { return yearScriptWritten_; }

  // The dictionary files of the tree below PathWin.
  std::filesystem::path commonFile() const;
  std::filesystem::path organizationFile(const std::string& Ico) const;
  std::filesystem::path yearFile(const std::string& Ico, const std::string& Rok) const;

 private:
  bool createDictionary(TAdsQuery& creating, const std::filesystem::path& file,
                        TAdsConnection& newDictionary, TAdsQuery& script,
                        const std::function<void()>& runScript);
  void busy(bool on) const;

  const ErrorReporter& reporter_;
  std::filesystem::path scriptCopyDir_;
  bool yearScriptWritten_ = false;
};

}  // namespace brvimp
