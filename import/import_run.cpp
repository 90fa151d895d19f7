#include "import/import_run.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include "engine/dbf/file_lookup.h"
#include "engine/dbf/free_table.h"
#include "engine/text.h"
#include "import/catalogue_values.h"
#include "import/code_page_precheck.h"
#include "platform/ui/dialogs.h"
#include "shared/file_ops.h"

namespace brvimp {

namespace {

using platform::ui::MessageAnswer;
using platform::ui::MessageButtons;
using platform::ui::MessageKind;
using platform::ui::showMessage;

const std::string kCannotRun = "POZOR ! Import údajov nie je možné previesť !\r\r";

// The sixteen tables of a year in their order; `gate` is the transfer whose success the
// table depends on (0 = none).
struct YearTable {
  const char* code;
  const char* destination;
};
constexpr YearTable kYearTables[16] = {
    {"cale", "cis_ale"}, {"cdod", "cis_dod"}, {"cnor", "cis_nor"}, {"codo", "cis_odo"},
    {"cpoh", "cis_poh"}, {"crok", "cis_rok"}, {"jeev", "jed_evi"}, {"kaev", "kar_evi"},
    {"kapo", "kar_poh"}, {"kaes", "kar_evs"}, {"noev", "nor_evi"}, {"nopo", "nor_poh"},
    {"prev", "pri_evi"}, {"prpo", "pri_poh"}, {"vyev", "vyd_evi"}, {"vypo", "vyd_poh"}};

std::string nowText(const char* format) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

std::string trimmed(const std::string& s) { return std::string(engine::trimBlanks(s)); }

std::string failureText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

ImportRun::ImportRun(ImportProtocol& protocol, ImportView& view, TfData& data, ImportPaths paths,
                     RunOptions options)
    : protocol_(protocol),
      view_(view),
      data_(data),
      paths_(std::move(paths)),
      options_(options),
      transfer_(protocol, view, data, options.report) {}

int ImportRun::gaugeMaximum(int catalogueRows, bool common) {
  return 19 * catalogueRows + 1 + (common ? 2 : 0);
}

bool ImportRun::preconditions() {
  if (view_.dirImportText().empty()) {
    showMessage(MessageKind::Error,
                kCannotRun + "Vstupný adresár DOS nie je zadaný ! Pravdepodobne nie je "
                             "inštalovaná verzia Kontaro(Dos) v7.40 !");
    return false;
  }
  if (view_.dirExportText().empty()) {
    showMessage(MessageKind::Error, kCannotRun + "Výstupný adresár WIN nie je zadaný !");
    return false;
  }
  std::error_code ec;
  if (std::filesystem::exists(paths_.PathWin + "COMMON/bvcom.add", ec)) {
    showMessage(MessageKind::Warning, kCannotRun + "Výstupný adresár WIN nie je prázdny !");
    return false;
  }
  // The export's text is checked before anything is created: a wrong code page would garble
  // every copied table.
  const platform::CodePage configured = engine::dbf::oemCodePage();
  if (const auto suspected = suspectedCodePage(view_.dirImportText(), configured)) {
    const std::string warning = codePageWarning(*suspected, configured);
    switch (options_.codePage) {
      case CodePagePolicy::Ask:
        if (showMessage(MessageKind::Warning, warning + "\r\rPokračovať v importe ?",
                        MessageButtons::YesNo) != MessageAnswer::Yes)
          return false;
        break;
      case CodePagePolicy::Refuse:
        showMessage(MessageKind::Warning, warning);
        return false;
      case CodePagePolicy::Accept:
        showMessage(MessageKind::Warning, warning);
        break;
    }
  }
  return showMessage(MessageKind::Confirmation, "Spustiť import údajov ?",
                     MessageButtons::YesNo) == MessageAnswer::Yes;
}

int ImportRun::Import() {
  if (!preconditions()) return kNotStarted;

  view_.setBusy(true);
  protocol_.pLogRunStart();
  protocol_.ListBoxItemsAdd("IMPORT ÚDAJOV zo dňa " + nowText("%d.%m.%Y") + " čas " +
                            nowText("%H:%M:%S"));
  protocol_.ListBoxItemsAdd("Vstupný adresár DOS      : " + trimmed(view_.dirImportText()));
  protocol_.ListBoxItemsAdd("Výstupný adresár WINDOWS : " + trimmed(view_.dirExportText()));
  view_.processEvents();

  int outcome = kDone;
  bool disconnect = true;  // steps that end before the catalogue opens skip the disconnects
  TAdsTable& tOldOrg = data_.tOldOrg;
  tOldOrg.Close();
  tOldOrg.DatabaseName = view_.dirImportText();
  tOldOrg.TableName = "k___corg";
  const auto catalogue = engine::dbf::findFileNoCase(tOldOrg.DatabasePath(), "k___corg.dbf");
  std::string message;
  if (!catalogue) {
    protocol_.ListBoxItemsAdd(
        "Pôvodný číselník organizácií neexistuje ! Pravdepodobne EXPORT nebol prevedený !");
    outcome = kCatalogueMissing;
    disconnect = false;
  } else if (shared::fFileInUse(*catalogue)) {
    protocol_.ListBoxItemsAdd(
        "Pôvodný číselník organizácií nie je prístupný ! Pravdepodobne EXPORT nie je ukončený !");
    outcome = kCatalogueInUse;
    disconnect = false;
  } else if (!TableTransfer::fOpenTable(tOldOrg, message)) {
    protocol_.ListBoxItemsAdd("Pôvodný číselník organizácií sa nepodarilo otvoriť !");
    outcome = kCatalogueNotOpened;
  } else if (tOldOrg.RecordCount() < 1) {
    protocol_.ListBoxItemsAdd("Pôvodný číselník organizácií je prázdny !");
    outcome = kCatalogueEmpty;
  } else {
    view_.showProgress(true);
    view_.gaugeReset(gaugeMaximum(tOldOrg.RecordCount(), view_.commonChecked()));
    protocol_.ListBoxItemsAdd(fStrLengthLeft("SPOLOČNÉ SÚBORY :", 89));
    data_.ConCom.Disconnect();
    std::error_code ec;
    const bool common = std::filesystem::exists(data_.commonFile(), ec) ||
                        data_.fCreateDatabaseCom();
    if (!common) {
      protocol_.ListBoxLastAdd("Chyba");
      view_.ProgressBarPlus(1);
      outcome = kCommonNotCreated;
    } else {
      protocol_.ListBoxLastAdd("Ok");
      try {
        TfData::connectOnce(data_.ConCom, data_.commonFile());
      } catch (...) {
        // Not named by the steps; reported like any other failure the run meets, and the
        // organizations then fail one by one on the missing connection.
        showMessage(MessageKind::Error, failureText());
      }
      view_.processEvents();
      for (tOldOrg.First(); !tOldOrg.Eof(); tOldOrg.Next()) importOrganization();
      data_.ConCom.CloseCachedTables();
      data_.ConCom.Disconnect();
      outcome = kDone;
    }
  }
  if (disconnect) {
    data_.ConCom.Disconnect();
    data_.ConIco.Disconnect();
  }
  protocol_.pLogRunEnd();
  view_.showProgress(false);
  summary(outcome);
  view_.setBusy(false);
  return outcome;
}

void ImportRun::importOrganization() {
  std::string Ico, Por, Naz, Rok;
  try {
    TAdsTable& org = data_.tOldOrg;
    Ico = org.FieldByName("Ico").AsString();
    Por = org.FieldByName("Por").AsString();
    Naz = org.FieldByName("Naz").AsString();
    Rok = org.FieldByName("Rok").AsString();

    protocol_.ListBoxItemsAdd(
        fStrLengthLeft("ORGANIZÁCIA " + printable(Ico) + " " + Naz + " :", 89));
    // The catalogue's values become directory names, file names and SQL text: a value that
    // would lead anywhere else refuses the row before anything is created for it.
    if (const auto refusal = refuseCatalogueRow(Ico, Por, Rok)) {
      protocol_.ListBoxLastAdd("Chyba");
      protocol_.ListBoxItemsAdd("  " + refusal->protocolLine);
      view_.ProgressBarPlus(1);
      showMessage(MessageKind::Error, refusal->message);
      return;
    }
    std::error_code ec;
    const std::filesystem::path icoFile = data_.organizationFile(Ico);
    // The organization's connection stays open from one of its years to the next.
    if (data_.ConIco.ConnectPath != icoFile.string()) data_.ConIco.Disconnect();
    if (!std::filesystem::exists(icoFile, ec) && !data_.fCreateDatabaseIco(Ico)) {
      protocol_.ListBoxLastAdd("Chyba");
      view_.ProgressBarPlus(1);
      return;
    }
    protocol_.ListBoxLastAdd("Ok");
    view_.ProgressBarPlus(1);
    TfData::connectOnce(data_.ConIco, icoFile);
    transfer_.BatchMoveExecute("k" + Por + "__cobd", "cis_obd", "Ico");
    view_.ProgressBarPlus(1);

    const int year = catalogueYear(Rok);
    importYear(Ico, Por, Naz, year);
    data_.ConIco.CloseCachedTables();
  } catch (...) {
    showMessage(MessageKind::Error, "POZOR ! Chyba pri importe organizácie " + Ico + " " + Naz +
                                        " (" + Por + ") !\r\n" + failureText());
  }
}

void ImportRun::importYear(const std::string& Ico, const std::string& Por, const std::string& Naz,
                           int year) {
  const std::string yyyy = fourDigitYear(year);
  bool triggersOff = false;
  try {
    const std::string YY = yyyy.substr(2, 2);
    protocol_.ListBoxItemsAdd(fStrLengthLeft("  ROK " + yyyy + " :", 89));
    data_.ConRok.Disconnect();
    std::error_code ec;
    const std::filesystem::path rokFile = data_.yearFile(Ico, yyyy);
    if (!std::filesystem::exists(rokFile, ec) && !data_.fCreateDatabaseRok(Ico, yyyy)) {
      protocol_.ListBoxLastAdd("Chyba");
      view_.ProgressBarPlus(1);
      return;
    }
    protocol_.ListBoxLastAdd("Ok");
    view_.ProgressBarPlus(1);
    TfData::connectOnce(data_.ConRok, rokFile);
    triggersOff = data_.fDatabaseRokTrigger(false);
    transferYearTables(Por, YY);
    triggersOff = false;
    data_.fDatabaseRokTrigger(true);
    data_.ConRok.CloseCachedTables();
    data_.ConRok.Disconnect();
  } catch (...) {
    const std::string text = failureText();
    // The switch is stored in the dictionary: left off, the main module would book nothing.
    if (triggersOff) data_.fDatabaseRokTrigger(true);
    showMessage(MessageKind::Error, "POZOR ! Chyba pri importe organizácie " + Ico + " " + Naz +
                                        " (" + Por + ") roku " + yyyy + " !\r\n" + text);
  }
}

void ImportRun::transferYearTables(const std::string& Por, const std::string& YY) {
  auto move = [&](int i) {
    return transfer_.BatchMoveExecute("k" + Por + YY + kYearTables[i].code,
                                      kYearTables[i].destination, "Rok");
  };
  for (int i = 0; i < 7; ++i) {
    move(i);
    view_.ProgressBarPlus(1);
  }
  // Stock cards, then their opening entries and balances, only when the cards came over.
  if (move(7)) {
    view_.ProgressBarPlus(1);
    move(8);
    view_.ProgressBarPlus(1);
    move(9);
    view_.ProgressBarPlus(1);
  } else {
    view_.ProgressBarPlus(3);
  }
  // Norm sheets, receipts, issues: the lines only when their documents came over.
  for (int first : {10, 12, 14}) {
    if (move(first)) {
      view_.ProgressBarPlus(1);
      move(first + 1);
      view_.ProgressBarPlus(1);
    } else {
      view_.ProgressBarPlus(2);
    }
  }
}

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
