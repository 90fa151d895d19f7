#include "reindex/reindex_run.h"

#include "reindex/helpers.h"
#include "reindex/reindex_table.h"

namespace reindex {

void ReindexRun::label(const std::string& caption) { view_.DoLabel(caption, state_.xNeuspesne); }

void ReindexRun::step() {
  ++vGaugeProgress;
  view_.DoGauge(vGaugeProgress);
}

void ReindexRun::Execute() {
  label("Inicializácia ...");
  state_.xNeuspesne = 0;
  try {
    try {
      gaugeMaximum_ = organizationSteps() * static_cast<int>(state_.xListIco.size()) +
                      yearSteps() * static_cast<int>(state_.xListRok.size());
      view_.SetGaugeMaximum(gaugeMaximum_);
      vGaugeProgress = 0;
      view_.DoGauge(vGaugeProgress);
      if (state_.xListIco.empty()) {
        label("Databázy organizácií / Kontrola existencie ...");
        view_.Protokol("D", "Databázy organizácií ...", "", "?     Organizácie neexistujú !",
                       true);
      } else {
        const std::size_t icoCount = state_.xListIco.size();
        const int rokCount = static_cast<int>(state_.xListRok.size());
        for (std::size_t i = 0; i < icoCount; ++i) organization(state_.xListIco[i], rokCount);
      }
    } catch (const std::exception& e) {
      ++state_.xNeuspesne;
      view_.Protokol("D", "Inicializácia", "",
                     std::string("Chyba Neznáma chyba na začiatku reindexácie ! ") + e.what(),
                     false);
      view_.ErrorMessage(std::string("POZOR ! Neznáma chyba na začiatku reindexácie !\r\r") +
                         e.what());
    }
  } catch (...) {
    // A failure while reporting the failure (the protocol file, a dialog): the run still
    // ends and closes its window; the error stays counted.
  }
  state_.xRunning = false;
  try {
    label("Koniec");
  } catch (...) {
  }
  view_.DoEditUkoncit2();
}

void ReindexRun::connect(const std::string& dictionary) {
  data_.ConNew.Disconnect();
  data_.ConNew.ConnectPath = dictionary;
  data_.ConNew.Connect();
}

void ReindexRun::organization(const std::string& line, int rokCount) {
  const std::string entry = trimmed(line);
  const std::string code = entry.substr(0, 8);
  const std::string name = entry.size() > 9 ? trimmed(entry.substr(9)) : std::string();
  label("Databáza " + code + " / Kontrola existencie ...");
  view_.Protokol("D", "Databáza " + code + " " + name, "", "", true);

  const std::string dictionary = state_.xDatVer + "/" + code + "/bvico.add";
  std::string errorText;
  if (!fDbExist(dictionary, errorText)) {
    ++state_.xNeuspesne;
    view_.Protokol("D", "Databáza " + code + " " + name, "", "Chyba " + errorText, false);
    view_.ErrorMessage("POZOR !\r" + errorText);
    return;
  }
  try {
    label("Databáza " + code + " / Spojenie ...");
    connect(dictionary);
    step();
    for (const std::string& table : organizationTables())
      pReindex("Databáza " + code + " / Tabuľka", table, 2, state_.xRei, state_.xOpr,
               state_.xNeuspesne);
    label("Databáza " + code + " / Odpojenie ...");
    data_.ConNew.Disconnect();
    step();
    if (rokCount == 0) {
      label("Databázy rokov / Kontrola existencie ...");
      view_.Protokol("D", "  Databázy rokov ...", "", "?     Roky neexistujú !", true);
    } else {
      for (int i = 0; i < rokCount; ++i) {
        const std::string& yearLine = state_.xListRok[static_cast<std::size_t>(i)];
        if (trimmed(yearLine).substr(0, 8) == code) year(code, yearLine);
      }
    }
  } catch (const std::exception& e) {
    ++state_.xNeuspesne;
    const std::string text =
        "Chyba pri pripájaní sa na databázu " + data_.ConNew.ConnectPath + " !";
    view_.Protokol("D", "  Databáza " + code + " " + name, "",
                   "Chyba " + text + " " + e.what(), false);
    view_.ErrorMessage("POZOR !\r" + text + "\r\r" + e.what());
  }
}

void ReindexRun::year(const std::string& code, const std::string& line) {
  const std::string entry = trimmed(line);
  const std::string year = entry.size() > 9 ? trimmed(entry.substr(9)) : std::string();
  label("Databáza " + code + " " + year + " / Kontrola existencie ...");
  view_.Protokol("D", "  Databáza " + year, "", "", true);

  const std::string dictionary = state_.xDatVer + "/" + code + "/" + year + "/bvicorok.add";
  std::string errorText;
  if (!fDbExist(dictionary, errorText)) {
    ++state_.xNeuspesne;
    view_.Protokol("D", "  Databáza " + year, "", "Chyba " + errorText, false);
    view_.ErrorMessage("POZOR !\r" + errorText);
    return;
  }
  try {
    label("Databáza " + code + " " + year + " / Spojenie ...");
    connect(dictionary);
    step();
    for (const std::string& table : yearTables())
      pReindex("Databáza " + code + " " + year + " / Tabuľka", table, 2, state_.xRei,
               state_.xOpr, state_.xNeuspesne);
    label("Databáza " + code + " " + year + " / Odpojenie ...");
    data_.ConNew.Disconnect();
    step();
  } catch (const std::exception& e) {
    ++state_.xNeuspesne;
    const std::string text =
        "Chyba pri pripájaní sa na databázu " + data_.ConNew.ConnectPath + " !";
    view_.Protokol("D", "  Databáza " + year, "", "Chyba " + text + " " + e.what(), false);
    view_.ErrorMessage("POZOR !\r" + text + "\r\r" + e.what());
  }
}

void ReindexRun::pReindex(const std::string& vLabProcessCaptionZac, const std::string& TabNaz,
                          int Medzery, int& Rei, int& Opr, int& Neuspesne) {
  label(trimmed(vLabProcessCaptionZac) + " " + TabNaz + " ...");
  const std::string lineName = std::string(static_cast<std::size_t>(Medzery), ' ') + TabNaz +
                               ".adt ";
  view_.Protokol("T", lineName, "", "", true);
  std::string status, errorText;
  const bool ok = fReindexTab(state_.xComplet, data_.TabNew, TabNaz, Rei, Opr, status, errorText,
                              [&](const std::string& text) { view_.ErrorMessage(text); });
  if (ok) {
    view_.Protokol("T", lineName, trimmed(status), "   Ok", false);
  } else {
    ++Neuspesne;
    view_.Protokol("T", lineName, "NEPREVEDENÁ", "Chyba " + errorText, false);
  }
  step();
}

}  // namespace reindex
