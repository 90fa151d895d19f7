/*
 * Turns a translated statement and the frame it runs in into the text for SQLite and the list of
 * values to bind. The names the statement refers to are resolved first, then each one-row table
 * becomes a common table expression over bound parameters, and last these expressions are set in
 * front of the statement. The output text is assigned only after every name has been resolved, so
 * a missing one throws and leaves it untouched.
 */
#include "engine/script/sql_binding.h"

#include <string_view>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/script/script_error.h"

namespace engine::script {

namespace {

// The word must be followed by a blank, a tab or a newline, so "WITHOUT" does not pass for "WITH".
bool startsWithWord(const std::string& sql, std::string_view word) {
  std::string_view s = engine::trimBlanks(sql);
  return s.size() > word.size() && engine::equalsIgnoreCase(s.substr(0, word.size()), word) &&
         (s[word.size()] == ' ' || s[word.size()] == '\n' || s[word.size()] == '\t');
}

}  // namespace

Params bindStatement(const SqlText& sql, const Frame& frame, const ScriptParameters& parameters,
                     std::string& statement) {
  Params params;
  params.reserve(sql.refs.size());
  for (const std::string& ref : sql.refs) {
    if (ref.front() == ':') {
      std::string_view name = std::string_view(ref).substr(1);
      // A variable of the frame wins over a script parameter of the same name.
      auto var = frame.variables.find(name);
      if (var != frame.variables.end()) {
        params.emplace_back(ref, toEngineValue(var->second.value));
        continue;
      }
      auto param = parameters.find(name);
      // Script parameters are visible only in the script's own frame; inside a routine an
      // undeclared ":name" fails with UnknownVariable.
      if (frame.isScript && param != parameters.end()) {
        params.emplace_back(ref, param->second);
        continue;
      }
      throw engine::Error(frame.isScript ? code::ParameterMissing : code::UnknownVariable,
                          "parameter " + std::string(name) + " has no value", std::string(name));
    }
    // Names without a colon are looked up whole, with no prefix removed.
    auto var = frame.variables.find(ref);
    if (var == frame.variables.end()) {
      throw engine::Error(code::UnknownVariable, "variable " + ref + " is not declared", ref);
    }
    params.emplace_back(ref, toEngineValue(var->second.value));
  }
  // The routine's one-row tables reach the statement as common table expressions.
  std::string with;
  for (const std::string& name : sql.frameTables) {
    const RowFrame* table = frame.table(name);
    if (!table) {
      throw engine::Error(code::UnknownVariable, name + " exists only inside a routine that has it",
                          name);
    }
    const RowFrame& row = *table;
    std::string columns, values;
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
      // Numbered by position, so the parameter name stays valid whatever the column is called: the
      // first two columns of `__new` bind as @__new_0 and @__new_1.
      std::string param = "@" + name + "_" + std::to_string(i);
      columns += (i ? ", " : "") + engine::quoteName(row.columns[i]);
      values += (i ? ", " : "") + param;
      params.emplace_back(param, row.values[i]);
    }
    // SQL allows neither an empty column list nor an empty SELECT, so a row without columns gets
    // one NULL column.
    if (row.columns.empty()) {
      columns = "\"__none\"";
      values = "NULL";
    }
    with += (with.empty() ? "" : ", ") + name + "(" + columns + ") AS (SELECT " + values + ")";
  }
  statement = sql.sql;
  if (!with.empty()) {
    // A statement with common table expressions of its own gets the frame's in front of them.
    if (startsWithWord(statement, "WITH")) {
      // Skips the four letters of WITH, and below the nine of RECURSIVE, which has to stay
      // directly after WITH. "WITH RECURSIVE t AS ..." becomes "WITH RECURSIVE", the frame's
      // tables, a comma, then "t AS ...".
      std::size_t at = statement.find_first_not_of(" \t\r\n") + 4;
      std::size_t rest = statement.find_first_not_of(" \t\r\n", at);
      if (startsWithWord(statement.substr(rest), "RECURSIVE")) at = rest + 9;
      statement = statement.substr(0, at) + " " + with + "," + statement.substr(at);
    } else {
      statement = "WITH " + with + " " + statement;
    }
  }
  return params;
}

}  // namespace engine::script
