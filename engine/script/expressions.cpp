// Computing expressions: with exact decimals and three-valued logic (runtime_value.h), the
// built-in functions called directly, stored functions through routines.cpp, and only what
// needs the database (subqueries, SQLite's own functions) handed to SQLite.
//
// The switch over ExprKind has no default: a new kind without its case is a compile error
// (-Wswitch under -Werror).
#include <string_view>

#include "engine/base/text.h"
#include "engine/functions/library.h"
#include "engine/script/frame.h"
#include "engine/script/interpreter.h"
#include "engine/script/nesting.h"
#include "engine/script/script_error.h"
#include "engine/script/types.h"

namespace engine::script {

namespace {

engine::functions::ScalarValue toScalar(const RtValue& v) {
  if (const auto* d = std::get_if<engine::Decimal>(&v)) return *d;
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return std::monostate{};
}

RtValue fromScalar(const engine::functions::ScalarValue& v) {
  if (const auto* d = std::get_if<engine::Decimal>(&v)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return engine::Decimal(*i);
  if (const auto* x = std::get_if<double>(&v)) return engine::Decimal::fromDouble(*x);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return std::monostate{};
}

// The value of `column` in a row (its name matched ignoring ASCII case, as SQLite matches
// column names), or null when the row has no such column.
const engine::Value* columnOf(const std::vector<std::string>& columns,
                              const std::vector<engine::Value>& values, const std::string& column) {
  for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i)
    if (engine::equalsIgnoreCase(columns[i], column)) return &values[i];
  return nullptr;
}

}  // namespace

RtValue Interpreter::evaluate(const Expr& e, Frame& frame) {
  if (stackNearlyExhausted()) failStackExhausted(e.line, e.column);
  switch (e.kind) {
    case ExprKind::Number: return engine::Decimal::fromText(e.text);
    case ExprKind::String: return e.text;
    case ExprKind::Null: return RtValue{};
    case ExprKind::Boolean: return engine::Decimal(e.text == "1" ? 1 : 0);
    case ExprKind::Variable: return evaluateVariable(e, frame);
    case ExprKind::RowColumn: return evaluateRowColumn(e, frame);
    case ExprKind::Fetch: return fromTruth(fetch(frame, e.text, e.line, e.column));
    case ExprKind::Unary: {
      RtValue v = evaluate(*e.args[0], frame);
      if (e.text == "NOT") {
        std::optional<bool> t = truth(v);
        return fromTruth(t ? std::optional<bool>(!*t) : std::nullopt);
      }
      if (isNull(v) || e.text == "+") return v;
      return -toDecimal(v, "operand of unary -");
    }
    case ExprKind::Binary: return evaluateBinary(e, frame);
    case ExprKind::IsNull: {
      bool null = isNull(evaluate(*e.args[0], frame));
      return fromTruth(e.negated ? !null : null);
    }
    case ExprKind::Between: {
      RtValue v = evaluate(*e.args[0], frame);
      std::optional<int> low = compare(v, evaluate(*e.args[1], frame));
      std::optional<int> high = compare(v, evaluate(*e.args[2], frame));
      if (!low || !high) return RtValue{};
      bool inside = *low >= 0 && *high <= 0;
      return fromTruth(e.negated ? !inside : inside);
    }
    case ExprKind::InList: {
      RtValue v = evaluate(*e.args[0], frame);
      bool sawNull = isNull(v);
      for (std::size_t i = 1; i < e.args.size() && !isNull(v); ++i) {
        std::optional<int> c = compare(v, evaluate(*e.args[i], frame));
        if (!c) {
          sawNull = true;
        } else if (*c == 0) {
          return fromTruth(!e.negated);
        }
      }
      if (sawNull) return RtValue{};
      return fromTruth(e.negated);
    }
    case ExprKind::Case: return evaluateCase(e, frame);
    case ExprKind::Cast: return evaluateCast(e, frame);
    case ExprKind::Call: return evaluateCall(e, frame);
    case ExprKind::Sql: {
      // A trigger reads its row column by column, each read a query of its own: answered from
      // the row where it has the column; anything else (and every error) is SQLite's.
      if (!e.rowColumn.empty()) {
        if (const RowFrame* row = frame.table(e.text)) {
          if (const engine::Value* v = columnOf(row->columns, row->values, e.rowColumn))
            return fromEngineValue(*v);
        }
      }
      return queryValue(e.sql, frame);
    }
  }
  return RtValue{};
}

RtValue Interpreter::evaluateVariable(const Expr& e, Frame& frame) {
  if (e.text.front() == ':' && frame.isScript &&
      frame.variables.find(e.text.substr(1)) == frame.variables.end()) {
    auto param = parameters_.find(e.text.substr(1));
    if (param == parameters_.end()) {
      throw scriptError(code::ParameterMissing, e.line, e.column,
                        "parameter " + e.text.substr(1) + " has no value");
    }
    return fromEngineValue(param->second);
  }
  // The interval words of TIMESTAMPADD/TIMESTAMPDIFF stand bare, as in SQL; the functions
  // take them as text.
  if (e.text.size() > 8 && frame.variables.find(e.text) == frame.variables.end() &&
      engine::equalsIgnoreCase(e.text.substr(0, 8), "SQL_TSI_"))
    return e.text;
  return frame.variable(e.text, e.line, e.column).value;
}

// A column of a one-row table (__new, __old, __input) or of a cursor's current row, read
// without a query.
RtValue Interpreter::evaluateRowColumn(const Expr& e, Frame& frame) {
  const std::vector<std::string>* columns = nullptr;
  const std::vector<engine::Value>* values = nullptr;
  if (const RowFrame* table = frame.table(e.text)) {
    columns = &table->columns;
    values = &table->values;
  } else if (auto c = frame.cursors.find(e.text); c != frame.cursors.end()) {
    values = c->second.current();
    if (!values) {
      throw scriptError(code::UnknownVariable, e.line, e.column,
                        "cursor " + e.text + " has no current row: FETCH it first");
    }
    columns = &c->second.columns;
  } else {
    throw scriptError(code::UnknownVariable, e.line, e.column,
                      e.text + " is neither a declared cursor nor a row of this routine");
  }
  if (const engine::Value* v = columnOf(*columns, *values, e.rowColumn))
    return fromEngineValue(*v);
  throw scriptError(code::UnknownVariable, e.line, e.column,
                    e.text + " has no column " + e.rowColumn);
}

RtValue Interpreter::evaluateBinary(const Expr& e, Frame& frame) {
  const std::string& op = e.text;
  if (op == "AND" || op == "OR") {
    std::optional<bool> a = truth(evaluate(*e.args[0], frame));
    bool isAnd = op == "AND";
    if (a && *a != isAnd) return fromTruth(*a);  // false AND x, true OR x
    std::optional<bool> b = truth(evaluate(*e.args[1], frame));
    if (b && *b != isAnd) return fromTruth(*b);
    if (!a || !b) return RtValue{};
    return fromTruth(isAnd);
  }
  RtValue a = evaluate(*e.args[0], frame);
  RtValue b = evaluate(*e.args[1], frame);
  if (op == "||") return concatenate(a, b);
  if (op == "LIKE" || op == "NOT LIKE") {
    if (isNull(a) || isNull(b)) return RtValue{};
    bool m = like(toText(a), toText(b));
    return fromTruth(op == "LIKE" ? m : !m);
  }
  if (op.size() == 1 && std::string_view("+-*/%").find(op[0]) != std::string_view::npos) {
    return arithmetic(op[0], a, b);
  }
  std::optional<int> c = compare(a, b);
  if (!c) return RtValue{};
  if (op == "=") return fromTruth(*c == 0);
  if (op == "<>") return fromTruth(*c != 0);
  if (op == "<") return fromTruth(*c < 0);
  if (op == "<=") return fromTruth(*c <= 0);
  if (op == ">") return fromTruth(*c > 0);
  if (op == ">=") return fromTruth(*c >= 0);
  throw scriptError(code::SyntaxError, e.line, e.column, "unknown operator " + op);
}

RtValue Interpreter::evaluateCast(const Expr& e, Frame& frame) {
  // CONVERT of the function library, as SQL runs it (sqliteConvert): one rule on both paths.
  // A declared length cuts text, declared decimals round, as there.
  namespace fn = engine::functions;
  const fn::FunctionEnvironment& env = host_.functionEnvironment();
  fn::ScalarValue args[] = {toScalar(evaluate(*e.args[0], frame)),
                            std::string(convertTypeName(e.type.type))};
  fn::ScalarValue v = fn::call("CONVERT", args, env);
  if (e.typeSized && !fn::isNull(v)) {
    if (e.type.type == FieldType::Char || e.type.type == FieldType::CIChar) {
      fn::ScalarValue cut[] = {std::move(v), std::int64_t{1}, std::int64_t{e.type.length}};
      v = fn::call("SUBSTRING", cut, env);
    } else if (e.type.type == FieldType::Numeric) {
      fn::ScalarValue rounded[] = {std::move(v), std::int64_t{e.type.decimals}};
      v = fn::call("ROUND", rounded, env);
    }
  }
  return fromScalar(v);
}

RtValue Interpreter::evaluateCase(const Expr& e, Frame& frame) {
  std::size_t i = 0;
  RtValue subject;
  if (e.hasSubject) subject = evaluate(*e.args[i++], frame);
  std::size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
  for (; i + 2 <= pairsEnd; i += 2) {
    RtValue when = evaluate(*e.args[i], frame);
    bool hit = e.hasSubject ? compare(subject, when) == std::optional<int>(0)
                            : truth(when).value_or(false);
    if (hit) return evaluate(*e.args[i + 1], frame);
  }
  return e.hasElse ? evaluate(*e.args.back(), frame) : RtValue{};
}

RtValue Interpreter::evaluateCall(const Expr& e, Frame& frame) {
  std::string name = engine::toLowerAscii(e.text);
  auto argCount = [&](std::size_t low, std::size_t high) {
    if (e.args.size() < low || e.args.size() > high) {
      throw scriptError(code::FunctionArgumentCount, e.line, e.column,
                        e.text + " takes " + std::to_string(low) +
                            (high != low ? " to " + std::to_string(high) : "") + " arguments");
    }
  };
  // Null handling evaluates only what it needs.
  if (name == "ifnull" || name == "isnull" || name == "coalesce") {
    argCount(2, name == "coalesce" ? 64 : 2);
    for (const ExprPtr& a : e.args) {
      RtValue v = evaluate(*a, frame);
      if (!isNull(v)) return v;
    }
    return RtValue{};
  }
  if (name == "iif") {
    argCount(3, 3);
    bool condition = truth(evaluate(*e.args[0], frame)).value_or(false);
    return evaluate(*e.args[condition ? 1 : 2], frame);
  }
  std::vector<RtValue> args;
  for (const ExprPtr& a : e.args) args.push_back(evaluate(*a, frame));
  // The built-in functions compute on the runtime's exact decimals directly.
  if (const engine::functions::FunctionInfo* f = engine::functions::findScalarFunction(e.text)) {
    std::vector<engine::functions::ScalarValue> values;
    for (const RtValue& a : args) values.push_back(toScalar(a));
    return fromScalar(engine::functions::call(*f, values, host_.functionEnvironment()));
  }
  if (std::optional<RoutineDef> def = host_.findFunction(e.text)) {
    return invoke(*def, std::move(args), nullptr);
  }
  // Everything else is a function of the connection: SQLite's own or one the engine registers.
  std::string call = "SELECT " + e.text + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    call += (i ? ", @__arg_" : "@__arg_") + std::to_string(i);
  }
  call += ")";
  Params params;
  for (std::size_t i = 0; i < args.size(); ++i) {
    params.emplace_back("@__arg_" + std::to_string(i), toEngineValue(args[i]));
  }
  return firstValue(call, params);
}

}  // namespace engine::script
