// The values of a row of the DOS organizations catalogue (k___corg) as the run uses them:
// Ico names the organization's directory, Por is part of the DOS file names, Rok gives the
// year's directory and file names. They come from outside, so each is checked before it
// names anything.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

class TAdsTable;

namespace brvimp {

// The values of the catalogue row `catalogue` stands on.
struct CatalogueRow {
  std::string Ico, Por, Naz, Rok;
};
CatalogueRow currentCatalogueRow(TAdsTable& catalogue);

struct CatalogueRefusal {
  std::string protocolLine;  // the protocol line under the organization's heading
  std::string message;       // the error message box
};

// Nullopt when the row may be imported. Refused: an Ico that is not eight decimal digits (the
// organization-directory rule: 8 characters from "00000000" to "99999999", and no separator,
// NUL or other character); a Por that is empty or holds anything but ASCII letters and digits
// (a separator, "..", NUL included); a Rok that is not a whole number from 0 to 9999.
std::optional<CatalogueRefusal> refuseCatalogueRow(const std::string& Ico, const std::string& Por,
                                                   const std::string& Rok);

// Nullopt when the row keeps its organization's data apart from every other's. Refused: an
// Ico met before with another Por (two organizations' tables in one dictionary), and an Ico and
// year met before (a year imported twice into one dictionary). `codes` holds the Por of each
// Ico met so far, `years` each Ico and four-digit year.
std::optional<CatalogueRefusal> refuseSharedDictionary(
    const std::string& Ico, const std::string& Por, const std::string& Rok,
    const std::map<std::string, std::string>& codes,
    const std::set<std::pair<std::string, std::string>>& years);

// The catalogue rows a run has taken so far, each checked by both rules above before it is
// taken: the import and the export check go through the same one.
class CatalogueRows {
 public:
  // The refusal of the row, or nullopt when it is taken (and remembered for the next rows).
  std::optional<CatalogueRefusal> take(const std::string& Ico, const std::string& Por,
                                       const std::string& Rok);

 private:
  std::map<std::string, std::string> codes_;
  std::set<std::pair<std::string, std::string>> years_;
};

// The year of Rok: its numeric value, 0 when it is not a whole number.
int catalogueYear(const std::string& Rok);
// yyyy: the year in decimal, padded with "0" on the left to four characters.
std::string fourDigitYear(int year);

// The text made printable for messages (see runmodel::printableLine).
std::string printable(const std::string& text);

}  // namespace brvimp
