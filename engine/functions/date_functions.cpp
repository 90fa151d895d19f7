// Date functions. Their date arguments are ISO texts or texts in the date format of the
// settings, so none of them is deterministic in SQLite's sense.

#include "engine/base/text.h"
#include "engine/functions/builtins.h"

namespace engine::functions::builtins {

namespace {

std::optional<DateTime> dateArg(Arguments a, std::size_t i, const FunctionEnvironment& env) {
  return dateTimeOf(a[i], env.dateFormat());
}

template <int (*Part)(const DateTime&)>
ScalarValue datePart(Arguments a, const FunctionEnvironment& env) {
  const auto d = dateArg(a, 0, env);
  if (!d) return ScalarValue{};
  return ScalarValue(static_cast<std::int64_t>(Part(*d)));
}

int yearOf(const DateTime& d) { return d.year; }
int monthOf(const DateTime& d) { return d.month; }
int dayOf(const DateTime& d) { return d.day; }

enum class Interval { Second, Minute, Hour, Day, Week, Month, Quarter, Year };

// "SQL_TSI_DAY" or "DAY", in any case.
Interval intervalArg(const ScalarValue& v) {
  std::string name = toUpperAscii(trimBlanks(textOf(v)));
  if (name.starts_with("SQL_TSI_")) name.erase(0, 8);
  static const std::pair<const char*, Interval> kNames[] = {
      {"SECOND", Interval::Second}, {"MINUTE", Interval::Minute}, {"HOUR", Interval::Hour},
      {"DAY", Interval::Day},       {"WEEK", Interval::Week},     {"MONTH", Interval::Month},
      {"QUARTER", Interval::Quarter}, {"YEAR", Interval::Year}};
  for (const auto& [n, interval] : kNames) {
    if (name == n) return interval;
  }
  throw Error(code::FunctionArgumentInvalid,
              "'" + textOf(v) + "' is no interval (SQL_TSI_SECOND, _MINUTE, _HOUR, _DAY, _WEEK, "
                                "_MONTH, _QUARTER or _YEAR)");
}

std::int64_t millisecondsPer(Interval i) {
  switch (i) {
    case Interval::Second: return 1000;
    case Interval::Minute: return 60'000;
    case Interval::Hour: return 3'600'000;
    case Interval::Day: return 86'400'000;
    default: return 7 * 86'400'000LL;
  }
}

std::int64_t monthsPer(Interval i) {
  return i == Interval::Month ? 1 : (i == Interval::Quarter ? 3 : 12);
}

bool countsMonths(Interval i) {
  return i == Interval::Month || i == Interval::Quarter || i == Interval::Year;
}

[[noreturn]] void outOfRange() {
  throw Error(code::ConversionFailed, "the date lies outside the years 1 to 9999");
}

// A date stays a date when whole days, weeks, months or years are added to it; anything else
// gives a timestamp. Months added to the 31st end on the last day of a shorter month.
ScalarValue timestampAdd(Arguments a, const FunctionEnvironment& env) {
  const Interval interval = intervalArg(a[0]);
  const std::int64_t count = integerOf(a[1]);
  auto d = dateArg(a, 2, env);
  if (!d) return ScalarValue{};
  DateTime r = *d;
  constexpr std::int64_t kMaxMonths = 10000 * 12;
  if (countsMonths(interval)) {
    if (count > kMaxMonths || count < -kMaxMonths) outOfRange();
    const std::int64_t months = r.year * 12LL + (r.month - 1) + count * monthsPer(interval);
    if (months < 12 || months >= 10000 * 12) outOfRange();
    r.year = static_cast<int>(months / 12);
    r.month = static_cast<int>(months % 12) + 1;
    r.day = std::min(r.day, daysInMonth(r.year, r.month));
  } else {
    const std::int64_t step = millisecondsPer(interval);
    if (count > 4'000'000'000'000LL / step || count < -4'000'000'000'000LL / step) outOfRange();
    const bool wasDate = !r.hasTime;
    r = dateTimeOfMilliseconds(millisecondsOf(r) + count * step);
    r.hasTime = !(wasDate && step % 86'400'000 == 0);
    if (r.year < 1 || r.year > 9999) outOfRange();
  }
  return ScalarValue(isoText(r));
}

// Whole intervals from the first to the second value, negative when the second is earlier;
// a part of an interval does not count (23 hours are 0 days).
ScalarValue timestampDiff(Arguments a, const FunctionEnvironment& env) {
  const Interval interval = intervalArg(a[0]);
  const auto from = dateArg(a, 1, env), to = dateArg(a, 2, env);
  if (!from || !to) return ScalarValue{};
  if (!countsMonths(interval)) {
    return ScalarValue((millisecondsOf(*to) - millisecondsOf(*from)) / millisecondsPer(interval));
  }
  std::int64_t months = (to->year * 12LL + to->month) - (from->year * 12LL + from->month);
  // The remainder within the month: day and time of day, as milliseconds from the month's start.
  auto withinMonth = [](const DateTime& d) {
    return millisecondsOf(d) - millisecondsOf(DateTime{d.year, d.month, 1});
  };
  if (months > 0 && withinMonth(*to) < withinMonth(*from)) --months;
  if (months < 0 && withinMonth(*to) > withinMonth(*from)) ++months;
  return ScalarValue(months / monthsPer(interval));
}

FunctionInfo dateFunction(std::string name, int minArgs, int maxArgs, Implementation impl) {
  FunctionInfo f = function(std::move(name), minArgs, maxArgs, impl);
  f.readsEnvironment = true;
  return f;
}

}  // namespace

void addDateFunctions(std::vector<FunctionInfo>& t) {
  t.push_back(dateFunction("DAYOFWEEK", 1, 1, datePart<weekday>));
  t.push_back(dateFunction("DAYOFMONTH", 1, 1, datePart<dayOf>));
  t.push_back(dateFunction("DAYOFYEAR", 1, 1, datePart<dayOfYear>));
  t.push_back(dateFunction("MONTH", 1, 1, datePart<monthOf>));
  t.push_back(dateFunction("YEAR", 1, 1, datePart<yearOf>));
  t.push_back(dateFunction("TIMESTAMPADD", 3, 3, timestampAdd));
  t.push_back(dateFunction("TIMESTAMPDIFF", 3, 3, timestampDiff));
}

}  // namespace engine::functions::builtins
