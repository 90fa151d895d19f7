/*
 * Decides whether a run may start and puts its result into words. formCreateChecks fills a Startup
 * from top to bottom and leaves proceed false until its last check has passed. startChecks then
 * works on the versioned data directory and fills the two lists a run walks through.
 * writeRunHeader and StartKoniec frame the run's records in the protocol. StartKoniec can itself
 * add an error, so its return value, not the count passed in, is the run's final count.
 */
#include "reindex/program.h"

#include <QDateTime>

#include <system_error>

#include "platform/ui/dialogs.h"
#include "reindex/helpers.h"
#include "shared/run/log_file.h"
#include "shared/installation_directory.h"
#include "shared/file_ops.h"
#include "shared/run/text_columns.h"

namespace reindex {

namespace fs = std::filesystem;
using platform::ui::MessageAnswer;
using platform::ui::MessageButtons;
using platform::ui::MessageKind;
using platform::ui::showMessage;
using runmodel::RecordKind;
using runmodel::Status;

namespace {

// Ends the warnings after which no run is possible; the two leading "\r" set it off from the
// reason before it.
constexpr const char* kCannotRun = "\r\rReindexácia nemôže byť prevedená !";

}  // namespace

// The cut goes by characters, not by dots, so it relies on a one-digit major and minor number. A
// shorter or empty version comes back unchanged.
std::string shortVersion(const std::string& version) { return version.substr(0, 3); }

// Shows nothing itself: a problem in finding the directory travels along as text, and
// formCreateChecks shows it.
StartupInputs startupInputs(const fs::path& programPath, const std::optional<fs::path>& given) {
  shared::InstallationDirectory found = shared::findInstallationDirectory(programPath, given);
  return {programPath, std::move(found.directory), std::move(found.problem)};
}

// The window's texts are all set before the first check that can return, so a caller has them even
// when proceed stays false.
Startup formCreateChecks(const StartupInputs& inputs) {
  Startup s;
  // The date shown to the user is the executable's FileDescription, which fVerInfo hands back
  // first.
  fVerInfo(inputs.programPath, s.ownDate, s.ownVersion);
  s.statusText =
      "  Borvana - Reindexácia v" + s.ownVersion + " zo dňa " + s.ownDate + " ...";
  std::string mainDate;
  const std::string installDir = fInstallDir(inputs.installDir);
  // The fVerInfo result for a file that does not exist. A main program that is there but has no
  // readable version gives another code and still goes through the comparison below.
  constexpr int kFileMissing = 3;
  // An installation of these programs alone, without the module's main program, has no
  // version to compare: that is said, and the run is not held up by a question.
  const bool mainMissing =
      !installDir.empty() &&
      fVerInfo(fs::path(installDir) / std::string(kMainProgram), mainDate, s.mainVersion) ==
          kFileMissing;
  const std::string own = shortVersion(s.ownVersion);
  const std::string main = shortVersion(s.mainVersion);
  s.caption = "Borvana - Reindexácia súborov v" + own;
  s.labVer = "v" + own;
  if (mainMissing) {
    s.labVer += " (hlavný program nenájdený)";
    s.mainProgramNote = "Hlavný program Borvana " + std::string(kMainProgram) +
                        " v inštalačnom adresári " + installDir +
                        " nie je, verzie sa neporovnávajú.";
  } else if (main != own) {
    s.labVer += " (aktuálna verzia v" + main + ")";
  }
  s.protocolHint =
      (inputs.programPath.parent_path() / (std::string(kProgramName) + ".log")).string();

  // Comes before the version question and fPathDat, since both depend on an installation
  // directory.
  if (!inputs.installDirProblem.empty()) {
    showMessage(MessageKind::Warning, inputs.installDirProblem + kCannotRun);
    return s;
  }
  if (!mainMissing && main != own &&
      showMessage(MessageKind::Warning,
                  "Základná verzia programu Borvana v" + main +
                      " sa nezhoduje s aktuálnou verziou Reindexácie v" + own +
                      " !\r\rNapriek tomu pokračovať?",
                  MessageButtons::YesNo) != MessageAnswer::Yes)
    return s;

  s.dat = fPathDat(inputs.installDir);
  if (s.dat.empty()) {
    showMessage(MessageKind::Warning,
                std::string("Adresár hlavnej databázy Borvana nie je známy !") + kCannotRun);
    return s;
  }
  // With the error code overload, a directory that cannot be examined counts as not existing
  // instead of throwing.
  std::error_code ec;
  if (!fs::is_directory(s.dat, ec)) {
    showMessage(MessageKind::Warning,
                "Adresár hlavnej databázy Borvana " + s.dat + " neexistuje !" + kCannotRun);
    return s;
  }
  s.datVer = s.dat + "/BRVN-D" + s.ownVersion.substr(0, 1) +
             (s.ownVersion.size() > 2 ? s.ownVersion.substr(2, 1) : std::string());
  if (!fs::is_directory(s.datVer, ec)) {
    showMessage(MessageKind::Warning, "Adresár aktuálnej databázy Borvana " + trimmed(s.datVer) +
                                          " neexistuje !" + kCannotRun);
    return s;
  }
  // Has to be read before a run starts, because ReindexProtocol rewrites the same file with
  // nothing but its own lines. A missing log just leaves the list empty.
  if (fs::exists(std::string(kLogFile), ec))
    s.previousProtocol = runmodel::readLogLines(std::string(kLogFile));
  s.proceed = true;
  return s;
}

// The lists are filled last, so Empty and CommonInUse leave them as they were.
StartCheck startChecks(const std::string& datVer, std::vector<std::string>& icoList,
                       std::vector<std::string>& rokList,
                       const std::function<void(int milliseconds)>& wait) {
  if (shared::fDirSize(datVer, true) < 1) {
    showMessage(MessageKind::Information, "Aktuálny adresár databázy Borvana " + trimmed(datVer) +
                                              " je prázdny !\r\rNie je čo reindexovať !");
    return StartCheck::Empty;
  }
  // There is no limit on the tries: the loop ends when the file is free or the user answers
  // anything but Retry. The pause is left to the caller's `wait`.
  while (shared::fFileInUse(datVer + "/COMMON/bvcom.add")) {
    if (showMessage(MessageKind::Warning,
                    "Databázu Borvana práve niekto používa!\r\rUkončite prácu v module BORVANA "
                    "a skúste znova ...",
                    MessageButtons::AbortRetry) != MessageAnswer::Retry)
      return StartCheck::CommonInUse;
    wait(500);
  }
  // Both lists must have entries, so organizations without a single year directory do not start a
  // run either. After a failed scan the lists may hold a part of the entries, which must not be
  // taken for the whole.
  if (!fDirIcoRok(datVer, icoList, rokList) || icoList.empty() || rokList.empty())
    return StartCheck::NothingListed;
  return StartCheck::Go;
}

void writeRunHeader(ReindexProtocol& protocol, const std::string& fileVersion,
                    const std::string& datVer) {
  // The clock is read once, so that the date and the time belong together even around midnight.
  const QDateTime now = QDateTime::currentDateTime();
  const std::string when =
      now.toString("dd.MM.yyyy").toStdString() + " " + now.toString("hh:mm:ss").toStdString();
  protocol.add(runmodel::textRecord(
      RecordKind::RunHeader,
      "REINDEXÁCIA SÚBOROV v" + shortVersion(fileVersion) + std::string(23, ' ') + when));
  protocol.add(runmodel::textRecord(RecordKind::RunHeader,
                                    "Adresár na reindexáciu : " + trimmed(datVer)));
  // The same width of 66 as the rules StartKoniec writes.
  protocol.add(runmodel::textRecord(RecordKind::RunHeader, std::string(66, '-')));
}

int StartKoniec(ReindexProtocol& protocol, int neuspesne, bool complete, const std::string& dat) {
  const std::string prefix = complete ? "KOMPLETNÁ " : "";
  protocol.add(runmodel::textRecord(RecordKind::Footer, std::string(66, '-')));
  // The marker is written before the summary is composed, so that its failure still shows there.
  // With 0 errors and an unwritable marker the count becomes 1, the summary reads NEÚSPEŠNE and 1
  // is returned. After a run with errors the marker is not touched.
  if (neuspesne == 0) {
    std::string error;
    if (!fIndXP(dat, error)) {
      ++neuspesne;
      protocol.add(runmodel::textRecord(RecordKind::Message, "Značka verzie brvn-ver.inf",
                                        Status::failed(error)));
      showMessage(MessageKind::Error, "POZOR !\r" + error);
    }
  }
  runmodel::RunRecord summary = runmodel::textRecord(
      RecordKind::Summary, prefix + "REINDEXÁCIA DOKONČENÁ - " +
                               (neuspesne != 0 ? "NEÚSPEŠNE" : "ÚSPEŠNE"));
  // The count stands in the 13-character detail column and runs on when longer, so that a
  // count of 10 or more is shown whole.
  if (neuspesne != 0) {
    // loggedRecord recognises a failed summary in an old log by this label at the start of the
    // detail column, so both must keep using the same constant.
    summary.detail = std::string(kErrorCountLabel) + std::to_string(neuspesne);
    summary.status = Status::failed(summary.detail);
  }
  protocol.add(summary);
  protocol.add(runmodel::textRecord(RecordKind::Footer, std::string(66, '=')));
  return neuspesne;
}

// Call it after closeReport, since closing can be what sets the report failure. Both messages can
// appear, and neither changes the error count that StartKoniec returned.
void reportFileFailures(const ReindexProtocol& protocol) {
  if (!protocol.logFailure().empty())
    showMessage(MessageKind::Error, "POZOR ! Protokol sa nepodarilo uložiť !\r\r" +
                                        runmodel::printableLine(protocol.logFailure()));
  if (!protocol.reportFailure().empty())
    showMessage(MessageKind::Error, "POZOR ! Správu behu sa nepodarilo zapísať !\r\r" +
                                        runmodel::printableLine(protocol.reportFailure()));
}

// Callers must test the result for null; the user has been told the reason by then.
std::unique_ptr<TfData> makeDataModule() {
  try {
    return std::make_unique<TfData>();
  } catch (const std::exception& e) {
    showMessage(MessageKind::Error,
                std::string("POZOR ! Nastavenie hesiel nie je možné použiť !\r\r") +
                    runmodel::printableLine(e.what()) + kCannotRun);
    return nullptr;
  }
}

// `showSuccess` affects only a run without errors; a failed one shows its dialog in automatic mode
// too.
void showOutcome(int neuspesne, bool complete, int rei, int opr, bool showSuccess) {
  const std::string what = complete ? "Kompletná reindexácia" : "Reindexácia";
  if (neuspesne != 0) {
    showMessage(MessageKind::Error, "POZOR ! " + what + " dokončená - NEÚSPEŠNE !\r\rPočet chýb: " +
                                        std::to_string(neuspesne));
    return;
  }
  if (!showSuccess) return;
  // With rei 5 and opr 2 the text gives 5 files, 2 of them repairs; with rei 0 it says that
  // nothing was changed.
  showMessage(MessageKind::Information,
              what + " dokončená - ÚSPEŠNE !\r\r" +
                  (rei > 0 ? "Reindexované súbory: " + std::to_string(rei) +
                                 " (z toho opravy: " + std::to_string(opr) + ")"
                           : std::string("Bez vykonaných zmien !")));
}

}  // namespace reindex
