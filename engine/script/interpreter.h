// Runs scripts and the bodies of stored routines. Procedural statements (DECLARE, assignment,
// IF, WHILE, TRY ... CATCH ALL, RAISE, RETURN, transactions) run here; every query and data
// change goes to the host's SQLite connection with the variables it names bound as
// parameters. Expressions are computed with exact decimals; only pieces that need the
// database (subqueries, functions this runtime does not know) are handed to SQLite.
//
// One interpreter serves one connection and may be entered again while it runs: a statement
// it executes can fire a trigger or call a stored function whose callback calls back in.
//
// The class is written in several files, one concern each:
//   interpreter.cpp     entering a script, its parameters
//   statements.cpp      the dispatch over statement kinds; IF, WHILE, blocks, RETURN
//   variables.cpp       DECLARE, assignment, finding a variable (frame.h: what a frame holds)
//   queries.cpp         what SQLite runs, SELECT ... INTO (sql_binding.h: the values bound)
//   expressions.cpp     computing expressions and calling functions
//   cursors.cpp         DECLARE/OPEN/FETCH/CLOSE of a cursor
//   routines.cpp        calling stored procedures and functions, firing triggers
//                       (compiled_routines.h: their parsed bodies, kept)
//   error_handling.cpp  TRY ... CATCH ALL and RAISE
//   transactions.cpp    BEGIN/COMMIT/ROLLBACK, and what an error leaves open
//   definitions.cpp     CREATE DATABASE/TABLE/PROCEDURE/FUNCTION/TRIGGER/VIEW, GRANT
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/source_position.h"
#include "engine/script/ast.h"
#include "engine/script/compiled_routines.h"
#include "engine/script/host.h"
#include "engine/script/runtime_value.h"

namespace engine::script {

// One row handed to a routine as a one-row table (`__new`, `__old`).
struct RowFrame {
  std::vector<std::string> columns;
  std::vector<engine::Value> values;
};

struct Frame;

class Interpreter {
 public:
  explicit Interpreter(ScriptHost& host);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Values of the script's named parameters, by name without the ":" (any case). A name used
  // several times in a script takes its one value everywhere.
  void setParameter(const std::string& name, const engine::Value& value);
  void clearParameters();

  // Runs the statements of a script. The rows of every query go to `sink` (may be null).
  // When an error escapes, a transaction that these statements began and left open is rolled
  // back before the error reaches the caller.
  void run(const Block& statements, RowSink* sink);
  // The same for one statement parsed elsewhere (a shell's reading of its input).
  void run(const Statement& statement, RowSink* sink);
  // Parses and runs a script; `start` is where its text stands in a larger input.
  void runText(const std::string& script, RowSink* sink, SourcePosition start = {});
  // The last script run ended with RETURN at its own level: a caller that hands a script over
  // one statement at a time stops there.
  bool returned() const { return returned_; }

  // Stored routines, entered from EXECUTE PROCEDURE, from SQL function callbacks and from
  // native triggers. Arguments are converted to the declared parameter types.
  void callProcedure(const RoutineDef& def, const std::vector<engine::Value>& args,
                     RowSink* sink);
  engine::Value callFunction(const RoutineDef& def, const std::vector<engine::Value>& args);
  void runTrigger(const TriggerDef& def, const RowFrame* oldRow, const RowFrame* newRow);

  // How deeply routines may call routines (and triggers fire triggers).
  static constexpr int MaxDepth = 64;

 private:
  enum class Flow { Next, Return, Break, Continue };

  Flow runBlock(const Block& block, Frame& frame);
  Flow runStatement(const Statement& s, Frame& frame);

  // One overload per statement kind, each in the file of its concern. runStatement hands the
  // statement to them with std::visit, so a statement kind without its overload here does not
  // compile. `at` is the statement, for the line and column an error names.
  Flow execute(const IfStatement& x, const Statement& at, Frame& frame);
  Flow execute(const WhileStatement& x, const Statement& at, Frame& frame);
  Flow execute(const BlockStatement& x, const Statement& at, Frame& frame);
  Flow execute(const LoopControlStatement& x, const Statement& at, Frame& frame);
  Flow execute(const ReturnStatement& x, const Statement& at, Frame& frame);
  Flow execute(const DeclareStatement& x, const Statement& at, Frame& frame);
  Flow execute(const AssignStatement& x, const Statement& at, Frame& frame);
  Flow execute(const SqlStatement& x, const Statement& at, Frame& frame);
  Flow execute(const SelectIntoStatement& x, const Statement& at, Frame& frame);
  Flow execute(const SelectIntoTableStatement& x, const Statement& at, Frame& frame);
  Flow execute(const CursorStatement& x, const Statement& at, Frame& frame);
  Flow execute(const ExecuteProcedureStatement& x, const Statement& at, Frame& frame);
  Flow execute(const TryStatement& x, const Statement& at, Frame& frame);
  Flow execute(const RaiseStatement& x, const Statement& at, Frame& frame);
  Flow execute(const TransactionStatement& x, const Statement& at, Frame& frame);
  Flow execute(const CreateDatabaseStatement& x, const Statement& at, Frame& frame);
  Flow execute(const CreateTableStatement& x, const Statement& at, Frame& frame);
  Flow execute(const CreateRoutineStatement& x, const Statement& at, Frame& frame);
  Flow execute(const CreateTriggerStatement& x, const Statement& at, Frame& frame);
  Flow execute(const CreateViewStatement& x, const Statement& at, Frame& frame);
  Flow execute(const GrantStatement& x, const Statement& at, Frame& frame);

  bool appendInPlace(const AssignStatement& assign, Frame& frame);
  RtValue evaluate(const Expr& e, Frame& frame);
  RtValue evaluateVariable(const Expr& e, Frame& frame);
  RtValue evaluateRowColumn(const Expr& e, Frame& frame);
  RtValue evaluateBinary(const Expr& e, Frame& frame);
  RtValue evaluateCall(const Expr& e, Frame& frame);
  RtValue evaluateCase(const Expr& e, Frame& frame);
  RtValue evaluateCast(const Expr& e, Frame& frame);

  void executeSql(const SqlText& sql, Frame& frame, RowSink* sink);
  // The first column of the first row of an expression SQLite computes; null without a row.
  RtValue queryValue(const SqlText& sql, Frame& frame);
  RtValue firstValue(const std::string& statement, const Params& params);
  bool fetch(Frame& frame, const std::string& name, int line, int column);
  RtValue invoke(const RoutineDef& def, std::vector<RtValue> args, RowSink* sink);
  // After an error: rolls back a transaction the script began and left open.
  void rollBackLeftOpen(bool wasInTransaction);
  void runEach(const std::vector<const Statement*>& statements, RowSink* sink);

  ScriptHost& host_;
  std::map<std::string, engine::Value, std::less<>> parameters_;
  std::unique_ptr<Frame> scriptFrame_;
  CompiledRoutines routines_;
  CompiledRoutines triggers_;
  int depth_ = 0;
  bool returned_ = false;
};

}  // namespace engine::script
