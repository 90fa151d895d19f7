/*
 * Reindexes the tables of each listed organization and then of its years, one dictionary at a time
 * over the single connection data_.ConNew. Execute sizes the gauge and calls organization for each
 * entry, which calls year for the matching year entries; both pass their tables to pReindex.
 * Progress goes out through view_: a record is added when work begins and updated by its index
 * once the result is known. Errors add up in state_.xNeuspesne. A dictionary that fails is
 * reported and the run goes on with the next one.
 */
#include "reindex/reindex_run.h"

#include <chrono>

#include "reindex/helpers.h"
#include "reindex/protocol.h"
#include "reindex/reindex_table.h"
#include "shared/run/dictionary_tables.h"

namespace reindex {

using runmodel::DictionaryKind;
using runmodel::RecordKind;
using runmodel::RunRecord;
using runmodel::Status;

namespace {

// The dictionary's path goes into the record beside the text, so a heading can be tied to its file
// without parsing the line.
RunRecord heading(std::string text, std::string dictionary) {
  RunRecord r = runmodel::textRecord(RecordKind::Heading, std::move(text));
  r.dictionary = std::move(dictionary);
  return r;
}

}  // namespace

// Each caption carries the current error count along, so the view needs no separate call when an
// error is added.
void ReindexRun::label(const std::string& caption) { view_.DoLabel(caption, state_.xNeuspesne); }

// Called after connecting, after each table and after disconnecting. These calls have to agree
// with what runmodel::reindexSteps counts, since the gauge's maximum comes from there.
void ReindexRun::step() {
  ++vGaugeProgress;
  view_.DoGauge(vGaugeProgress);
}

// However the work ends, control reaches the bottom: the inner handler reports a failure, the
// outer one swallows whatever the reporting throws.
void ReindexRun::Execute() {
  label("Inicializácia ...");
  state_.xNeuspesne = 0;
  try {
    try {
      // Every organization and every year adds its fixed number of steps: 2 organizations with 5
      // years in all give twice the organization steps plus five times the year steps.
      gaugeMaximum_ =
          runmodel::reindexSteps(DictionaryKind::Organization) *
              static_cast<int>(state_.xListIco.size()) +
          runmodel::reindexSteps(DictionaryKind::Year) * static_cast<int>(state_.xListRok.size());
      view_.SetGaugeMaximum(gaugeMaximum_);
      vGaugeProgress = 0;
      view_.DoGauge(vGaugeProgress);
      // An empty list is recorded as skipped and does not raise the error count.
      if (state_.xListIco.empty()) {
        label("Databázy organizácií / Kontrola existencie ...");
        view_.AddRecord(runmodel::textRecord(RecordKind::Message, "Databázy organizácií ...",
                                             Status::skipped("Organizácie neexistujú !")));
      } else {
        const std::size_t icoCount = state_.xListIco.size();
        // The number of years of all organizations together, not of the one being handled.
        const int rokCount = static_cast<int>(state_.xListRok.size());
        for (std::size_t i = 0; i < icoCount; ++i) organization(state_.xListIco[i], rokCount);
      }
    } catch (const std::exception& e) {
      // Reached only by what organization and year did not handle themselves; the organizations
      // after it are then not visited.
      ++state_.xNeuspesne;
      view_.AddRecord(runmodel::textRecord(
          RecordKind::Message, "Inicializácia",
          Status::failed(std::string("Neznáma chyba na začiatku reindexácie ! ") + e.what())));
      view_.ErrorMessage(std::string("POZOR ! Neznáma chyba na začiatku reindexácie !\r\r") +
                         e.what());
    }
  } catch (...) {
    // A failure while reporting the failure (a dialog): the run still ends and closes its
    // window; the error stays counted.
  }
  // Cleared before the closing call, so that the view finds the run ended when it is told to
  // close. The last caption has its own handler because an exception there would skip that call.
  state_.xRunning = false;
  try {
    label("Koniec");
  } catch (...) {
  }
  view_.DoEditUkoncit2();
}

// Disconnecting first matters after a dictionary that failed halfway, whose own Disconnect was
// never reached. ConnectPath is set before Connect because the handlers name the dictionary from
// it.
void ReindexRun::connect(const std::string& dictionary) {
  data_.ConNew.Disconnect();
  data_.ConNew.ConnectPath = dictionary;
  data_.ConNew.Connect();
}

// The error is counted before the view is called, so it stays counted even if the update or the
// dialog throws. The record is a copy; it replaces the heading already shown at `index`.
void ReindexRun::dictionaryFailed(std::size_t index, RunRecord record, const std::string& text,
                                  const std::string& dialog, int code) {
  ++state_.xNeuspesne;
  record.status = Status::failed(text, code);
  view_.UpdateRecord(index, record);
  view_.ErrorMessage(dialog);
}

// An entry is an 8-character code, a blank and the name: "12345678 Alfa" gives code 12345678 and
// name Alfa. An entry without a name leaves the name empty.
void ReindexRun::organization(const std::string& line, int rokCount) {
  const std::string entry = trimmed(line);
  const std::string code = entry.substr(0, 8);
  const std::string name = entry.size() > 9 ? trimmed(entry.substr(9)) : std::string();
  label("Databáza " + code + " / Kontrola existencie ...");
  const std::string dictionary = state_.xDatVer + "/" + code + "/bvico.add";
  RunRecord record = heading(std::string(kDictionaryHeading) + code + " " + name, dictionary);
  // The heading is added before the first check, so that a failure has a line to turn into.
  const std::size_t index = view_.AddRecord(record);

  std::string errorText;
  // Returning here leaves out the organization's years as well.
  if (!fDbExist(dictionary, errorText)) {
    dictionaryFailed(index, record, errorText, "POZOR !\r" + errorText, 0);
    return;
  }
  try {
    label("Databáza " + code + " / Spojenie ...");
    connect(dictionary);
    step();
    // The counters go in by reference. A table for which fReindexTab returns false only raises the
    // error count, and the loop goes on to the next table.
    for (const std::string& table : runmodel::reindexedTables(DictionaryKind::Organization))
      pReindex("Databáza " + code + " / Tabuľka", dictionary, table, 2, state_.xRei, state_.xOpr,
               state_.xNeuspesne);
    label("Databáza " + code + " / Odpojenie ...");
    // Must come before the years, which connect through the same ConNew.
    data_.ConNew.Disconnect();
    step();
    if (rokCount == 0) {
      label("Databázy rokov / Kontrola existencie ...");
      view_.AddRecord(runmodel::textRecord(RecordKind::Message, "  Databázy rokov ...",
                                           Status::skipped("Roky neexistujú !")));
    } else {
      // The list holds the years of all organizations, so each entry is matched by its first 8
      // characters.
      for (int i = 0; i < rokCount; ++i) {
        const std::string& yearLine = state_.xListRok[static_cast<std::size_t>(i)];
        if (trimmed(yearLine).substr(0, 8) == code) year(code, yearLine);
      }
    }
  } catch (const std::exception& e) {
    // A failed connection ends up here too, so the organization's tables and years are then left
    // out. Failures of a single year are handled in year and do not normally arrive here.
    const std::string text =
        "Chyba pri pripájaní sa na databázu " + data_.ConNew.ConnectPath + " !";
    // The line that failed is the last one; it names the organization again.
    record.text = "  " + std::string(kDictionaryHeading) + code + " " + name;
    dictionaryFailed(index, record, text + " " + e.what(),
                     "POZOR !\r" + text + "\r\r" + e.what(), engineCode(e));
  }
}

// "12345678 ROK-2018" gives the year ROK-2018, which is also the directory's name beneath the
// organization's.
void ReindexRun::year(const std::string& code, const std::string& line) {
  const std::string entry = trimmed(line);
  const std::string year = entry.size() > 9 ? trimmed(entry.substr(9)) : std::string();
  label("Databáza " + code + " " + year + " / Kontrola existencie ...");
  const std::string dictionary = state_.xDatVer + "/" + code + "/" + year + "/bvicorok.add";
  const RunRecord record = heading("  " + std::string(kDictionaryHeading) + year, dictionary);
  const std::size_t index = view_.AddRecord(record);

  std::string errorText;
  if (!fDbExist(dictionary, errorText)) {
    dictionaryFailed(index, record, errorText, "POZOR !\r" + errorText, 0);
    return;
  }
  try {
    label("Databáza " + code + " " + year + " / Spojenie ...");
    connect(dictionary);
    step();
    for (const std::string& table : runmodel::reindexedTables(DictionaryKind::Year))
      pReindex("Databáza " + code + " " + year + " / Tabuľka", dictionary, table, 2,
               state_.xRei, state_.xOpr, state_.xNeuspesne);
    label("Databáza " + code + " " + year + " / Odpojenie ...");
    data_.ConNew.Disconnect();
    step();
  } catch (const std::exception& e) {
    // Handled here and not in organization, so that one bad year does not keep the following years
    // from being reindexed.
    const std::string text =
        "Chyba pri pripájaní sa na databázu " + data_.ConNew.ConnectPath + " !";
    dictionaryFailed(index, record, text + " " + e.what(),
                     "POZOR !\r" + text + "\r\r" + e.what(), engineCode(e));
  }
}

// Adds the table's line as pending and replaces it with the outcome. ReindexProtocol does not save
// its log for a pending record, so the table costs one rewrite instead of two.
void ReindexRun::pReindex(const std::string& vLabProcessCaptionZac, const std::string& dictionary,
                          const std::string& TabNaz, int Medzery, int& Rei, int& Opr,
                          int& Neuspesne) {
  label(trimmed(vLabProcessCaptionZac) + " " + TabNaz + " ...");
  RunRecord record;
  record.kind = RecordKind::TableReindex;
  record.text = std::string(static_cast<std::size_t>(Medzery), ' ') + TabNaz + ".adt ";
  record.dictionary = dictionary;
  record.table = TabNaz;
  record.action = state_.xComplet ? "rebuild" : "check";
  record.status = Status::pending();
  const std::size_t index = view_.AddRecord(record);

  // A steady clock keeps the duration right when the system time is changed during the run. The
  // time spent in the ErrorMessage callback is included.
  const auto start = std::chrono::steady_clock::now();
  TableOutcome outcome;
  const bool ok = fReindexTab(state_.xComplet, data_.TabNew, TabNaz, Rei, Opr, outcome,
                              [&](const std::string& text) { view_.ErrorMessage(text); });
  record.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A repair replaces the action the record began with, be it "rebuild" or "check".
  if (outcome.repaired) record.action = "repair";
  if (ok) {
    record.detail = trimmed(outcome.status);
    record.status = Status::ok();
  } else {
    // Rei and Opr are handed to fReindexTab, but the failure is counted here alone.
    ++Neuspesne;
    record.detail = "NEPREVEDENÁ";
    record.status = Status::failed(outcome.errorText, outcome.code);
  }
  view_.UpdateRecord(index, record);
  // Taken after a failed table too, so the gauge moves on either way.
  step();
}

}  // namespace reindex
