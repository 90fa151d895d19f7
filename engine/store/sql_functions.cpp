#include "engine/store/sql_functions.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/field_values.h"
#include "engine/base/schema.h"
#include "engine/base/sqlite_value.h"
#include "engine/store/sqlite.h"
#include "engine/store/table_files.h"

namespace engine::store {

namespace {

void roundFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_INTEGER) {
    sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    return;
  }
  if (type != SQLITE_FLOAT) {
    // Not a number: leave it for the type check to refuse with the field's name.
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  sqlite3_result_double(
      ctx, roundHalfAwayFromZero(sqlite3_value_double(argv[0]), sqlite3_value_int(argv[1])));
}

void rtrimFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  std::string_view t = sqlite::textOf(argv[0]);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// The table and fields a _dd_fits check is about, parsed once per statement.
struct FitsRule {
  std::string text;  // the description it was parsed from
  std::string table;
  std::vector<FieldDef> fields;
  std::vector<double> lo, hi;  // accepted open range of numeric fields, before rounding
};

std::unique_ptr<FitsRule> parseFitsRule(const std::string& text) {
  auto rule = std::make_unique<FitsRule>();
  rule->text = text;
  std::size_t pos = text.find('\n');
  rule->table = text.substr(0, pos);
  while (pos != std::string::npos && pos + 1 < text.size()) {
    std::size_t end = text.find('\n', pos + 1);
    std::string line = text.substr(pos + 1, end - pos - 1);
    pos = end;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      parts.push_back(line.substr(start, tab - start));
    parts.push_back(line.substr(start));
    if (parts.size() != 4) continue;
    FieldDef f;
    bool ok = false;
    f.name = parts[0];
    f.type = fieldTypeFromName(parts[1], ok);
    f.length = std::atoi(parts[2].c_str());
    f.decimals = std::atoi(parts[3].c_str());
    double lo = 0, hi = 0;
    switch (f.type) {
      case FieldType::Short: lo = -32768.5; hi = 32767.5; break;
      case FieldType::Integer: lo = -2147483648.5; hi = 2147483647.5; break;
      case FieldType::Numeric: {
        // Whatever rounds (half away from zero) into the field's range is accepted.
        double half = 0.5;
        for (int i = 0; i < f.decimals; ++i) half /= 10;
        lo = numericMin(f.length, f.decimals) - half;
        hi = numericMax(f.length, f.decimals) + half;
        break;
      }
      default: break;
    }
    rule->fields.push_back(f);
    rule->lo.push_back(lo);
    rule->hi.push_back(hi);
  }
  return rule;
}

// Parsed descriptions of one connection. SQLite does not keep a function's auxiliary data
// between the rows of a CHECK, so the connection keeps them, with the last one used at hand.
struct FitsCache {
  std::unordered_map<std::string, std::unique_ptr<FitsRule>> rules;
  const FitsRule* last = nullptr;

  const FitsRule& get(const char* text, std::size_t n) {
    if (last && last->text.size() == n && std::memcmp(last->text.data(), text, n) == 0)
      return *last;
    std::string key(text, n);
    auto it = rules.find(key);
    if (it == rules.end()) it = rules.emplace(key, parseFitsRule(key)).first;
    last = it->second.get();
    return *last;
  }
};

void freeFitsCache(void* p) { delete static_cast<FitsCache*>(p); }

// The message for a value of `field` that does not fit, or "" when it fits.
std::string misfit(const FitsRule& rule, std::size_t i, sqlite3_value* v, int& code) {
  const FieldDef& f = rule.fields[i];
  int type = sqlite3_value_type(v);
  if (type == SQLITE_NULL) return {};
  // Built only for a value that does not fit: this runs for every value of every write.
  auto label = [&] { return "field " + rule.table + "." + f.name + ": "; };
  switch (f.type) {
    case FieldType::Char:
    case FieldType::CIChar: {
      if (type != SQLITE_TEXT || f.length <= 0) return {};
      const std::string_view text = sqlite::textOf(v);
      const auto* t = reinterpret_cast<const unsigned char*>(text.data());
      const int n = static_cast<int>(text.size());
      if (n > 0 && t[n - 1] == ' ') {
        code = code::WrongValueType;
        return label() + "text with trailing blanks, which the field does not keep";
      }
      if (n <= f.length) return {};  // no more characters than bytes
      int chars = 0;
      for (int k = 0; k < n; ++k)
        if ((t[k] & 0xC0) != 0x80) ++chars;
      if (chars <= f.length) return {};
      code = code::ValueTooLong;
      return label() + "text longer than " + std::to_string(f.length) + " characters";
    }
    case FieldType::Short:
    case FieldType::Integer:
    case FieldType::Numeric:
    case FieldType::Double: {
      if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        code = code::WrongValueType;
        return label() + "not a number";
      }
      if (f.type == FieldType::Double) return {};
      double d = sqlite3_value_double(v);
      if (d > rule.lo[i] && d < rule.hi[i]) {
        if (type == SQLITE_INTEGER) return {};
        int scale = f.type == FieldType::Numeric ? f.decimals : 0;
        if (roundHalfAwayFromZero(d, scale) == d) return {};
        code = code::ValueOutOfRange;
        return label() + "more decimals than the field keeps (" + std::to_string(scale) + ")";
      }
      code = code::ValueOutOfRange;
      if (f.type == FieldType::Numeric)
        return label() + "number too wide for Numeric(" + std::to_string(f.length) + ", " +
               std::to_string(f.decimals) + ")";
      return label() + "number out of range";
    }
    case FieldType::Logical:
      if (type == SQLITE_INTEGER && (sqlite3_value_int64(v) == 0 || sqlite3_value_int64(v) == 1))
        return {};
      code = code::WrongValueType;
      return label() + "not a logical value";
    case FieldType::Date:
    case FieldType::Timestamp: {
      if (type == SQLITE_TEXT) {
        try {
          normalizeForField(rule.table, f, sqlite::valueOf(v));
          return {};
        } catch (const Error& e) {
          code = e.code();
          return e.what();
        }
      }
      code = code::WrongValueType;
      return label() + (f.type == FieldType::Date ? "not a date (YYYY-MM-DD)"
                                                 : "not a timestamp (YYYY-MM-DD HH:MM:SS)");
    }
    default:
      return {};
  }
}

