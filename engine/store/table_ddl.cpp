/*
 * Builds the SQL text for a table, its null checks and its indexes, and executes none of it.
 * createTableSql() joins one column clause per field with a single CHECK, whose description and
 * arguments list the fields in the same order. Trigger and index names are derived from the table
 * and the field or tag, so the code that creates an object and the code that drops it must spell
 * the name alike.
 */
#include "engine/store/table_ddl.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/base/error.h"
#include "engine/base/field_values.h"
#include "engine/base/text.h"
#include "engine/store/collation.h"
#include "engine/store/sqlite.h"

namespace engine::store {

namespace {

// The default as the field stores it: a row that takes it passes the row check, which refuses
// values that are not normalised.
std::string defaultClause(const std::string& table, const FieldDef& f) {
  std::string_view d = trimBlanks(f.defaultValue);
  if (d.empty()) return {};
  double num = 0;
  auto r = std::from_chars(d.data(), d.data() + d.size(), num);
  Value v;
  // Only text read to its end counts as a number: 12.5 does, while 2024-01-31 stops after 2024 and
  // stays text.
  if (r.ec == std::errc() && r.ptr == d.data() + d.size()) {
    v = num;
  } else {
    // Quotes come off after the number test, so a quoted '12' goes on as text.
    if (d.size() >= 2 && d.front() == '\'' && d.back() == '\'') d = d.substr(1, d.size() - 2);
    v = std::string(d);
  }
  // The copy admits null, so a default that normalises to null yields no clause, even on a
  // required field.
  FieldDef nullable = f;
  nullable.canBeNull = true;
  Value stored = normalizeForField(table, nullable, v);
  if (isNull(stored)) return {};
  if (const auto* i = std::get_if<std::int64_t>(&stored)) return " DEFAULT " + std::to_string(*i);
  if (const auto* x = std::get_if<double>(&stored)) {
    char buffer[64];
    // Seventeen significant digits tell any two doubles apart; 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", *x);
    return " DEFAULT " + std::string(buffer);
  }
  return " DEFAULT " + quoteLiteral(std::get<std::string>(stored));
}

std::string columnSql(const std::string& table, const FieldDef& f) {
  std::string c = quoteName(f.name);
  switch (f.type) {
    case FieldType::Char:
      c += std::string(" TEXT COLLATE ") + kCharCollation;
      break;
    case FieldType::CIChar:
      c += std::string(" TEXT COLLATE ") + kCICharCollation;
      break;
    case FieldType::Memo:
    case FieldType::Date:
    case FieldType::Timestamp:
      c += " TEXT";
      break;
    case FieldType::Short:
    case FieldType::Integer:
    case FieldType::Logical:
      c += " INTEGER";
      break;
    case FieldType::AutoInc:
      // AUTOINCREMENT keeps SQLite from reusing the numbers of deleted rows. It is allowed only on
      // an INTEGER PRIMARY KEY, so a table can have one such field at most.
      c += " INTEGER PRIMARY KEY AUTOINCREMENT";
      break;
    case FieldType::Numeric:
    case FieldType::Double:
      c += " REAL";
      break;
  }
  return c + defaultClause(table, f);
}

}  // namespace

bool isValidFieldName(const std::string& name) {
  if (name.empty() || name.size() > 128 || std::isdigit(static_cast<unsigned char>(name[0])))
    return false;
  // This set leaves out the tab and newline that separate the parts of rowCheckLayout().
  for (char ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
  return true;
}

bool isValidTableName(const std::string& name) {
  // Compared in lower case because SQLite ignores the case of names; it reserves the sqlite_
  // prefix for itself.
  return isValidFieldName(name) && toLowerAscii(name).rfind("_dd_", 0) != 0 &&
         toLowerAscii(name).rfind("sqlite_", 0) != 0;
}

// The row check's description of the table: its name, then each field's name, type, length and
// decimals, which `_dd_fits` checks a row against.
static std::string rowCheckLayout(const TableDef& def) {
  // parseFitsRule() splits this text again and skips a line that has not exactly four parts, which
  // would pair the later values with the wrong fields.
  std::string rule = def.name + "\n";
  for (const FieldDef& f : def.fields)
    rule += f.name + "\t" + typeName(f.type) + "\t" + std::to_string(f.length) + "\t" +
            std::to_string(f.decimals) + "\n";
  return rule;
}

std::string createTableSql(const TableDef& def) {
  std::string sql = "CREATE TABLE " + quoteName(def.name) + " (";
  // One check for the whole row: a single call that names table and field when it refuses.
  std::string fits = "_dd_fits(" + quoteLiteral(rowCheckLayout(def));
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    if (i) sql += ", ";
    sql += columnSql(def.name, def.fields[i]);
    // _dd_fits matches values to fields by position alone, so the columns must follow the order of
    // the layout.
    fits += ", " + quoteName(def.fields[i].name);
  }
  // The first two brackets close the call and the CHECK, the last one the column list.
  return sql + ", CHECK (" + fits + "))" + ")";
}

// `value` is spliced in as an SQL expression, not quoted: NEW.x for a Numeric field with 2
// decimals gives _dd_round(NEW.x, 2).
std::string normalisedValueSql(const FieldDef& f, const std::string& value) {
  switch (f.type) {
    case FieldType::Char:
    case FieldType::CIChar:
      return "_dd_rtrim(" + value + ")";
    case FieldType::Numeric:
      return "_dd_round(" + value + ", " + std::to_string(f.decimals) + ")";
    case FieldType::Short:
    case FieldType::Integer:
      // A whole real the column's affinity stores as an integer; no CAST, so that text that
      // is no number reaches the row check, which names the field.
      return "_dd_round(" + value + ", 0)";
    default:
      return value;
  }
}

std::vector<std::string> notNullTriggersSql(const std::string& table, const std::string& field) {
  // The marker in front lets errorFromSqlite() recover the engine code from the text that RAISE
  // passes on.
  std::string message =
      quoteLiteral(markedMessage(code::NullNotAllowed,
                                 "field " + table + "." + field + " must not be empty (null)"));
  std::string col = quoteName(field);
  std::vector<std::string> out;
  for (const char* event : {"INSERT", "UPDATE"}) {
    std::string name = "_dd_nn_" + toLowerAscii(event) + "_" + table + "_" + field;
    // UPDATE OF fires only for statements that set this column, so other updates skip the check.
    std::string on = std::string(event) == "UPDATE" ? "UPDATE OF " + col : std::string(event);
    out.push_back("CREATE TRIGGER IF NOT EXISTS " + quoteName(name) + " BEFORE " + on + " ON " +
                  quoteName(table) + " WHEN NEW." + col + " IS NULL BEGIN SELECT RAISE(ABORT, " +
                  message + "); END");
  }
  return out;
}

std::vector<std::string> dropNotNullTriggersSql(const std::string& table,
                                                const std::string& field) {
  std::vector<std::string> out;
  // Lower case, as notNullTriggersSql() puts the event into the name. IF EXISTS lets this run for
  // a field that has no such triggers.
  for (const char* event : {"insert", "update"})
    out.push_back("DROP TRIGGER IF EXISTS " +
                  quoteName(std::string("_dd_nn_") + event + "_" + table + "_" + field));
  return out;
}

std::string indexSqlName(const std::string& table, const std::string& tag) {
  // SQLite keeps index names unique across the whole database, not per table, so the table goes in
  // front: tag byName of Orders becomes Orders$BYNAME.
  return table + "$" + toUpperAscii(tag);
}

std::string createIndexSql(const std::string& table, const IndexDef& index,
                           const std::vector<std::string>& keyFields) {
  std::string sql = std::string("CREATE ") + (index.unique() ? "UNIQUE " : "") + "INDEX " +
                    quoteName(indexSqlName(table, index.tag)) + " ON " + quoteName(table) + " (";
  // The order of keyFields is the sort order of the index. No collation is named, so each column
  // brings its own from columnSql(), and a unique index compares text by it.
  for (std::size_t i = 0; i < keyFields.size(); ++i)
    sql += (i ? ", " : "") + quoteName(keyFields[i]);
  return sql + ")";
}

std::vector<std::string> splitKeyExpression(const std::string& expression) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = expression.find(';', start);
    std::string part(trimBlanks(expression.substr(
        start, semi == std::string::npos ? std::string::npos : semi - start)));
    // Empty parts are kept: "A; B" gives A and B, "A;;B" has an empty part between them, and an
    // empty expression gives one empty part, so the result is never an empty list.
    out.push_back(part);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

}  // namespace engine::store
