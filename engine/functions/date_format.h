// The date format of the client settings, by which texts are read as dates: "dd.MM.ccyy" by
// default. Letters: d or dd the day, M or MM the month, ccyy or yyyy a four-digit year, yy a
// two-digit year (00-49 in the 2000s, 50-99 in the 1900s); any other character stands for
// itself. A one- or two-letter day or month takes one or two digits when a separator follows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/functions/calendar.h"

namespace engine::functions {

class DateFormat {
 public:
  DateFormat();  // "dd.MM.ccyy"
  // Throws FunctionArgumentInvalid for a pattern without day, month and year, or with letters that
  // stand for nothing the engine reads (month names, hours).
  static DateFormat fromPattern(std::string_view pattern);

  const std::string& pattern() const { return pattern_; }

  // A date in this format, optionally followed by a blank and "hh:mm[:ss[.zzz]]".
  DateReading read(std::string_view text, DateTime& out) const;
  // The date in this format (its time left out): what read() reads back. A one-letter day or
  // month is written without a leading zero.
  std::string write(const DateTime& date) const;

 private:
  enum class Part { Day, Month, Year4, Year2, Literal };
  struct Item {
    Part part;
    int width = 0;  // letters in the pattern
    char literal = 0;
  };

  DateFormat(std::string pattern, std::vector<Item> items)
      : pattern_(std::move(pattern)), items_(std::move(items)) {}

  std::string pattern_;
  std::vector<Item> items_;
};

}  // namespace engine::functions
