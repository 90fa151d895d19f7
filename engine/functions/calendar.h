// Dates and times of the proleptic Gregorian calendar, years 1 to 9999, and their ISO texts:
// a date is stored and returned as "YYYY-MM-DD", a timestamp as "YYYY-MM-DD hh:mm:ss" (with
// ".zzz" when it has milliseconds).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::functions {

struct DateTime {
  int year = 1, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  bool hasTime = false;  // written as a timestamp rather than a date
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);
bool isValidDate(int year, int month, int day);
bool isValidTime(int hour, int minute, int second, int millisecond);

// Days since 1 January 1970 (negative before), and back.
std::int64_t dayNumber(int year, int month, int day);
DateTime dateOfDayNumber(std::int64_t days);

int weekday(const DateTime& d);    // 1 = Sunday ... 7 = Saturday
int dayOfYear(const DateTime& d);  // 1 for 1 January

// Milliseconds since 1 January 1970 00:00, for differences.
std::int64_t millisecondsOf(const DateTime& d);
DateTime dateTimeOfMilliseconds(std::int64_t ms);

std::string isoDate(const DateTime& d);
std::string isoTimestamp(const DateTime& d);
// isoTimestamp when the value has a time, isoDate otherwise.
std::string isoText(const DateTime& d);

// How a text read as a date turned out.
enum class DateReading {
  NotThisForm,  // the text does not have the shape asked for
  Invalid,      // the shape fits but there is no such date or time (31 April, 25:00)
  Empty,        // the engine's empty date: year 0
  Ok,
};

// "YYYY-MM-DD", optionally followed by a blank or "T" and "hh:mm[:ss[.zzz]]".
DateReading readIsoDate(std::string_view text, DateTime& out);

// "hh:mm[:ss[.zzz]]" after a date: sets the time fields. False when `text` is no such time.
bool readTimeOfDay(std::string_view text, DateTime& out);

}  // namespace engine::functions
