/*
 * Carries an import from the checks before its start to the closing summary message. Import()
 * opens the DOS catalogue, creates the common dictionary and walks the catalogue rows; a row
 * creates or reuses its organization's dictionary, copies that organization's tables and goes on
 * to its year. Headings are added to the protocol as pending and completed once their dictionary
 * is ready or has failed, while recorder_ watches the records on behalf of outcomes_. Failures
 * shown only by a message are put into outcomes_ directly. created_ and catalogueRows_ carry what
 * earlier rows did over to later ones, so an object serves one run.
 */
#include "import/import_run.h"

#include <chrono>
#include <set>

#include "engine/base/text.h"
#include "engine/dbf/file_lookup.h"
#include "import/catalogue_values.h"
#include "import/code_page_precheck.h"
#include "import/copy_gates.h"
#include "import/export_code_page.h"
#include "platform/ui/dialogs.h"
#include "scripts/dictionary_creation.h"
#include "shared/file_ops.h"
#include "shared/run/dictionary_tables.h"

namespace brvimp {

namespace {

using platform::ui::MessageAnswer;
using platform::ui::MessageButtons;
using platform::ui::MessageKind;
using platform::ui::showMessage;

const std::string kCannotRun = "POZOR ! Import údajov nie je možné previesť !\r\r";

std::string trimmed(const std::string& s) { return std::string(engine::trimBlanks(s)); }

// Rethrows the exception being handled to get at its text, so it must be called from inside a
// catch block; with no exception being handled, the bare throw would end the program.
std::string failureText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// How many dictionaries a run over `catalogue` creates: the common one, and for each row the
// run takes, its organization's (once) and its year's. A row that cannot be read counts for
// nothing here; the run reports it.
std::size_t dictionariesOfRun(TAdsTable& catalogue) {
  // A separate set, not the run's catalogueRows_, so that counting leaves the run's own memory of
  // the rows it has met untouched.
  CatalogueRows rows;
  std::set<std::string> organizations;
  std::size_t dictionaries = 1;
  try {
    for (catalogue.First(); !catalogue.Eof(); catalogue.Next()) {
      const CatalogueRow row = currentCatalogueRow(catalogue);
      if (rows.take(row.Ico, row.Por, row.Rok)) continue;
      // insert() tells whether the organization is new. Two accepted rows of one organization, for
      // two years, give 1 common + 1 organization + 2 years = 4.
      if (organizations.insert(row.Ico).second) ++dictionaries;
      ++dictionaries;
    }
  } catch (const std::exception&) {
    // Counted so far.
  }
  return dictionaries;
}

}  // namespace

using runmodel::RecordKind;
using runmodel::Status;
using runmodel::textRecord;

ImportRun::ImportRun(ImportProtocol& protocol, ImportView& view, TfData& data, ImportPaths paths,
                     RunOptions options)
    : protocol_(protocol),
      view_(view),
      data_(data),
      paths_(std::move(paths)),
      options_(options),
      transfer_(protocol, view, data) {
  // Attached here rather than in Import(), so that it sees the run's records from the first one
  // on. The protocol outlives this object, so the destructor has to detach it again.
  protocol_.records().addObserver(&recorder_);
}

ImportRun::~ImportRun() {
  protocol_.records().removeObserver(&recorder_);
  if (reportRecorder_) protocol_.records().removeObserver(&*reportRecorder_);
}

int ImportRun::gaugeMaximum(int catalogueRows, bool common) {
  return runmodel::importGaugeMaximum(catalogueRows, common);
}

void ImportRun::refuse(const std::string& message, MessageKind kind) {
  outcomes_.refuse(message);
  showMessage(kind, message);
}

void ImportRun::failure(const std::string& message) {
  outcomes_.failure(message);
  showMessage(MessageKind::Error, message);
}

// Adds no protocol line and opens no report, so a refused start leaves the shown lines, the log
// and an earlier report as they were. Each return of false has first put a refusal into outcomes_,
// also where no further message is shown.
bool ImportRun::preconditions() {
  if (view_.dirImportText().empty()) {
    refuse(kCannotRun + "Vstupný adresár DOS nie je zadaný ! Pravdepodobne nie je "
                        "inštalovaná verzia Kontaro(Dos) v7.40 !",
           MessageKind::Error);
    return false;
  }
  if (view_.dirExportText().empty()) {
    refuse(kCannotRun + "Výstupný adresár WIN nie je zadaný !", MessageKind::Error);
    return false;
  }
  std::error_code ec;
  // PathWin is joined as plain text, so it has to end with a separator. An error during the lookup
  // counts as "not there" and lets the checks go on.
  if (std::filesystem::exists(paths_.PathWin + "COMMON/bvcom.add", ec)) {
    refuse(kCannotRun + "Výstupný adresár WIN nie je prázdny !\r" + paths_.PathWin,
           MessageKind::Warning);
    return false;
  }
  // The export's text is checked before anything is created: a wrong code page would garble
  // every copied table.
  const platform::CodePage configured = options_.exportCodePage;
  if (const auto suspected = suspectedCodePage(view_.dirImportText(), configured)) {
    const std::string warning = codePageWarning(*suspected, configured);
    switch (options_.codePage) {
      case CodePagePolicy::Ask:
        // Any answer but Yes stops the run. The outcome keeps the bare warning, without the
        // question added for the dialog.
        if (showMessage(MessageKind::Warning, warning + "\r\rPokračovať v importe ?",
                        MessageButtons::YesNo) != MessageAnswer::Yes) {
          outcomes_.refuse(warning);
          return false;
        }
        break;
      case CodePagePolicy::Refuse:
        refuse(warning, MessageKind::Warning);
        return false;
      case CodePagePolicy::Accept:
        // Accepting the page skips just this question; the general confirmation below is still
        // asked.
        showMessage(MessageKind::Warning, warning);
        break;
    }
  }
  if (showMessage(MessageKind::Confirmation, "Spustiť import údajov ?", MessageButtons::YesNo) !=
      MessageAnswer::Yes) {
    outcomes_.refuse("Import údajov nebol potvrdený");
    return false;
  }
  return true;
}

int ImportRun::Import() {
  // Declared before the first return and kept to the end of the method, so the preconditions and
  // all the copies work under the same page.
  const ScopedExportCodePage pageOfTheRun(options_.exportCodePage);
  if (!preconditions()) return kNotStarted;
  // Opening empties the report, so it waits until the preconditions have passed. The recorder is
  // attached before the first record is added, so the header lines reach it too.
  if (options_.report) {
    if (!options_.report->open()) {
      refuse(options_.report->error(), MessageKind::Error);
      return kNotStarted;
    }
    reportRecorder_.emplace(*options_.report);
    protocol_.records().addObserver(&*reportRecorder_);
  }

  view_.setBusy(true);
  // Has to come before the first add(): it sets the lines shown so far aside as history and
  // empties the list, which from here on belongs to this run.
  protocol_.pLogRunStart();
  protocol_.add(textRecord(RecordKind::RunHeader, runTitle("IMPORT ÚDAJOV")));
  protocol_.add(textRecord(RecordKind::RunHeader,
                           "Vstupný adresár DOS      : " + trimmed(view_.dirImportText())));
  protocol_.add(textRecord(RecordKind::RunHeader,
                           "Výstupný adresár WINDOWS : " + trimmed(view_.dirExportText())));
  view_.processEvents();

  int outcome = kDone;
  bool disconnect = true;  // steps that end before the catalogue opens skip the disconnects
  TAdsTable& tOldOrg = data_.tOldOrg;
  tOldOrg.Close();
  tOldOrg.DatabaseName = view_.dirImportText();
  tOldOrg.TableName = "k___corg";
  const auto catalogue = engine::dbf::findFileNoCase(tOldOrg.DatabasePath(), "k___corg.dbf");
  std::string message;
  // Notes the line and the code but does not leave Import(): the log is still saved, the report
  // closed and the summary shown.
  auto catalogueFailure = [&](const std::string& text, int code) {
    protocol_.add(textRecord(RecordKind::Message, text, Status::failed(text)));
    outcome = code;
  };
  // The order of the tests matters: the file must be found before its use can be tested, and
  // RecordCount() is asked only of a table that has opened.
  if (!catalogue) {
    catalogueFailure(
        "Pôvodný číselník organizácií neexistuje ! Pravdepodobne EXPORT nebol prevedený !",
        kCatalogueMissing);
    disconnect = false;
  } else if (shared::fFileInUse(*catalogue)) {
    catalogueFailure(
        "Pôvodný číselník organizácií nie je prístupný ! Pravdepodobne EXPORT nie je ukončený !",
        kCatalogueInUse);
    disconnect = false;
  } else if (!TableTransfer::fOpenTable(tOldOrg, message)) {
    catalogueFailure("Pôvodný číselník organizácií sa nepodarilo otvoriť !", kCatalogueNotOpened);
  } else if (tOldOrg.RecordCount() < 1) {
    catalogueFailure("Pôvodný číselník organizácií je prázdny !", kCatalogueEmpty);
  } else {
    view_.showProgress(true);
    view_.gaugeReset(gaugeMaximum(tOldOrg.RecordCount(), view_.commonChecked()));
    const std::size_t heading = protocol_.add(
        textRecord(RecordKind::Heading, std::string(kCommonHeading), Status::pending()));
    // The slow password hashes of every dictionary the run creates are made meanwhile.
    scripts::prepareDictionaryPasswords(dictionariesOfRun(tOldOrg));
    data_.ConCom.Disconnect();
    const bool common = dictionaryReady(heading, data_.commonFile(),
                                        [&] { return data_.fCreateDatabaseCom(); });
    // dictionaryReady() has already failed the heading. Without the common dictionary no catalogue
    // row is imported.
    if (!common) {
      view_.ProgressBarPlus(1);
      outcome = kCommonNotCreated;
    } else {
      try {
        TfData::connectOnce(data_.ConCom, data_.commonFile());
        protocol_.complete(heading, Status::ok());
      } catch (...) {
        const std::string text = failureText();
        protocol_.complete(heading, Status::failed(text));
        showMessage(MessageKind::Error, text);
      }
      view_.processEvents();
      // Counting the dictionaries has moved the cursor, so the walk starts again with First().
      // importOrganization() catches what a row throws, so one failing row does not keep the next
      // from being tried.
      for (tOldOrg.First(); !tOldOrg.Eof(); tOldOrg.Next()) importOrganization();
      data_.ConCom.CloseCachedTables();
      data_.ConCom.Disconnect();
      // Means that the rows were gone through, not that each copy succeeded; single failures are
      // found in outcomes_.
      outcome = kDone;
    }
  }
  if (disconnect) {
    data_.ConCom.Disconnect();
    data_.ConIco.Disconnect();
  }
  std::string logError;
  // The log ends before the report closes, because the separator line is still written here with
  // the observers attached. A log that cannot be written cannot tell of it either, hence the
  // message.
  if (!protocol_.pLogRunEnd(logError)) failure(logError);
  if (options_.report && !options_.report->close()) failure(options_.report->error());
  view_.showProgress(false);
  summary(outcome);
  view_.setBusy(false);
  return outcome;
}

bool ImportRun::dictionaryReady(std::size_t heading, const std::filesystem::path& file,
                                const std::function<bool()>& create) {
  // Has to precede the existence test. The second year of an organization finds the file that this
  // run made a row earlier, and the test below would refuse it as foreign.
  if (created_.count(file)) return true;
  std::error_code ec;
  // exists() follows links, so a link whose target is gone would look like a free place;
  // is_symlink() catches that case.
  if (std::filesystem::exists(file, ec) || std::filesystem::is_symlink(file, ec)) {
    // A dictionary left by an earlier run, or anything else at its place: this run did not
    // make it, so nothing of this run may go into it.
    const std::string text = "Databáza " + file.string() +
                             " už existuje a nebola vytvorená týmto importom !";
    protocol_.complete(heading, Status::failed(text));
    showMessage(MessageKind::Error, "POZOR ! " + text);
    return false;
  }
  if (!create()) {
    protocol_.complete(heading, Status::failed("Databázu " + file.string() +
                                               " nebolo možné vytvoriť !"));
    return false;
  }
  // Entered only after success, so a file left behind by a failed creation is refused when a later
  // row meets it.
  created_.insert(file);
  return true;
}

void ImportRun::importOrganization() {
  // Declared outside the try so that the catch can name the row. When reading the row itself
  // fails, the fields are still empty in that message.
  CatalogueRow row;
  try {
    row = currentCatalogueRow(data_.tOldOrg);

    // Added before the row is checked, so that a refused row also has a heading to carry its
    // refusal.
    const std::size_t heading = protocol_.add(
        textRecord(RecordKind::Heading,
                   std::string(kOrganizationHeading) + row.Ico + " " + row.Naz + " :",
                   Status::pending()));
    // The catalogue's values become directory names, file names and SQL text: a value that
    // would lead anywhere else refuses the row before anything is created for it.
    const auto refusal = catalogueRows_.take(row.Ico, row.Por, row.Rok);
    if (refusal) {
      protocol_.complete(heading, Status::refused(refusal->protocolLine));
      protocol_.add(textRecord(RecordKind::Message, "  " + refusal->protocolLine,
                               Status::refused(refusal->protocolLine)));
      view_.ProgressBarPlus(1);
      showMessage(MessageKind::Error, refusal->message);
      return;
    }
    const std::string yyyy = fourDigitYear(catalogueYear(row.Rok));

    const std::filesystem::path icoFile = data_.organizationFile(row.Ico);
    // The organization's connection stays open from one of its years to the next.
    if (data_.ConIco.ConnectPath != icoFile.string()) data_.ConIco.Disconnect();
    // On false the heading is already completed as failed; the row ends here, and its year is not
    // tried.
    if (!dictionaryReady(heading, icoFile, [&] { return data_.fCreateDatabaseIco(row.Ico); })) {
      view_.ProgressBarPlus(1);
      return;
    }
    TfData::connectOnce(data_.ConIco, icoFile);
    protocol_.complete(heading, Status::ok());
    view_.ProgressBarPlus(1);
    // The year part is passed empty: the DOS names of these tables are built from the table and
    // Por alone.
    for (const runmodel::DictionaryTable& table :
         runmodel::importedTables(runmodel::DictionaryKind::Organization)) {
      transfer_.BatchMoveExecute(runmodel::dosTableName(table, row.Por, ""),
                                 std::string(table.table), "Ico");
      view_.ProgressBarPlus(1);
    }
    importYear(row.Ico, row.Por, row.Naz, yyyy);
    data_.ConIco.CloseCachedTables();
  } catch (...) {
    failure("POZOR ! Chyba pri importe organizácie " + row.Ico + " " + row.Naz + " (" + row.Por +
            ") !\r\n" + failureText());
  }
}

void ImportRun::importYear(const std::string& Ico, const std::string& Por, const std::string& Naz,
                           const std::string& yyyy) {
  // True only while the triggers are off and nobody has yet tried to switch them on again; the
  // catch block goes by it.
  bool triggersOff = false;
  std::size_t heading = 0;
  try {
    // The last two digits go into the DOS table names: "2025" gives "25".
    const std::string YY = yyyy.substr(2, 2);
    heading = protocol_.add(
        textRecord(RecordKind::Heading, std::string(kYearHeading) + yyyy + " :", Status::pending()));
    data_.ConRok.Disconnect();
    const std::filesystem::path rokFile = data_.yearFile(Ico, yyyy);
    if (!dictionaryReady(heading, rokFile, [&] { return data_.fCreateDatabaseRok(Ico, yyyy); })) {
      view_.ProgressBarPlus(1);
      return;
    }
    TfData::connectOnce(data_.ConRok, rokFile);
    // The copies must not run the stock triggers: they would book the movements into the
    // balances on top of the copied balances.
    triggersOff = data_.fDatabaseRokTrigger(false);
    // With the triggers still on nothing is copied. Each table gets a skipped record marked as
    // caused by a failure, and the gauge moves on as it would for a copy.
    if (!triggersOff) {
      protocol_.complete(heading, Status::failed("Triggery sa nepodarilo vypnúť !"));
      view_.ProgressBarPlus(1);
      for (const runmodel::DictionaryTable& table :
           runmodel::importedTables(runmodel::DictionaryKind::Year)) {
        transfer_.skipTransfer(runmodel::dosTableName(table, Por, YY),
                               "Neprenesené, triggery roku nie sú vypnuté !", true);
        view_.ProgressBarPlus(1);
      }
      data_.ConRok.Disconnect();
      return;
    }
    protocol_.complete(heading, Status::ok());
    view_.ProgressBarPlus(1);
    transferYearTables(Por, YY);
    // Cleared before the attempt, so that if switching on throws, the catch block does not try it
    // a second time.
    triggersOff = false;
    // The switch is stored in the dictionary: left off, the main module would book nothing.
    if (!data_.fDatabaseRokTrigger(true)) {
      const std::string text = "  Triggery roku " + yyyy + " sa nepodarilo zapnúť !";
      protocol_.add(textRecord(RecordKind::Message, text, Status::failed(text)));
    }
    data_.ConRok.CloseCachedTables();
    data_.ConRok.Disconnect();
  } catch (...) {
    const std::string text = failureText();
    // An exception during the copies comes after the heading was completed as ok; only a heading
    // still pending may be failed here.
    if (protocol_.records().at(heading).status.kind == runmodel::StatusKind::Pending)
      protocol_.complete(heading, Status::failed(text));
    if (triggersOff && !data_.fDatabaseRokTrigger(true)) {
      const std::string off = "  Triggery roku " + yyyy + " sa nepodarilo zapnúť !";
      protocol_.add(textRecord(RecordKind::Message, off, Status::failed(off)));
    }
    failure("POZOR ! Chyba pri importe organizácie " + Ico + " " + Naz + " (" + Por + ") roku " +
            yyyy + " !\r\n" + text);
  }
}

void ImportRun::transferYearTables(const std::string& Por, const std::string& YY) {
  // forEachYearTable() chooses the tables and hands over a skip status for those not to be copied.
  // The first callback returns whether a copy ran and succeeded, false for a skip; the second lets
  // it read the status of the latest transfer.
  forEachYearTable(
      Por, YY,
      [this](const runmodel::DictionaryTable& table, const std::string& source,
             const std::optional<Status>& skip) {
        bool ran = false;
        if (skip)
          transfer_.skipTransfer(source, skip->message, skip->becauseOfFailure);
        else
          ran = transfer_.BatchMoveExecute(source, std::string(table.table), "Rok");
        view_.ProgressBarPlus(1);
        return ran;
      },
      [this] { return transfer_.lastStatus(); });
}

// kNotStarted has no case, because Import() returns before reaching this point and the refusal has
// been dealt with by then.
void ImportRun::summary(int outcome) const {
  switch (outcome) {
    case kDone:
      showMessage(MessageKind::Information, "Import údajov ukončený !");
      break;
    case kCommonNotCreated:
      showMessage(MessageKind::Error, kCannotRun + "Spoločnú databázu nebolo možné vytvoriť !");
      break;
    case kCatalogueEmpty:
      showMessage(MessageKind::Error, kCannotRun + "Pôvodný číselník organizácií je prázdny !");
      break;
    case kCatalogueNotOpened:
      showMessage(MessageKind::Error,
                  kCannotRun + "Pôvodný číselník organizácií sa nepodarilo otvoriť !");
      break;
    case kCatalogueInUse:
      showMessage(MessageKind::Warning, kCannotRun + "Pravdepodobne program VSQ-Merkato/Sklad-"
                                                     "Export(Dos) nebol ukončený !");
      break;
    case kCatalogueMissing:
      showMessage(MessageKind::Warning, kCannotRun + "Pravdepodobne v programe VSQ-Merkato/"
                                                     "Sklad-Export(Dos) nebol prevedený Export "
                                                     "údajov !");
      break;
    default:
      break;
  }
}

}  // namespace brvimp
