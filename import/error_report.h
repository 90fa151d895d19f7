// The error report of the dictionary builder (pErrorSave): PathRoot + "_errors.txt" with the
// program's version, the time, the caller's text, the error's message and the data set the
// failure happened on, then the error message box.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

class TAdsQuery;
class TAdsTable;

namespace brvimp {

// The data set a failure happened on: none, a query (its SQL is printed) or a table.
using DataSetRef = std::variant<std::monostate, const TAdsQuery*, const TAdsTable*>;

class ErrorReporter {
 public:
  // `pathRoot` ends with "/"; the version strings are the window's FileVersion and
  // FileDescription.
  ErrorReporter(std::string pathRoot, std::string fileVersion, std::string fileDescription);

  // Writes the report, then shows the error "Txt", an empty line, "EMessage".
  void pErrorSave(const std::string& Txt, const std::string& EMessage, DataSetRef D) const;

  // The report's lines (without line ends), for the time `now` given as
  // "DD.MM.YYYY hh:mm:ss:zzz".
  std::vector<std::string> reportLines(const std::string& Txt, const std::string& EMessage,
                                       DataSetRef D, const std::string& now) const;
  std::filesystem::path reportFile() const;  // PathRoot + "_errors.txt"

 private:
  std::string pathRoot_;
  std::string fileVersion_;
  std::string fileDescription_;
};

// The current local time as "DD.MM.YYYY hh:mm:ss:zzz".
std::string errorTimestamp();

}  // namespace brvimp
