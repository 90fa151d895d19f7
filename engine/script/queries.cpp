// The statements SQLite runs for a script: queries and data changes, with the values they
// name bound (sql_binding.h); SELECT ... INTO variables and SELECT ... INTO a new table; and
// the pieces of expressions that only SQLite can compute.
#include <optional>
#include <string>
#include <vector>

#include "engine/script/frame.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_error.h"
#include "engine/script/sql_binding.h"

namespace engine::script {

namespace {

// Collects what a query returns, for values assigned to variables.
class FirstRowSink : public RowSink {
 public:
  void columns(const std::vector<std::string>& names) override { columnCount = names.size(); }
  // Keeps the first row only; later rows are still delivered but dropped, so a query of many rows
  // yields its first.
  void row(const std::vector<engine::Value>& values) override {
    if (!first) first = values;
  }
  std::size_t columnCount = 0;
  // Stays nullopt when the query returns no row, which callers must check before reading it.
  std::optional<std::vector<engine::Value>> first;
};

}  // namespace

// bindStatement fills `statement` with the text to run and returns its parameters, so it has to
// come before the host call.
void Interpreter::executeSql(const SqlText& sql, Frame& frame, RowSink* sink) {
  std::string statement;
  Params params = bindStatement(sql, frame, parameters_, statement);
  host_.execute(statement, params, sink);
}

RtValue Interpreter::queryValue(const SqlText& sql, Frame& frame) {
  SqlText select = sql;
  // Turns a bare expression into a query: "1 + 2" runs as "SELECT 1 + 2". The prefix goes on a
  // copy, leaving the caller's SqlText as it was.
  select.sql = "SELECT " + sql.sql;
  std::string statement;
  Params params = bindStatement(select, frame, parameters_, statement);
  return firstValue(statement, params);
}

RtValue Interpreter::firstValue(const std::string& statement, const Params& params) {
  FirstRowSink rows;
  host_.execute(statement, params, &rows);
  // No row, or a row without columns, gives a default RtValue instead of an error.
  if (!rows.first || rows.first->empty()) return RtValue{};
  return fromEngineValue(rows.first->front());
}

Interpreter::Flow Interpreter::execute(const SqlStatement& x, const Statement&, Frame& frame) {
  executeSql(x.sql, frame, frame.sink);
  return Flow::Next;
}

Interpreter::Flow Interpreter::execute(const SelectIntoStatement& x, const Statement& at,
                                       Frame& frame) {
  FirstRowSink rows;
  executeSql(x.sql, frame, &rows);
  // Checked before any variable changes, and it keeps the indexing below in range: three targets
  // for two columns would read index 2 of a two-value row.
  if (rows.columnCount != x.targets.size()) {
    throw scriptError(code::SyntaxError, at.line, at.column,
                      "SELECT ... INTO names " + std::to_string(x.targets.size()) +
                          " variables for " + std::to_string(rows.columnCount) + " columns");
  }
  for (std::size_t i = 0; i < x.targets.size(); ++i) {
    // Without a row every target is overwritten with a default RtValue, coerced like any other,
    // rather than keeping its old value.
    RtValue value = rows.first ? fromEngineValue((*rows.first)[i]) : RtValue{};
    Frame::Variable& target = frame.variable(x.targets[i], at.line, at.column);
    target.value = coerce(value, target.type, x.targets[i]);
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::execute(const SelectIntoTableStatement& x, const Statement&,
                                       Frame& frame) {
  std::string statement;
  Params params = bindStatement(x.query, frame, parameters_, statement);
  // The table name travels apart from the bound query, and no rows go to the frame's sink.
  host_.selectIntoTable(x.table, statement, params);
  return Flow::Next;
}

}  // namespace engine::script
