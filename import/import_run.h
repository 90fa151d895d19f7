// Import: the run behind "&Import údajov". Reads the DOS organizations catalogue, creates
// the common dictionary, each organization's and each year's dictionary that is missing, and
// copies every exported table into its table, writing each step to the protocol; one summary
// message ends it. The window and the unattended mode run the same object.
#pragma once

#include <string>

#include "import/import_data.h"
#include "import/import_paths.h"
#include "import/import_protocol.h"
#include "import/import_view.h"
#include "import/table_transfer.h"
#include "import/transfer_report.h"

namespace brvimp {

// The outcome codes of a run (they select the summary message).
enum Outcome {
  kNotStarted = -1,         // a precondition failed, the user said No, or the code page
  kDone = 0,
  kCommonNotCreated = 2,
  kCatalogueEmpty = 3,
  kCatalogueNotOpened = 4,
  kCatalogueInUse = 5,
  kCatalogueMissing = 6,
};

// What the run does when the export's text looks like another code page than the one
// configured: ask whether to go on (window), refuse (unattended), or go on after the
// warning (unattended with --code-page-ok).
enum class CodePagePolicy { Ask, Refuse, Accept };

struct RunOptions {
  CodePagePolicy codePage = CodePagePolicy::Ask;
  TransferReport* report = nullptr;  // every table transfer, when given
};

class ImportRun {
 public:
  // The protocol receives the lines, the view shows the gauge and gives the two directory
  // texts and cbCommon, `data` holds the connections and creates the dictionaries (its
  // PathDat and PathWin set), `paths` are the installation's. All must outlive the run.
  ImportRun(ImportProtocol& protocol, ImportView& view, TfData& data, ImportPaths paths,
            RunOptions options = {});

  // Runs once; returns the outcome. Messages go through the dialog service.
  int Import();

  // The gauge's maximum for a catalogue of n rows (19 n + 1, + 2 with cbCommon).
  static int gaugeMaximum(int catalogueRows, bool common);

 private:
  bool preconditions();
  void importOrganization();
  void importYear(const std::string& Ico, const std::string& Por, const std::string& Naz,
                  int year);
  void transferYearTables(const std::string& Por, const std::string& YY);
  void summary(int outcome) const;

  ImportProtocol& protocol_;
  ImportView& view_;
  TfData& data_;
  ImportPaths paths_;
  RunOptions options_;
  TableTransfer transfer_;
};

}  // namespace brvimp
