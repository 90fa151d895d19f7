// Null handling and what a statement may ask about its connection.

#include "engine/base/text.h"
#include "engine/functions/builtins.h"

namespace engine::functions::builtins {

// Null counts as false, and so does text that is no number: "abc" and "0.00" are false, "0.5" is
// true. Text with more than 38 whole digits makes parse throw NumericOverflow instead of giving an
// answer.
bool isTrue(const ScalarValue& v) {
  if (isNull(v)) return false;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i != 0;
  if (const auto* d = std::get_if<double>(&v)) return *d != 0;
  if (const auto* s = std::get_if<std::string>(&v)) {
    const auto d = Decimal::parse(*s);
    return d && !d->isZero();
  }
  return !std::get<Decimal>(v).isZero();
}

namespace {

// Tests positions in the ScalarValue variant: integer, double and Decimal. Reordering its
// alternatives would break this without a compile error.
bool isNumber(const ScalarValue& v) { return v.index() == 1 || v.index() == 2 || v.index() == 4; }

// Equality as the dialect compares: numbers by value, texts without trailing blanks.
bool sameValue(const ScalarValue& a, const ScalarValue& b) {
  // Both sides become Decimal, so integer 1 equals decimal 1.00. A number against a text falls
  // through to false, even 1 against "1".
  if (isNumber(a) && isNumber(b)) return decimalOf(a) == decimalOf(b);
  if (std::holds_alternative<std::string>(a) && std::holds_alternative<std::string>(b)) {
    return trimTrailingBlanks(std::get<std::string>(a)) ==
           trimTrailingBlanks(std::get<std::string>(b));
  }
  return false;
}

ScalarValue ifNull(Arguments a, const FunctionEnvironment&) { return isNull(a[0]) ? a[1] : a[0]; }

ScalarValue coalesce(Arguments a, const FunctionEnvironment&) {
  for (const ScalarValue& v : a) {
    if (!isNull(v)) return v;
  }
  return ScalarValue{};
}

ScalarValue nullIf(Arguments a, const FunctionEnvironment&) {
  // A null second argument matches nothing in sameValue, so the first argument comes back
  // unchanged.
  return !isNull(a[0]) && sameValue(a[0], a[1]) ? ScalarValue{} : a[0];
}

// Both branches arrive already evaluated; this only picks one.
ScalarValue iif(Arguments a, const FunctionEnvironment&) { return isTrue(a[0]) ? a[1] : a[2]; }

ScalarValue database(Arguments, const FunctionEnvironment& env) {
  auto path = env.dictionaryPath();
  if (!path) return ScalarValue{};
  return ScalarValue(*path);
}

// Turns off the null shortcut in call(), without which IFNULL(null, 5) would give null before
// ifNull ran.
FunctionInfo nullAware(std::string name, int minArgs, int maxArgs, Implementation impl,
                       bool sameInSqlite) {
  FunctionInfo f = function(std::move(name), minArgs, maxArgs, impl);
  f.nullGivesNull = false;
  f.sameInSqlite = sameInSqlite;
  return f;
}

}  // namespace

void addNullAndSystemFunctions(std::vector<FunctionInfo>& t) {
  t.push_back(nullAware("IFNULL", 2, 2, ifNull, true));
  // Shares ifNull with IFNULL but is not left to SQLite: there it goes by the separate name set
  // below.
  FunctionInfo isNullFn = nullAware("ISNULL", 2, 2, ifNull, false);
  isNullFn.sqliteName = "__isnull";
  t.push_back(isNullFn);
  t.push_back(nullAware("COALESCE", 2, -1, coalesce, true));
  t.push_back(nullAware("NULLIF", 2, 2, nullIf, false));
  t.push_back(nullAware("IIF", 3, 3, iif, true));
  FunctionInfo db = function("DATABASE", 0, 0, database);
  // The path can change between calls, so the result must not be treated as deterministic.
  db.readsEnvironment = true;
  t.push_back(db);
}

}  // namespace engine::functions::builtins
