// Client-wide settings: the date format by which dates are read from and written as text.
#pragma once

#include <string>

class TAdsSettings {
 public:
  // "dd.MM.ccyy" by default; applies to every table, query and connection opened afterwards
  // (and to field text conversions at once).
  std::string DateFormat() const;
  void SetDateFormat(const std::string& format);
  // Only the local engine exists; kept so that callers can state it.
  std::string AdsServerTypes = "stADS_LOCAL";
};
