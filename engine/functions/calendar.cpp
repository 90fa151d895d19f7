/*
 * Maps dates to a running count of days or milliseconds and back, so that weekdays, differences
 * and additions become integer arithmetic, and reads and writes their ISO texts. dayNumber and
 * dateOfDayNumber are inverse and carry the other conversions. They do not check their input, so a
 * caller validates with isValidDate and isValidTime first. The two readers change their output
 * only on success.
 */
#include "engine/functions/calendar.h"

#include <cstdio>

namespace engine::functions {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The 0 makes isValidDate refuse every day of such a month, and the early return keeps the table
  // index in range.
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && day >= 1 && day <= daysInMonth(year, month);
}

bool isValidTime(int hour, int minute, int second, int millisecond) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         millisecond >= 0 && millisecond < 1000;
}

// Howard Hinnant's civil-from-days and days-from-civil algorithms.
std::int64_t dayNumber(int year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so a negative year is moved down first: y = -1 gives era -1
  // rather than 0, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // The year is counted from March, which puts the leap day last, where it shifts no month's
  // start: March begins at day 0, April at (153 + 2) / 5 = 31.
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

DateTime dateOfDayNumber(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters only on the final day of
  // an era: 146096 would otherwise give 146000 / 365 = 400, a year too many.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula of dayNumber: day 30 gives 152 / 153 = 0, still March, and day 31
  // gives 157 / 153 = 1, April.
  const std::int64_t mp = (5 * doy + 2) / 153;
  DateTime d;
  d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
  return d;
}

int weekday(const DateTime& d) {
  // 1 January 1970 was a Thursday (5).
  const std::int64_t n = dayNumber(d.year, d.month, d.day);
  // The second % 7 is for days before 1970, whose remainder can be negative: day -5 gives -1, then
  // 6, and so 7, a Saturday.
  return static_cast<int>(((n + 4) % 7 + 7) % 7) + 1;
}

int dayOfYear(const DateTime& d) {
  return static_cast<int>(dayNumber(d.year, d.month, d.day) - dayNumber(d.year, 1, 1)) + 1;
}

std::int64_t millisecondsOf(const DateTime& d) {
  const std::int64_t seconds = dayNumber(d.year, d.month, d.day) * 86400 + d.hour * 3600 +
                               d.minute * 60 + d.second;
  return seconds * 1000 + d.millisecond;
}

DateTime dateTimeOfMilliseconds(std::int64_t ms) {
  std::int64_t days = ms / 86400000;
  std::int64_t rest = ms % 86400000;
  // Rounds the day down instead of toward zero, so the time of day is never negative: -1 ms
  // becomes day -1 at 23:59:59.999.
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  DateTime d = dateOfDayNumber(days);
  d.hour = static_cast<int>(rest / 3600000);
  d.minute = static_cast<int>(rest / 60000 % 60);
  d.second = static_cast<int>(rest / 1000 % 60);
  d.millisecond = static_cast<int>(rest % 1000);
  // Set even at midnight; a caller that wants a plain date clears it again, as timestampAdd does.
  d.hasTime = true;
  return d;
}

std::string isoDate(const DateTime& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string isoTimestamp(const DateTime& d) {
  char buf[40];
  if (d.millisecond != 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day,
                  d.hour, d.minute, d.second, d.millisecond);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                  d.minute, d.second);
  }
  return buf;
}

std::string isoText(const DateTime& d) { return d.hasTime ? isoTimestamp(d) : isoDate(d); }

namespace {

// Reads between `min` and `max` digits at `pos`.
bool readNumber(std::string_view text, std::size_t& pos, int min, int max, int& value) {
  int n = 0;
  value = 0;
  while (pos < text.size() && n < max && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos++] - '0');
    ++n;
  }
  return n >= min;
}

}  // namespace

// Checks the shape only: "25:00" is accepted here and refused by the isValidTime call of the date
// readers.
bool readTimeOfDay(std::string_view text, DateTime& out) {
  std::size_t pos = 0;
  int h = 0, m = 0, s = 0, ms = 0;
  if (!readNumber(text, pos, 1, 2, h) || pos >= text.size() || text[pos++] != ':') return false;
  if (!readNumber(text, pos, 2, 2, m)) return false;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!readNumber(text, pos, 2, 2, s)) return false;
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      const std::size_t start = pos;
      if (!readNumber(text, pos, 1, 3, ms)) return false;
      // Pads the fraction to three digits, since ".5" means 500 milliseconds and ".05" means 50.
      for (std::size_t k = pos - start; k < 3; ++k) ms *= 10;
    }
  }
  if (pos != text.size()) return false;
  out.hour = h;
  out.minute = m;
  out.second = s;
  out.millisecond = ms;
  out.hasTime = true;
  return true;
}

DateReading readIsoDate(std::string_view text, DateTime& out) {
  std::size_t pos = 0;
  int y = 0, m = 0, d = 0;
  if (!readNumber(text, pos, 4, 4, y) || pos >= text.size() || text[pos++] != '-') {
    return DateReading::NotThisForm;
  }
  if (!readNumber(text, pos, 1, 2, m) || pos >= text.size() || text[pos++] != '-') {
    return DateReading::NotThisForm;
  }
  if (!readNumber(text, pos, 1, 2, d)) return DateReading::NotThisForm;
  DateTime r;
  if (pos < text.size()) {
    if (text[pos] != ' ' && text[pos] != 'T') return DateReading::NotThisForm;
    if (!readTimeOfDay(text.substr(pos + 1), r)) return DateReading::Invalid;
  }
  // Comes before the range checks, because "0000-00-00" has no valid month or day and would
  // otherwise be Invalid rather than Empty.
  if (y == 0) return DateReading::Empty;
  if (!isValidDate(y, m, d) || !isValidTime(r.hour, r.minute, r.second, r.millisecond)) {
    return DateReading::Invalid;
  }
  r.year = y;
  r.month = m;
  r.day = d;
  out = r;
  return DateReading::Ok;
}

}  // namespace engine::functions