// _dd_fits(rule, v1, ..., vn): 1 when every value fits its field as the field stores it;
// otherwise fails the statement with the engine error that names table and field. Statements
// normalise what they write (engine/store/normalised_writes.h) and the components write
// normalised values, so a value that is not normalised came by a path that skipped both.
void fitsFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* cache = static_cast<FitsCache*>(sqlite3_user_data(ctx));
  const std::string_view key = sqlite::textOf(argv[0]);
  const FitsRule& rule = cache->get(key.empty() ? "" : key.data(), key.size());
  std::size_t n = std::min(rule.fields.size(), static_cast<std::size_t>(argc - 1));
  for (std::size_t i = 0; i < n; ++i) {
    int errorCode = 0;
    std::string message = misfit(rule, i, argv[i + 1], errorCode);
    if (!message.empty()) {
      std::string marked = markedMessage(errorCode, message);
      sqlite3_result_error(ctx, marked.c_str(), static_cast<int>(marked.size()));
      return;
    }
  }
  sqlite3_result_int(ctx, 1);
}

// True when normalising would change the value of `field`: text with trailing blanks, a real
// in an integer field, a real with more decimals than a Numeric field keeps. Exactly the cases
// the normalising trigger's assignments change (table_ddl.cpp).
bool needsNormalising(const FieldDef& f, sqlite3_value* v) {
  switch (f.type) {
    case FieldType::Char:
    case FieldType::CIChar: {
      if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
      const std::string_view t = sqlite::textOf(v);
      return !t.empty() && t.back() == ' ';
    }
    case FieldType::Short:
    case FieldType::Integer:
      return sqlite3_value_type(v) == SQLITE_FLOAT;
    case FieldType::Numeric: {
      if (sqlite3_value_type(v) != SQLITE_FLOAT) return false;
      double d = sqlite3_value_double(v);
      return roundHalfAwayFromZero(d, f.decimals) != d;
    }
    default:
      return false;
  }
}

// _dd_unnormalised(rule, v1, ..., vn): 1 when some value is not yet as its field stores it.
// One call in place of a test per field keeps the normalising trigger cheap for the usual row,
// which arrives normalised already.
void unnormalisedFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* cache = static_cast<FitsCache*>(sqlite3_user_data(ctx));
  const std::string_view key = sqlite::textOf(argv[0]);
  const FitsRule& rule = cache->get(key.empty() ? "" : key.data(), key.size());
  std::size_t n = std::min(rule.fields.size(), static_cast<std::size_t>(argc - 1));
  for (std::size_t i = 0; i < n; ++i)
    if (needsNormalising(rule.fields[i], argv[i + 1])) {
      sqlite3_result_int(ctx, 1);
      return;
    }
  sqlite3_result_int(ctx, 0);
}

void add(sqlite3* db, const char* name, int args,
         void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
  int rc = sqlite3_create_function_v2(db, name, args,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, fn, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw Error(code::SqlError, "cannot register the engine's SQL functions");
}

}  // namespace

void registerEngineFunctions(sqlite3* db) {
  add(db, "_dd_round", 2, roundFunction);
  add(db, "_dd_rtrim", 1, rtrimFunction);
  // Both read table descriptions through one cache, which the connection frees with the first.
  auto* cache = new FitsCache;
  int rc = sqlite3_create_function_v2(db, "_dd_fits", -1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      cache, fitsFunction, nullptr, nullptr, freeFitsCache);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "_dd_unnormalised", -1,
                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, cache,
                                    unnormalisedFunction, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw Error(code::SqlError, "cannot register the engine's SQL functions");
}

}  // namespace engine::store
