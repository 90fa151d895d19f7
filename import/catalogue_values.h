// The values of a row of the DOS organizations catalogue (k___corg) as the run uses them:
// Ico names the organization's directory, Por is part of the DOS file names, Rok gives the
// year's directory and file names. They come from outside, so each is checked before it
// names anything.
#pragma once

#include <optional>
#include <string>

namespace brvimp {

struct CatalogueRefusal {
  std::string protocolLine;  // the protocol line under the organization's heading
  std::string message;       // the error message box
};

// Nullopt when the row may be imported. Refused: an Ico outside the organization-directory
// rule (exactly 8 characters, not beginning with ".", from "00000000" to "99999999" by
// character codes) or holding a path separator or NUL; a Por that is empty or holds anything
// but ASCII letters and digits (a separator, "..", NUL included); a Rok that is a whole
// number outside 0..9999.
std::optional<CatalogueRefusal> refuseCatalogueRow(const std::string& Ico, const std::string& Por,
                                                   const std::string& Rok);

// The year of Rok: its numeric value, 0 when it is not a whole number.
int catalogueYear(const std::string& Rok);
// yyyy: the year in decimal, padded with "0" on the left to four characters.
std::string fourDigitYear(int year);

// The text with control characters (NUL included) shown as "?", for protocol lines and
// messages.
std::string printable(const std::string& text);

}  // namespace brvimp
