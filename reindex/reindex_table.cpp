/*
 * Works through one table: checks that its data and index files exist, opens it with collation
 * mismatches reported as errors, and reindexes it when asked. An open that fails on such a
 * mismatch leads to a second open in repair mode. Results and failures gather in the caller's
 * outcome, and the exits share one closing step.
 */
#include "reindex/reindex_table.h"

#include <filesystem>

#include "engine/base/error.h"
#include "reindex/helpers.h"

namespace reindex {

int engineCode(const std::exception& error) {
  const auto* engineError = dynamic_cast<const EADSDatabaseError*>(&error);
  return engineError ? engineError->ACEErrorCode() : 0;
}

bool fReindexTab(bool complete, TAdsTable& table, const std::string& nameText, int& reindexed,
                 int& repaired, TableOutcome& outcome, const ErrorDialog& dialog) {
  const std::string name = trimmed(nameText);
  outcome = {};
  std::string& status = outcome.status;
  std::string& errorText = outcome.errorText;
  bool result = false;
  table.Close();
  table.TableName = name;
  const std::string dir = table.DatabasePath();
  const std::string tablePath = dir + "/" + table.TableName;

  // Captures `result` by reference, so it returns the value held when it is called. Setting
  // icmError again keeps the repair mode from staying on the caller's table object.
  auto finish = [&] {
    table.Close();
    table.IndexCollationMismatch = icmError;
    return result;
  };
  std::error_code ec;
  for (const char* extension : {".adt", ".adi"}) {
    // With `ec` passed, a lookup that fails yields false instead of throwing, so it is handled as
    // a missing file.
    if (!std::filesystem::exists(tablePath + extension, ec)) {
      errorText = "Tabuľka " + tablePath + extension + " neexistuje ! ";
      dialog("POZOR !\r" + errorText);
      return finish();
    }
  }

  try {
    table.Close();
    table.IndexCollationMismatch = icmError;
    table.Open();
    if (complete) {
      table.AdsReindex();
      ++reindexed;
      status = "Reindexovaný";
    } else {
      status = "Bez zmeny";
    }
    result = true;
  } catch (const EADSDatabaseError& e) {
    if (e.ACEErrorCode() == engine::code::IndexCollationMismatch) {
      try {
        table.Close();
        table.IndexCollationMismatch = icmReindex;
        table.Open();
        table.AdsReindex();
        // Both counters move after AdsReindex has returned; if it throws, they stay as they were.
        ++repaired;
        ++reindexed;
        outcome.repaired = true;
        status = "Reindexovaný - oprava indexov";
        result = true;
      } catch (const std::exception& repair) {
        outcome.code = engineCode(repair);
        errorText = "Reindexácia tabuľky " + tablePath + " sa nevydarila !";
        // The dialog shows the engine's text below a blank line; errorText gets it afterwards, on
        // the same line.
        dialog("POZOR !\r" + errorText + "\r\r" + repair.what());
        errorText += std::string(" ") + repair.what();
      }
    } else {
      outcome.code = e.ACEErrorCode();
      errorText = "Chyba č." + std::to_string(e.ACEErrorCode()) + " pri otváraní tabuľky " +
                  tablePath + " !!";
      dialog("POZOR !\r" + errorText + "\r\r" + e.what());
      errorText += std::string(" ") + e.what();
    }
  } catch (const std::exception& e) {
    errorText = "Chyba neznáma pri otváraní tabuľky " + tablePath + " ! " + e.what();
    dialog("POZOR !\r" + errorText + "\r\r" + e.what());
    errorText += std::string(" ") + e.what();
  }
  return finish();
}

}  // namespace reindex
