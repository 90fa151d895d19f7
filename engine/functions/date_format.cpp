/*
 * Compiles a date pattern into a list of items, one for each day, month, year or literal
 * character, and then walks that list both to read a text and to write a date. fromPattern does
 * all the checking of the pattern, so read and write can rely on day, month and year being
 * present. Reading reports its outcome as a DateReading and throws nothing itself for a text that
 * does not fit.
 */
#include "engine/functions/date_format.h"

#include <cstdio>

#include "engine/base/error.h"

namespace engine::functions {

DateFormat::DateFormat() : DateFormat(fromPattern("dd.MM.ccyy")) {}

DateFormat DateFormat::fromPattern(std::string_view pattern) {
  auto invalid = [&](const std::string& why) {
    return Error(code::FunctionArgumentInvalid,
                 "date format '" + std::string(pattern) + "' is not usable: " + why);
  };
  std::vector<Item> items;
  bool day = false, month = false, year = false;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    // Length of the run of equal characters, which tells d from dd and yy from other runs of y.
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    if (c == 'd' || c == 'M') {
      if (run > 2) throw invalid("names of months and days are not supported");
      items.push_back({c == 'd' ? Part::Day : Part::Month, static_cast<int>(run), 0});
      (c == 'd' ? day : month) = true;
      i += run;
    } else if (pattern.substr(i, 4) == "ccyy" || pattern.substr(i, 4) == "yyyy") {
      // Compared as four characters because "ccyy" consists of two runs, which the run length
      // alone cannot recognise.
      items.push_back({Part::Year4, 4, 0});
      year = true;
      i += 4;
    } else if (c == 'y' && run == 2) {
      items.push_back({Part::Year2, 2, 0});
      year = true;
      i += 2;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      throw invalid(std::string("the letter '") + c + "' stands for nothing the engine reads");
    } else {
      // One item per character, so "--" in a pattern needs two dashes in the text.
      items.push_back({Part::Literal, 1, c});
      ++i;
    }
  }
  if (!day || !month || !year) throw invalid("it needs a day, a month and a year");
  return DateFormat(std::string(pattern), std::move(items));
}

DateReading DateFormat::read(std::string_view text, DateTime& out) const {
  std::size_t pos = 0;
  int day = 0, month = 0, year = 0;
  for (std::size_t k = 0; k < items_.size(); ++k) {
    const Item& item = items_[k];
    if (item.part == Part::Literal) {
      if (pos >= text.size() || text[pos] != item.literal) return DateReading::NotThisForm;
      ++pos;
      continue;
    }
    // The end of the pattern counts as a separator, since no digit of a following item can be
    // mistaken for this one.
    const bool separatorFollows = k + 1 == items_.size() || items_[k + 1].part == Part::Literal;
    int min = item.width, max = item.width;
    if (item.part == Part::Day || item.part == Part::Month) {
      max = 2;
      // With "dd.MM.ccyy" the text "1.2.2024" is accepted, but in "ddMMyy" each part needs its two
      // digits, or the parts could not be told apart.
      min = separatorFollows ? 1 : item.width;
    }
    int value = 0, digits = 0;
    while (pos < text.size() && digits < max && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos++] - '0');
      ++digits;
    }
    if (digits < min) return DateReading::NotThisForm;
    switch (item.part) {
      case Part::Day: day = value; break;
      case Part::Month: month = value; break;
      case Part::Year4: year = value; break;
      // 49 becomes 2049 and 50 becomes 1950. A two-digit year is therefore never 0 and cannot give
      // the empty date below.
      case Part::Year2: year = value + (value < 50 ? 2000 : 1900); break;
      case Part::Literal: break;
    }
  }
  DateTime r;
  if (pos < text.size()) {
    if (text[pos] != ' ' || !readTimeOfDay(text.substr(pos + 1), r)) {
      // A malformed time means the text is not in this form, whereas readIsoDate calls it Invalid;
      // a well-formed "25:00" is Invalid in both.
      return DateReading::NotThisForm;
    }
  }
  // Tested before the ranges so that "00.00.0000" is the empty date and not an invalid one.
  if (year == 0) return DateReading::Empty;
  if (!isValidDate(year, month, day) || !isValidTime(r.hour, r.minute, r.second, r.millisecond)) {
    return DateReading::Invalid;
  }
  r.year = year;
  r.month = month;
  r.day = day;
  out = r;
  return DateReading::Ok;
}

std::string DateFormat::write(const DateTime& date) const {
  std::string out;
  auto number = [&](int value, int digits) {
    char buf[16];
    // The width is a minimum: day 7 gives "7" for d and "07" for dd, and day 12 gives "12" for
    // both.
    std::snprintf(buf, sizeof buf, "%0*d", digits, value);
    out += buf;
  };
  for (const Item& item : items_) {
    switch (item.part) {
      case Part::Day: number(date.day, item.width); break;
      case Part::Month: number(date.month, item.width); break;
      case Part::Year4: number(date.year, 4); break;
      case Part::Year2: number(date.year % 100, 2); break;
      case Part::Literal: out += item.literal; break;
    }
  }
  return out;
}

}  // namespace engine::functions
