// Import: the run behind "&Import údajov". Reads the DOS organizations catalogue, creates
// the common dictionary, each organization's and each year's dictionary that is missing, and
// copies every exported table into its table, writing each step to the protocol; one summary
// message ends it. The window and the unattended mode run the same object.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <map>
#include <optional>
#include <string>

#include "import/catalogue_values.h"
#include "import/import_data.h"
#include "import/import_paths.h"
#include "import/import_protocol.h"
#include "import/import_view.h"
#include "import/table_transfer.h"
#include "platform/codepage.h"
#include "platform/ui/dialogs.h"
#include "shared/run/report_file.h"
#include "shared/run/run_outcomes.h"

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
  // The page the export's text is read in (exportCodePage()), for the whole run.
  platform::CodePage exportCodePage = platform::CodePage::Cp852;
  // Receives every table record; opened (emptied) only once the run starts.
  runmodel::ReportFile* report = nullptr;
};

class ImportRun {
 public:
  // The protocol receives the lines, the view shows the gauge and gives the two directory
  // texts and cbCommon, `data` holds the connections and creates the dictionaries (its
  // PathDat and PathWin set), `paths` are the installation's. All must outlive the run.
  ImportRun(ImportProtocol& protocol, ImportView& view, TfData& data, ImportPaths paths,
            RunOptions options = {});

  ~ImportRun();

  // Runs once; returns the outcome. Messages go through the dialog service.
  int Import();
  // Every failure of the run, shown by a line or only by a message, and whether it was
  // refused: the unattended mode's exit status comes from here.
  const runmodel::RunOutcomes& outcomes() const { return outcomes_; }

  // The gauge's maximum for a catalogue of n rows (19 n + 1, + 2 with cbCommon).
  static int gaugeMaximum(int catalogueRows, bool common);

 private:
  bool preconditions();
  void refuse(const std::string& message, platform::ui::MessageKind kind);
  void importOrganization();
  void importYear(const std::string& Ico, const std::string& Por, const std::string& Naz,
                  const std::string& yyyy);
  void transferYearTables(const std::string& Por, const std::string& YY);
  // The failure of a step shown only by a message: the message, and the run's outcome.
  void failure(const std::string& message);
  // A dictionary file: true when it is there for this run (made by it now or earlier in the
  // run); false, with the heading `heading` failed and reported, when it existed before the
  // run or its creation failed.
  bool dictionaryReady(std::size_t heading, const std::filesystem::path& file,
                       const std::function<bool()>& create);
  void summary(int outcome) const;

  ImportProtocol& protocol_;
  ImportView& view_;
  TfData& data_;
  ImportPaths paths_;
  RunOptions options_;
  TableTransfer transfer_;
  runmodel::RunOutcomes outcomes_;
  runmodel::OutcomeRecorder recorder_{outcomes_};
  std::optional<runmodel::ReportRecorder> reportRecorder_;
  // The dictionary files this run created: only these count as created when met again.
  std::set<std::filesystem::path> created_;
  // The catalogue rows met so far: the sequence code of each organization, its years.
  CatalogueRows catalogueRows_;
};

}  // namespace brvimp
