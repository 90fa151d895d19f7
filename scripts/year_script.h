// The year dictionary's two scripts as the dictionary builder runs them: one text, one
// transaction, and the period its default rows are made for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scripts {

// qRokCreate and qRokDefault between the nine wrapper lines ("BEGIN TRANSACTION; ", "TRY  ",
// the two texts, "  COMMIT WORK;  ", "CATCH ALL  ", "  ROLLBACK WORK;  ", "  RAISE;  ",
// "END;  "): a failing statement anywhere rolls back everything both did, the default period
// added to the organization through LinkIco included, and the error is raised again.
std::string combinedYearScript();

// The same wrapper around other texts: a caller (a test) can put a failing statement into
// either part.
std::string combinedYearScript(std::string_view createText, std::string_view defaultsText);

// The period a new year dictionary's default rows are made for (its parameter nObd): the year
// followed by the month of the organization's earliest period, whatever year that period
// belongs to. The month is the period's fifth and sixth characters without blanks; when it
// is not exactly two characters there is no such period (nullopt) and the organization gets
// no year dictionary.
std::optional<std::string> yearFirstPeriod(std::string_view year, std::string_view earliestPeriod);

}  // namespace scripts
