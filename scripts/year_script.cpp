#include "scripts/year_script.h"

#include "engine/base/text.h"
#include "scripts/scripts.h"

namespace scripts {

namespace {

// Each part stands on lines of its own, so a script whose last line has no line end cannot
// run into the wrapper line behind it.
void appendLines(std::string& out, std::string_view text) {
  out += text;
  if (!text.empty() && text.back() != '\n') out += '\n';
}

}  // namespace

std::string combinedYearScript() {
  return combinedYearScript(text("qRokCreate"), text("qRokDefault"));
}

std::string combinedYearScript(std::string_view createText, std::string_view defaultsText) {
  std::string out = "BEGIN TRANSACTION; \nTRY  \n";
  appendLines(out, createText);
  appendLines(out, defaultsText);
  out += "  COMMIT WORK;  \nCATCH ALL  \n  ROLLBACK WORK;  \n  RAISE;  \nEND;  \n";
  return out;
}

std::optional<std::string> yearFirstPeriod(std::string_view year, std::string_view earliestPeriod) {
  const std::string_view month =
      engine::trimBlanks(earliestPeriod.size() > 4 ? earliestPeriod.substr(4, 2) : std::string_view());
  if (month.size() != 2) return std::nullopt;
  return std::string(year) + std::string(month);
}

}  // namespace scripts
