#include "engine/script/interpreter.h"

#include <algorithm>
#include <new>
#include <optional>

#include "engine/error.h"
#include "engine/functions/function_errors.h"
#include "engine/functions/library.h"
#include "engine/script/lexer.h"
#include "engine/script/nesting.h"
#include "engine/script/parser.h"
#include "engine/script/script_error.h"
#include "engine/script/types.h"
#include "engine/text.h"

namespace engine::script {

namespace {

// One more level of routines running inside each other, for as long as it lives.
class NestingLevel {
 public:
  explicit NestingLevel(int& depth) : depth_(depth) { ++depth_; }
  ~NestingLevel() { --depth_; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  int& depth_;
};

// Collects what a query returns, for values assigned to variables.
class FirstRowSink : public RowSink {
 public:
  void columns(const std::vector<std::string>& names) override { columnCount = names.size(); }
  void row(const std::vector<engine::Value>& values) override {
    if (!first) first = values;
  }
  std::size_t columnCount = 0;
  std::optional<std::vector<engine::Value>> first;
};

FieldDef typeFromText(const std::string& text) {
  std::vector<Token> tokens = tokenize(text);
  std::size_t pos = 0;
  std::optional<FieldDef> type = readType(tokens, pos);
  if (!type || tokens[pos].kind != TokenKind::End) {
    throw engine::Error(code::SyntaxError, "unknown type '" + text + "'");
  }
  return *type;
}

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

// Running out of memory is an error of the script like any other: it has a code, CATCH ALL
// handles it, and it crosses SQLite's callbacks with its code kept.
engine::Error outOfMemory() {
  return engine::Error(code::OutOfMemory,
                       "out of memory: the script holds more data than there is memory for");
}

bool startsWithWord(const std::string& sql, std::string_view word) {
  std::string_view s = engine::trimBlanks(sql);
  return s.size() > word.size() && engine::equalsIgnoreCase(s.substr(0, word.size()), word) &&
         (s[word.size()] == ' ' || s[word.size()] == '\n' || s[word.size()] == '\t');
}

}  // namespace

// The variables and one-row tables that statements of one script or one routine call see.
struct Interpreter::Frame {
  struct Variable {
    FieldDef type;
    RtValue value;
  };
  // By binding name: "@x" or "x", lower case; found by string_view without a copy.
  std::map<std::string, Variable, std::less<>> variables;
  // The one-row tables: a trigger's rows stay where the native trigger put them, a
  // procedure's parameters are kept here.
  const RowFrame* newRow = nullptr;
  const RowFrame* oldRow = nullptr;
  std::optional<RowFrame> input;
  const RowFrame* table(const std::string& name) const {
    if (name == "__new") return newRow;
    if (name == "__old") return oldRow;
    if (name == "__input" && input) return &*input;
    return nullptr;
  }
  struct Cursor {
    std::optional<SqlText> query;  // of its DECLARE
    bool open = false;
    std::vector<std::string> columns;
    std::vector<std::vector<engine::Value>> rows;  // read whole when it opens
    std::size_t next = 0;                          // the row FETCH moves to
  };
  std::map<std::string, Cursor> cursors;
  std::vector<engine::Error> caught;          // errors being handled by CATCH blocks
  bool isScript = false;
  RowSink* sink = nullptr;
  RtValue result;
};

Interpreter::Interpreter(ScriptHost& host) : host_(host), scriptFrame_(std::make_unique<Frame>()) {
  scriptFrame_->isScript = true;
}

Interpreter::~Interpreter() = default;

void Interpreter::setParameter(const std::string& name, const engine::Value& value) {
  std::string key = engine::toLowerAscii(name);
  if (!key.empty() && key.front() == ':') key.erase(0, 1);
  parameters_[key] = value;
}

void Interpreter::clearParameters() { parameters_.clear(); }

void Interpreter::runText(const std::string& script, RowSink* sink) {
  Block statements;
  try {
    statements = parseScript(script);
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  }
  run(statements, sink);
}

void Interpreter::run(const Block& statements, RowSink* sink) {
  Frame& frame = *scriptFrame_;
  frame.sink = sink;
  frame.caught.clear();
  returned_ = false;
  bool wasInTransaction = host_.inTransaction();
  try {
    try {
      for (const StatementPtr& s : statements) {
        if (runStatement(*s, frame) == Flow::Return) {
          returned_ = true;
          break;
        }
      }
    } catch (const std::bad_alloc&) {
      throw outOfMemory();
    }
  } catch (...) {
    // Leave no half-done transaction of this script behind the error.
    if (!wasInTransaction && host_.inTransaction()) {
      try {
        host_.rollback();
      } catch (const engine::Error&) {
        // The original error is the one to report.
      }
    }
    throw;
  }
}

// ---- Statements -----------------------------------------------------------------------------

Interpreter::Flow Interpreter::runBlock(const Block& block, Frame& frame) {
  for (const StatementPtr& s : block) {
    Flow flow = runStatement(*s, frame);
    if (flow != Flow::Next) return flow;
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::runStatement(const Statement& s, Frame& frame) {
  // The parser bounds the nesting of one script; routines calling routines multiply it.
  if (stackNearlyExhausted()) failStackExhausted(s.line, s.column);
  const StatementBody& b = s.body;
  if (const auto* x = std::get_if<SqlStatement>(&b)) {
    executeSql(x->sql, frame, frame.sink);
    return Flow::Next;
  }
  if (const auto* x = std::get_if<AssignStatement>(&b)) {
    if (appendInPlace(*x, frame)) return Flow::Next;
    RtValue value = evaluate(*x->value, frame);
    Frame::Variable* target = nullptr;
    auto it = frame.variables.find(x->target.front() == ':' ? x->target.substr(1) : x->target);
    if (it != frame.variables.end()) target = &it->second;
    if (!target) {
      throw scriptError(code::UnknownVariable, s.line, s.column,
                        "variable " + x->target + " is not declared");
    }
    target->value = coerce(value, target->type, x->target);
    return Flow::Next;
  }
  if (const auto* x = std::get_if<IfStatement>(&b)) {
    for (const auto& [condition, branch] : x->branches) {
      if (truth(evaluate(*condition, frame)).value_or(false)) return runBlock(branch, frame);
    }
    return runBlock(x->otherwise, frame);
  }
  if (const auto* x = std::get_if<WhileStatement>(&b)) {
    while (truth(evaluate(*x->condition, frame)).value_or(false)) {
      Flow flow = runBlock(x->body, frame);
      if (flow == Flow::Break) break;
      if (flow == Flow::Return) return flow;
    }
    return Flow::Next;
  }
  if (const auto* x = std::get_if<DeclareStatement>(&b)) {
    RtValue initial;
    if (x->initial) initial = evaluate(*x->initial, frame);
    for (const std::string& name : x->names) {
      std::string key = name.front() == ':' ? name.substr(1) : name;
      frame.variables[key] = Frame::Variable{x->type, coerce(initial, x->type, name)};
    }
    return Flow::Next;
  }
  if (const auto* x = std::get_if<CursorStatement>(&b)) {
    cursorStatement(*x, frame, s.line, s.column);
    return Flow::Next;
  }
  if (const auto* x = std::get_if<TryStatement>(&b)) {
    std::optional<engine::Error> failure;
    try {
      return runBlock(x->body, frame);
    } catch (const engine::Error& e) {
      failure = e;
    } catch (const std::bad_alloc&) {
      failure = outOfMemory();
    }
    frame.caught.push_back(*failure);
    Flow flow;
    try {
      flow = runBlock(x->handler, frame);
    } catch (...) {
      frame.caught.pop_back();
      throw;
    }
    frame.caught.pop_back();
    return flow;
  }
  if (const auto* x = std::get_if<RaiseStatement>(&b)) {
    if (x->rethrow) {
      if (frame.caught.empty()) {
        throw scriptError(code::NothingToRaise, s.line, s.column,
                          "RAISE without an error to raise again: it belongs inside CATCH ALL");
      }
      throw frame.caught.back();
    }
    engine::Decimal number = toDecimal(evaluate(*x->code, frame), "the code of RAISE " + x->name);
    std::optional<std::int64_t> errorCode = number.toInt64();
    if (!errorCode || *errorCode < 1 || *errorCode > INT32_MAX) {
      throw scriptError(code::SyntaxError, s.line, s.column,
                        "RAISE " + x->name + ": the error code must be a positive whole number");
    }
    throw engine::Error(static_cast<int>(*errorCode), toText(evaluate(*x->message, frame)),
                        x->name);
  }
  if (const auto* x = std::get_if<TransactionStatement>(&b)) {
    if (depth_ > 0) {
      throw scriptError(code::NotAllowedHere, s.line, s.column,
                        "transactions cannot be begun or ended inside a procedure, function or "
                        "trigger");
    }
    switch (x->op) {
      case TransactionStatement::Begin: host_.beginTransaction(); break;
      case TransactionStatement::Commit: host_.commit(); break;
      case TransactionStatement::Rollback:
        // Some failures end the transaction by themselves; rolling back then is a no-op.
        if (host_.inTransaction()) host_.rollback();
        break;
    }
    return Flow::Next;
  }
  if (const auto* x = std::get_if<ReturnStatement>(&b)) {
    frame.result = x->value ? evaluate(*x->value, frame) : RtValue{};
    return Flow::Return;
  }
  if (const auto* x = std::get_if<LoopControlStatement>(&b)) {
    return x->isBreak ? Flow::Break : Flow::Continue;
  }
  if (const auto* x = std::get_if<BlockStatement>(&b)) return runBlock(x->body, frame);
  if (const auto* x = std::get_if<SelectIntoStatement>(&b)) {
    FirstRowSink rows;
    executeSql(x->sql, frame, &rows);
    if (rows.columnCount != x->targets.size()) {
      throw scriptError(code::SyntaxError, s.line, s.column,
                        "SELECT ... INTO names " + std::to_string(x->targets.size()) +
                            " variables for " + std::to_string(rows.columnCount) + " columns");
    }
    for (std::size_t i = 0; i < x->targets.size(); ++i) {
      RtValue value = rows.first ? fromEngineValue((*rows.first)[i]) : RtValue{};
      RtValue& target = variable(frame, x->targets[i], s.line, s.column);
      target = coerce(value, frame.variables[x->targets[i]].type, x->targets[i]);
    }
    return Flow::Next;
  }
  if (const auto* x = std::get_if<SelectIntoTableStatement>(&b)) {
    std::string statement;
    Params params = bindings(x->query, frame, statement);
    host_.selectIntoTable(x->table, statement, params);
    return Flow::Next;
  }
  if (const auto* x = std::get_if<ExecuteProcedureStatement>(&b)) {
    executeProcedure(*x, frame);
    return Flow::Next;
  }
  if (const auto* x = std::get_if<CreateDatabaseStatement>(&b)) {
    std::string path = toText(evaluate(*x->path, frame));
    std::string password = x->password ? toText(evaluate(*x->password, frame)) : std::string();
    host_.createDatabase(path, password, x->encrypt);
    return Flow::Next;
  }
  if (const auto* x = std::get_if<CreateTableStatement>(&b)) {
    host_.createTable(x->table);
    return Flow::Next;
  }
  if (const auto* x = std::get_if<CreateRoutineStatement>(&b)) {
    if (x->isFunction) {
      host_.createFunction(x->routine);
    } else {
      host_.createProcedure(x->routine);
    }
    return Flow::Next;
  }
  if (const auto* x = std::get_if<CreateTriggerStatement>(&b)) {
    host_.createTrigger(x->trigger);
    return Flow::Next;
  }
  if (const auto* x = std::get_if<CreateViewStatement>(&b)) {
    host_.createView(x->view);
    return Flow::Next;
  }
  if (const auto* x = std::get_if<GrantStatement>(&b)) {
    for (const GrantDef& g : x->grants) host_.grant(g);
    return Flow::Next;
  }
  throw scriptError(code::SyntaxError, s.line, s.column, "statement kind not handled");
}

// @s = @s || e, or @s = @s + e with text on both sides, appends to the text where it lies:
// a loop that builds a text then costs time in proportion to its length, not to its square.
// Only for a Memo variable, whose value a text keeps unchanged; false leaves the assignment
// to the general path, nothing evaluated yet.
bool Interpreter::appendInPlace(const AssignStatement& assign, Frame& frame) {
  const Expr& value = *assign.value;
  if (value.kind != ExprKind::Binary || (value.text != "||" && value.text != "+")) return false;
  const Expr& head = *value.args[0];
  if (head.kind != ExprKind::Variable || head.text != assign.target ||
      assign.target.front() == ':') {
    return false;
  }
  auto it = frame.variables.find(assign.target);
  if (it == frame.variables.end() || it->second.type.type != FieldType::Memo ||
      !std::holds_alternative<std::string>(it->second.value)) {
    return false;
  }
  RtValue tail = evaluate(*value.args[1], frame);
  // Evaluating the tail runs no statement of this frame, so the variable is still where it
  // was and still text.
  Frame::Variable& target = it->second;
  if (isNull(tail)) {
    target.value = RtValue{};  // text joined with null is null
  } else if (value.text == "+" && !std::holds_alternative<std::string>(tail)) {
    // A number added to a text is arithmetic, as on the general path.
    target.value = coerce(arithmetic('+', target.value, tail), target.type, assign.target);
  } else {
    appendText(std::get<std::string>(target.value), toText(tail), assign.target);
  }
  return true;
}

// A cursor holds the rows of its query from OPEN to CLOSE: reading them whole keeps no
// statement running while the loop over them runs statements of its own.
void Interpreter::cursorStatement(const CursorStatement& c, Frame& frame, int line, int column) {
  if (c.op == CursorStatement::Declare) {
    frame.cursors[c.name] = Frame::Cursor{c.query, false, {}, {}, 0};
    return;
  }
  auto it = frame.cursors.find(c.name);
  if (it == frame.cursors.end()) {
    throw scriptError(code::UnknownVariable, line, column, "cursor " + c.name + " is not declared");
  }
  Frame::Cursor& cursor = it->second;
  switch (c.op) {
    case CursorStatement::Open: {
      const std::optional<SqlText>& query = c.query ? c.query : cursor.query;
      if (!query) {
        throw scriptError(code::SyntaxError, line, column,
                          "cursor " + c.name + " has no query: DECLARE it AS SELECT or OPEN it AS SELECT");
      }
      struct AllRows : RowSink {
        Frame::Cursor& into;
        explicit AllRows(Frame::Cursor& c) : into(c) {}
        void columns(const std::vector<std::string>& names) override { into.columns = names; }
        void row(const std::vector<engine::Value>& values) override { into.rows.push_back(values); }
      };
      cursor.rows.clear();
      cursor.columns.clear();
      AllRows sink(cursor);
      executeSql(*query, frame, &sink);
      cursor.open = true;
      cursor.next = 0;
      return;
    }
    case CursorStatement::Fetch: fetch(frame, c.name, line, column); return;
    case CursorStatement::Close:
      cursor.open = false;
      cursor.rows.clear();
      return;
    case CursorStatement::Declare: return;
  }
}

bool Interpreter::fetch(Frame& frame, const std::string& name, int line, int column) {
  auto it = frame.cursors.find(name);
  if (it == frame.cursors.end() || !it->second.open) {
    throw scriptError(code::UnknownVariable, line, column, "cursor " + name + " is not open");
  }
  Frame::Cursor& cursor = it->second;
  if (cursor.next <= cursor.rows.size()) ++cursor.next;
  return cursor.next <= cursor.rows.size();
}

void Interpreter::executeProcedure(const ExecuteProcedureStatement& s, Frame& frame) {
  std::vector<RtValue> args;
  for (const ExprPtr& a : s.args) args.push_back(evaluate(*a, frame));
  if (std::optional<RoutineDef> def = host_.findProcedure(s.name)) {
    invoke(*def, std::move(args), frame.sink);
    return;
  }
  if (s.name.size() > 3 && engine::equalsIgnoreCase(s.name.substr(0, 3), "sp_")) {
    std::vector<engine::Value> values;
    for (const RtValue& a : args) values.push_back(toEngineValue(a));
    host_.callSystemProcedure(s.name, values, frame.sink);
    return;
  }
  throw engine::Error(code::UnknownProcedure, "procedure " + s.name + " does not exist", s.name);
}

// ---- SQL ------------------------------------------------------------------------------------

RtValue& Interpreter::variable(Frame& frame, const std::string& name, int line, int column) {
  if (!name.empty() && name.front() == ':') {
    auto it = frame.variables.find(name.substr(1));
    if (it != frame.variables.end()) return it->second.value;
    throw scriptError(frame.isScript ? code::ParameterMissing : code::UnknownVariable, line,
                      column, "parameter " + name.substr(1) + " has no value");
  }
  auto it = frame.variables.find(name);
  if (it == frame.variables.end()) {
    throw scriptError(code::UnknownVariable, line, column, "variable " + name + " is not declared");
  }
  return it->second.value;
}

Params Interpreter::bindings(const SqlText& sql, Frame& frame, std::string& statement) {
  Params params;
  params.reserve(sql.refs.size());
  for (const std::string& ref : sql.refs) {
    if (ref.front() == ':') {
      std::string_view name = std::string_view(ref).substr(1);
      auto var = frame.variables.find(name);
      if (var != frame.variables.end()) {
        params.emplace_back(ref, toEngineValue(var->second.value));
        continue;
      }
      auto param = parameters_.find(name);
      if (frame.isScript && param != parameters_.end()) {
        params.emplace_back(ref, param->second);
        continue;
      }
      throw engine::Error(frame.isScript ? code::ParameterMissing : code::UnknownVariable,
                          "parameter " + std::string(name) + " has no value", std::string(name));
    }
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
      std::string param = "@" + name + "_" + std::to_string(i);
      columns += (i ? ", " : "") + engine::quoteName(row.columns[i]);
      values += (i ? ", " : "") + param;
      params.emplace_back(param, row.values[i]);
    }
    if (row.columns.empty()) {
      columns = "\"__none\"";
      values = "NULL";
    }
    with += (with.empty() ? "" : ", ") + name + "(" + columns + ") AS (SELECT " + values + ")";
  }
  statement = sql.sql;
  if (!with.empty()) {
    if (startsWithWord(statement, "WITH")) {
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

void Interpreter::executeSql(const SqlText& sql, Frame& frame, RowSink* sink) {
  std::string statement;
  Params params = bindings(sql, frame, statement);
  host_.execute(statement, params, sink);
}

RtValue Interpreter::queryValue(const SqlText& sql, Frame& frame) {
  SqlText select = sql;
  select.sql = "SELECT " + sql.sql;
  FirstRowSink rows;
  executeSql(select, frame, &rows);
  if (!rows.first || rows.first->empty()) return RtValue{};
  return fromEngineValue(rows.first->front());
}

// ---- Expressions ----------------------------------------------------------------------------

RtValue Interpreter::evaluate(const Expr& e, Frame& frame) {
  if (stackNearlyExhausted()) failStackExhausted(e.line, e.column);
  switch (e.kind) {
    case ExprKind::Number: return engine::Decimal::fromText(e.text);
    case ExprKind::String: return e.text;
    case ExprKind::Null: return RtValue{};
    case ExprKind::Boolean: return engine::Decimal(e.text == "1" ? 1 : 0);
    case ExprKind::Variable: {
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
      return variable(frame, e.text, e.line, e.column);
    }
    case ExprKind::RowColumn: {
      const std::vector<std::string>* columns = nullptr;
      const std::vector<engine::Value>* values = nullptr;
      if (const RowFrame* table = frame.table(e.text)) {
        columns = &table->columns;
        values = &table->values;
      } else if (auto c = frame.cursors.find(e.text); c != frame.cursors.end()) {
        const Frame::Cursor& cursor = c->second;
        if (!cursor.open || cursor.next == 0 || cursor.next > cursor.rows.size()) {
          throw scriptError(code::UnknownVariable, e.line, e.column,
                            "cursor " + e.text + " has no current row: FETCH it first");
        }
        columns = &cursor.columns;
        values = &cursor.rows[cursor.next - 1];
      } else {
        throw scriptError(code::UnknownVariable, e.line, e.column,
                          e.text + " is neither a declared cursor nor a row of this routine");
      }
      for (std::size_t i = 0; i < columns->size(); ++i) {
        if (engine::equalsIgnoreCase((*columns)[i], e.rowColumn)) {
          return fromEngineValue((*values)[i]);
        }
      }
      throw scriptError(code::UnknownVariable, e.line, e.column,
                        e.text + " has no column " + e.rowColumn);
    }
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
    case ExprKind::Binary: {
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
    case ExprKind::Cast: {
      RtValue v = evaluate(*e.args[0], frame);
      if (e.type.type == FieldType::Date || e.type.type == FieldType::Timestamp ||
          e.type.type == FieldType::Logical) {
        // Dates in the settings' format and logical words are CONVERT's to read.
        engine::functions::ScalarValue args[] = {toScalar(v),
                                                 std::string(convertTypeName(e.type.type))};
        v = fromScalar(engine::functions::call("CONVERT", args, host_.functionEnvironment()));
      }
      return coerce(v, e.type, "CAST");
    }
    case ExprKind::Call: return evaluateCall(e, frame);
    case ExprKind::Sql: return queryValue(e.sql, frame);
  }
  return RtValue{};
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
      throw scriptError(code::WrongArgumentCount, e.line, e.column,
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
  SqlText call;
  call.sql = e.text + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    call.sql += (i ? ", @__arg_" : "@__arg_") + std::to_string(i);
  }
  call.sql += ")";
  FirstRowSink rows;
  Params params;
  for (std::size_t i = 0; i < args.size(); ++i) {
    params.emplace_back("@__arg_" + std::to_string(i), toEngineValue(args[i]));
  }
  host_.execute("SELECT " + call.sql, params, &rows);
  if (!rows.first || rows.first->empty()) return RtValue{};
  return fromEngineValue(rows.first->front());
}

// ---- Routines -------------------------------------------------------------------------------

struct Interpreter::CompiledRoutine {
  std::string body;
  std::vector<RoutineParam> declared;
  std::string returnType;
  Block statements;
  std::vector<FieldDef> paramTypes;
  std::optional<FieldDef> resultType;
  // Worked out once rather than on every call: the parameters' variable names, what a
  // conversion error names, and the column names of `__input`.
  std::vector<std::string> variableNames;
  std::vector<std::string> paramLabels;
  std::string resultLabel;
  std::vector<std::string> inputColumns;
  bool readsInput = true;  // the body names __input: only then is the one-row table built
};

std::size_t Interpreter::NameHash::operator()(std::string_view name) const {
  std::size_t h = 14695981039346656037ull;  // FNV-1a over the lower-case letters
  for (char c : name) {
    h ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    h *= 1099511628211ull;
  }
  return h;
}

bool Interpreter::NameEqual::operator()(std::string_view a, std::string_view b) const {
  return engine::equalsIgnoreCase(a, b);
}

std::shared_ptr<const Interpreter::CompiledRoutine> Interpreter::compiled(
    bool isTrigger, const std::string& name, const std::string& body,
    const std::vector<RoutineParam>& params, const std::string& returnType) {
  auto sameParams = [&](const std::vector<RoutineParam>& other) {
    if (other.size() != params.size()) return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (other[i].name != params[i].name || other[i].type != params[i].type) return false;
    }
    return true;
  };
  CompiledByName& cache = isTrigger ? triggers_ : routines_;
  auto it = cache.find(std::string_view(name));
  if (it != cache.end() && it->second->body == body && it->second->returnType == returnType &&
      sameParams(it->second->declared)) {
    return it->second;
  }
  auto routine = std::make_shared<CompiledRoutine>();
  try {
    routine->statements = parseRoutineBody(body);
    for (const RoutineParam& p : params) routine->paramTypes.push_back(typeFromText(p.type));
    if (!returnType.empty()) routine->resultType = typeFromText(returnType);
  } catch (const engine::Error& e) {
    throw engine::Error(e.code(), name + ": " + e.what(), name);
  }
  routine->body = body;
  routine->declared = params;
  routine->returnType = returnType;
  for (const RoutineParam& p : params) {
    routine->variableNames.push_back(engine::toLowerAscii(p.name));
    routine->paramLabels.push_back(name + " parameter " + p.name);
    routine->inputColumns.push_back(p.name);
  }
  routine->resultLabel = name + " result";
  routine->readsInput = body.find("__input") != std::string::npos ||
                        engine::toLowerAscii(body).find("__input") != std::string::npos;
  cache.insert_or_assign(name, routine);
  return routine;
}

namespace {

// Tells the host that a routine's or trigger's body runs, for as long as it runs.
class RoutineScope {
 public:
  RoutineScope(ScriptHost& host, const std::string& name, bool isTrigger) : host_(host) {
    host_.enterRoutine(name, isTrigger);
  }
  ~RoutineScope() { host_.leaveRoutine(); }
  RoutineScope(const RoutineScope&) = delete;
  RoutineScope& operator=(const RoutineScope&) = delete;

 private:
  ScriptHost& host_;
};

}  // namespace

RtValue Interpreter::invoke(const RoutineDef& def, std::vector<RtValue> args, RowSink* sink) {
  if (args.size() != def.params.size()) {
    throw engine::Error(code::WrongArgumentCount,
                        def.name + " takes " + std::to_string(def.params.size()) +
                            (def.params.size() == 1 ? " argument, not " : " arguments, not ") +
                            std::to_string(args.size()),
                        def.name);
  }
  if (depth_ >= MaxDepth) {
    throw engine::Error(code::NestingTooDeep,
                        def.name + ": routines call each other more than " +
                            std::to_string(MaxDepth) + " levels deep",
                        def.name);
  }
  RoutineScope scope(host_, def.name, false);  // rights: the caller needs Execute
  std::shared_ptr<const CompiledRoutine> routine =
      compiled(false, def.name, def.body, def.params, def.returnType);
  Frame frame;
  frame.sink = sink;  // rows of the procedure's queries go to its caller
  RowFrame* input = nullptr;
  if (routine->readsInput) {
    input = &frame.input.emplace();
    input->columns = routine->inputColumns;
    input->values.reserve(args.size());
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const FieldDef& type = routine->paramTypes[i];
    RtValue value = coerce(args[i], type, routine->paramLabels[i]);
    if (input) input->values.push_back(toEngineValue(value));
    frame.variables.insert_or_assign(routine->variableNames[i], Frame::Variable{type, std::move(value)});
  }
  NestingLevel level(depth_);
  try {
    runBlock(routine->statements, frame);
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  }
  if (!routine->resultType) return RtValue{};
  return coerce(frame.result, *routine->resultType, routine->resultLabel);
}

void Interpreter::callProcedure(const RoutineDef& def, const std::vector<engine::Value>& args,
                                RowSink* sink) {
  std::vector<RtValue> values;
  for (const engine::Value& a : args) values.push_back(fromEngineValue(a));
  invoke(def, std::move(values), sink);
}

engine::Value Interpreter::callFunction(const RoutineDef& def,
                                        const std::vector<engine::Value>& args) {
  std::vector<RtValue> values;
  for (const engine::Value& a : args) values.push_back(fromEngineValue(a));
  return toEngineValue(invoke(def, std::move(values), nullptr));
}

void Interpreter::runTrigger(const TriggerDef& def, const RowFrame* oldRow,
                             const RowFrame* newRow) {
  if (depth_ >= MaxDepth) {
    throw engine::Error(code::NestingTooDeep,
                        def.name + ": triggers fire each other more than " +
                            std::to_string(MaxDepth) + " levels deep",
                        def.name);
  }
  RoutineScope scope(host_, def.name, true);  // rights: the body runs as the dictionary
  std::shared_ptr<const CompiledRoutine> routine =
      compiled(true, def.name, def.body, {}, {});
  Frame frame;
  frame.oldRow = oldRow;
  frame.newRow = newRow;
  NestingLevel level(depth_);
  try {
    runBlock(routine->statements, frame);
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  }
}

}  // namespace engine::script
