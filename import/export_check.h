// The export check (brvimp10 --check): reads a DOS export exactly as the import would and
// predicts, table by table, what the import would do, writing nothing of the import's.
//
// The catalogue k___corg is read with the import's checks, every organization's and year's
// tables in the import's order with its dependency gates (CopyGates), and each table goes
// through the import's own copy (TableCheck) into scratch dictionaries that are created from
// the import's scripts in a private temporary directory and removed at the end. Nothing is
// written below the installation, the data directory or the export.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "import/catalogue_values.h"
#include "import/import_data.h"
#include "import/import_paths.h"
#include "import/table_check.h"
#include "platform/codepage.h"
#include "shared/run/report_file.h"
#include "shared/run/run_outcomes.h"
#include "shared/run/run_protocol.h"

namespace brvimp {

struct CheckOptions {
  std::string exportDir;  // the DOS export, ending with "/"
  ImportPaths paths;      // the installation's, for the destinations the import would write
  bool codePageOk = false;  // predict a run with --code-page-ok
  platform::CodePage exportCodePage = platform::CodePage::Cp852;  // as the import reads it
};

class ExportCheck {
 public:
  // `scratchRoot`: an empty private directory for the scratch dictionaries (the caller removes
  // it). `data` is bound to it (its PathDat and PathWin below it).
  ExportCheck(runmodel::RunProtocol& protocol, TfData& data, CheckOptions options);
  ~ExportCheck();

  // Checks the whole export; the outcomes hold what the import would come to.
  void run();
  const runmodel::RunOutcomes& outcomes() const { return outcomes_; }

 private:
  void preconditions();
  bool catalogueReadable();
  void checkOrganization();
  void checkYear(const std::string& Ico, const std::string& Por, const std::string& yyyy);
  // Predicts one transfer into `table` of the scratch dictionary on `scratch`; true when the
  // import's copy would run.
  bool checkTable(const std::string& OldName, const std::string& table, TAdsConnection& scratch,
                  const std::filesystem::path& scratchDictionary);
  void skipTable(const std::string& OldName, const runmodel::Status& status);
  // The place of a scratch dictionary's file in the real data directory.
  std::filesystem::path realPath(const std::filesystem::path& scratchFile) const;

  runmodel::RunProtocol& protocol_;
  TfData& data_;
  CheckOptions options_;
  TableCheck tableCheck_;
  runmodel::RunOutcomes outcomes_;
  runmodel::OutcomeRecorder recorder_{outcomes_};
  runmodel::Status lastStatus_;
  CatalogueRows catalogueRows_;
  std::set<std::string> organizationsMade_;
};

}  // namespace brvimp
