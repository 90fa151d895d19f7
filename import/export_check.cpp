/*
 * Predicts how an import of the export would end by going through its steps on scratch
 * dictionaries. run() records the preconditions, opens the organization catalogue, creates the
 * common dictionary and then hands each catalogue row to checkOrganization(), which checks the
 * organization's tables and passes on to checkYear(). Each table ends in checkTable() or
 * skipTable(); both leave its status in lastStatus_, from which the year's gates decide about
 * dependent tables. Results go to the shared protocol as records, while refusals and failures that
 * concern the whole run are also noted in outcomes_.
 */
#include "import/export_check.h"

#include "engine/base/text.h"
#include "engine/dbf/file_lookup.h"
#include "engine/dbf/free_table.h"
#include "import/catalogue_values.h"
#include "import/code_page_precheck.h"
#include "import/copy_gates.h"
#include "import/import_protocol.h"
#include "import/table_transfer.h"
#include "shared/file_ops.h"
#include "shared/run/dictionary_tables.h"

namespace brvimp {

namespace {

using runmodel::RecordKind;
using runmodel::RunRecord;
using runmodel::Status;
using runmodel::textRecord;

// Refused records shown in the protocol per table; the report has them all.
constexpr std::size_t kFailuresShown = 20;

// A finding is a message record that also carries a name, such as "code_page", beside its readable
// text.
RunRecord finding(std::string text, std::string name, Status status) {
  RunRecord record = textRecord(RecordKind::Message, std::move(text), std::move(status));
  record.finding = std::move(name);
  return record;
}

// Record 7 with field A, value x, reason r and code 5 reads: záznam 7, pole A = "x": r (kód 5).
// Without a field name the field part is left out.
std::string failureLine(const runmodel::RecordFailure& f) {
  std::string line = "    záznam " + std::to_string(f.record);
  if (!f.field.empty()) line += ", pole " + f.field + " = \"" + f.value + "\"";
  return line + ": " + f.reason + " (kód " + std::to_string(f.code) + ")";
}

}  // namespace

ExportCheck::ExportCheck(runmodel::RunProtocol& protocol, TfData& data, CheckOptions options)
    : protocol_(protocol),
      data_(data),
      options_(std::move(options)),
      tableCheck_(data.tOld, data.tNew) {
  protocol_.addObserver(&recorder_);
}

// The protocol is only referenced and must outlive this object; it was given a pointer to
// recorder_, which has to be withdrawn before that member is destroyed.
ExportCheck::~ExportCheck() { protocol_.removeObserver(&recorder_); }

void ExportCheck::preconditions() {
  // What the import refuses before it creates anything: the check goes on, so that one run
  // tells everything, and the refusal decides its exit status.
  std::error_code ec;
  // options_.paths names the real installation, while data_ works below the scratch directory;
  // this test has to look at the real one.
  if (std::filesystem::exists(options_.paths.PathWin + "COMMON/bvcom.add", ec)) {
    const std::string text = "  Výstupný adresár WIN nie je prázdny ! " + options_.paths.PathWin;
    protocol_.add(finding(text, "data_directory", Status::refused(text)));
    outcomes_.refuse(text);
  }
  const platform::CodePage configured = options_.exportCodePage;
  if (const auto suspected = suspectedCodePage(options_.exportDir, configured)) {
    const std::string warning = codePageWarning(*suspected, configured);
    // With codePageOk the warning is still recorded, but with status ok, and it does not refuse
    // the run.
    if (options_.codePageOk) {
      protocol_.add(finding("  " + warning, "code_page", Status::ok()));
    } else {
      protocol_.add(finding("  " + warning, "code_page", Status::refused(warning)));
      outcomes_.refuse(warning);
    }
  } else {
    protocol_.add(finding("  Text exportu zodpovedá nastavenej kódovej stránke.", "code_page",
                          Status::ok()));
  }
}

// On success the catalogue stays open, and run() walks and closes it.
bool ExportCheck::catalogueReadable() {
  TAdsTable& catalogue = data_.tOldOrg;
  catalogue.Close();
  catalogue.DatabaseName = options_.exportDir;
  catalogue.TableName = "k___corg";
  const auto file = engine::dbf::findFileNoCase(catalogue.DatabasePath(), "k___corg.dbf");
  std::string text;
  std::string message;
  // The order matters: a file must exist before it can be tested for use, and the table must be
  // open before its records are counted. The first test that fails supplies the text, so an empty
  // text means that the catalogue can be read.
  if (!file)
    text = "Pôvodný číselník organizácií neexistuje ! Pravdepodobne EXPORT nebol prevedený !";
  else if (shared::fFileInUse(*file))
    text = "Pôvodný číselník organizácií nie je prístupný ! Pravdepodobne EXPORT nie je "
           "ukončený !";
  else if (!TableTransfer::fOpenTable(catalogue, message))
    text = "Pôvodný číselník organizácií sa nepodarilo otvoriť !";
  else if (catalogue.RecordCount() < 1)
    text = "Pôvodný číselník organizácií je prázdny !";
  if (text.empty()) return true;
  protocol_.add(textRecord(RecordKind::Message, text, Status::failed(text)));
  return false;
}

void ExportCheck::run() {
  protocol_.add(textRecord(RecordKind::RunHeader, runTitle("KONTROLA EXPORTU")));
  protocol_.add(textRecord(RecordKind::RunHeader,
                           "Vstupný adresár DOS      : " + options_.exportDir));
  protocol_.add(textRecord(RecordKind::RunHeader,
                           "Výstupný adresár WINDOWS : " + options_.paths.PathDat));
  preconditions();
  if (catalogueReadable()) {
    // Headings start as pending and are completed through the returned index once their dictionary
    // is made or has failed.
    const std::size_t heading = protocol_.add(
        textRecord(RecordKind::Heading, std::string(kCommonHeading), Status::pending()));
    if (!data_.fCreateDatabaseCom()) {
      const std::string text = "Spoločnú databázu nebolo možné vytvoriť !";
      protocol_.complete(heading, Status::failed(text));
      outcomes_.failure(text);
    } else {
      protocol_.complete(heading, Status::ok());
      TAdsTable& catalogue = data_.tOldOrg;
      for (catalogue.First(); !catalogue.Eof(); catalogue.Next()) {
        try {
          checkOrganization();
        } catch (const std::exception& e) {
          // The import ends such an organization with a message, and goes on with the next.
          outcomes_.failure(std::string("POZOR ! Chyba pri kontrole organizácie: ") + e.what());
        }
      }
    }
    data_.tOldOrg.Close();
  }
  data_.ConRok.Disconnect();
  data_.ConIco.Disconnect();
  data_.ConCom.Disconnect();
  protocol_.add(textRecord(RecordKind::Footer, ""));
}

// One catalogue row stands for one organization in one year, so an organization with several years
// comes through here several times. Its dictionary is made once, but its organization tables are
// checked again for each accepted row, because their source names depend on the row's Por.
void ExportCheck::checkOrganization() {
  const auto [Ico, Por, Naz, Rok] = currentCatalogueRow(data_.tOldOrg);
  const std::size_t heading = protocol_.add(textRecord(
      RecordKind::Heading, std::string(kOrganizationHeading) + Ico + " " + Naz + " :",
      Status::pending()));
  // A refused row ends here: no dictionary is made for it, and neither its organization tables nor
  // its year are checked.
  const auto refusal = catalogueRows_.take(Ico, Por, Rok);
  if (refusal) {
    protocol_.complete(heading, Status::refused(refusal->protocolLine));
    protocol_.add(textRecord(RecordKind::Message, "  " + refusal->protocolLine,
                             Status::refused(refusal->protocolLine)));
    return;
  }
  const std::string yyyy = fourDigitYear(catalogueYear(Rok));

  // The scratch organization dictionary, made as the import makes the real one.
  const std::filesystem::path icoFile = data_.organizationFile(Ico);
  // Consecutive rows of one organization keep the connection; a different dictionary file needs
  // the old one released first.
  if (data_.ConIco.ConnectPath != icoFile.string()) data_.ConIco.Disconnect();
  // Only a successful creation is remembered, so after a failure the next row of the same
  // organization tries again.
  if (!organizationsMade_.count(Ico)) {
    if (!data_.fCreateDatabaseIco(Ico)) {
      protocol_.complete(heading, Status::failed("Databázu " + realPath(icoFile).string() +
                                                 " nebolo možné vytvoriť !"));
      return;
    }
    organizationsMade_.insert(Ico);
  }
  TfData::connectOnce(data_.ConIco, icoFile);
  // Completed before the tables are checked, so an observer that prints finished records shows the
  // heading above its tables.
  protocol_.complete(heading, Status::ok());
  for (const runmodel::DictionaryTable& table :
       runmodel::importedTables(runmodel::DictionaryKind::Organization))
    checkTable(runmodel::dosTableName(table, Por, ""), std::string(table.table), data_.ConIco,
               icoFile);
  checkYear(Ico, Por, yyyy);
  data_.ConIco.CloseCachedTables();
}

void ExportCheck::checkYear(const std::string& Ico, const std::string& Por,
                            const std::string& yyyy) {
  // Relies on a four-digit year: "1998" gives "98" for the DOS table names.
  const std::string YY = yyyy.substr(2, 2);
  const std::size_t heading = protocol_.add(
      textRecord(RecordKind::Heading, std::string(kYearHeading) + yyyy + " :", Status::pending()));
  // The return after a failed trigger step leaves ConRok connected, so each year starts by
  // disconnecting whatever the last one left.
  data_.ConRok.Disconnect();
  const std::filesystem::path rokFile = data_.yearFile(Ico, yyyy);
  if (!data_.fCreateDatabaseRok(Ico, yyyy)) {
    protocol_.complete(heading, Status::failed("Databázu " + realPath(rokFile).string() +
                                               " nebolo možné vytvoriť !"));
    return;
  }
  TfData::connectOnce(data_.ConRok, rokFile);
  if (!data_.fDatabaseRokTrigger(false)) {
    protocol_.complete(heading, Status::failed("Triggery sa nepodarilo vypnúť !"));
    return;
  }
  protocol_.complete(heading, Status::ok());
  // The step answers whether the copy ran, and the second function then fetches the status. Both
  // branches must therefore set lastStatus_ before they return, or the gates would judge dependent
  // tables by the previous table's result.
  forEachYearTable(
      Por, YY,
      [&](const runmodel::DictionaryTable& table, const std::string& source,
          const std::optional<Status>& skip) {
        if (skip) {
          skipTable(source, *skip);
          return false;
        }
        return checkTable(source, std::string(table.table), data_.ConRok, rokFile);
      },
      [this] { return lastStatus_; });
  // Tables and connection are released first, because the directory that holds their dictionary is
  // deleted next.
  data_.ConRok.CloseCachedTables();
  data_.ConRok.Disconnect();
  // The next year of this organization gets a scratch dictionary of its own, as in the import.
  std::error_code ec;
  std::filesystem::remove_all(rokFile.parent_path(), ec);
}

// Swaps the scratch root for the real one by text alone, without touching the disk: with roots
// "/tmp/s/" and "/srv/d/", "/tmp/s/A/b.add" becomes "/srv/d/A/b.add". The file must lie below
// data_.PathWin, otherwise the relative part would climb out with "..".
std::filesystem::path ExportCheck::realPath(const std::filesystem::path& scratchFile) const {
  const std::filesystem::path relative = scratchFile.lexically_relative(data_.PathWin);
  return (std::filesystem::path(options_.paths.PathWin) / relative).lexically_normal();
}

// A skipped table still gets a transfer record with its source, so it appears in the protocol
// beside the checked ones.
void ExportCheck::skipTable(const std::string& OldName, const Status& status) {
  RunRecord record;
  record.kind = RecordKind::TableTransfer;
  record.source = OldName + ".dbf";
  const auto file = engine::dbf::findFileNoCase(options_.exportDir, record.source);
  // When the file is not found, the path where it was expected is recorded instead.
  record.sourcePath = file ? file->string() : options_.exportDir + record.source;
  record.status = status;
  lastStatus_ = status;
  protocol_.add(std::move(record));
}

bool ExportCheck::checkTable(const std::string& OldName, const std::string& table,
                             TAdsConnection& scratch,
                             const std::filesystem::path& scratchDictionary) {
  // The destination as the import would name it: below the real data directory.
  const std::string destinationPath =
      (realPath(scratchDictionary).parent_path() / table).string();
  std::string shown = destinationPath;
  // A prefix test: with PathDat "/srv/d/", the destination "/srv/d/A/T" is shown as ".../A/T", and
  // a path elsewhere stays whole.
  if (shown.rfind(options_.paths.PathDat, 0) == 0)
    shown = ".../" + shown.substr(options_.paths.PathDat.size());

  TableCheckResult result =
      tableCheck_.check(options_.exportDir, OldName, table, scratch, shown, destinationPath);
  lastStatus_ = result.transfer.status;
  const RunRecord transfer = result.transfer;
  // The transfer goes in first, so that its findings, refused records and dropped fields follow it
  // as details.
  protocol_.add(transfer);
  for (RunRecord& f : result.findings) protocol_.add(std::move(f));
  const std::vector<runmodel::RecordFailure>& failures = transfer.recordFailures;
  for (std::size_t i = 0; i < failures.size() && i < kFailuresShown; ++i)
    protocol_.add(textRecord(RecordKind::Message, failureLine(failures[i])));
  // With 25 refused records, 20 are listed and this line counts the other 5; with exactly 20 it is
  // left out.
  if (failures.size() > kFailuresShown)
    protocol_.add(textRecord(RecordKind::Message,
                             "    ... a ďalších " + std::to_string(failures.size() - kFailuresShown) +
                                 " záznamov (všetky sú v reporte)"));
  if (!transfer.droppedFields.empty()) {
    std::string names;
    for (const std::string& field : transfer.droppedFields)
      names += (names.empty() ? "" : ", ") + field;
    protocol_.add(textRecord(RecordKind::Message,
                             "    Polia bez cieľového poľa (neprenesú sa): " + names));
  }
  return result.ran;
}

}  // namespace brvimp
