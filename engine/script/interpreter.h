// Runs scripts and the bodies of stored routines. Procedural statements (DECLARE, assignment,
// IF, WHILE, TRY ... CATCH ALL, RAISE, RETURN, transactions) run here; every query and data
// change goes to the host's SQLite connection with the variables it names bound as
// parameters. Expressions are computed with exact decimals; only pieces that need the
// database (subqueries, functions this runtime does not know) are handed to SQLite.
//
// One interpreter serves one connection and may be entered again while it runs: a statement
// it executes can fire a trigger or call a stored function whose callback calls back in.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/script/ast.h"
#include "engine/script/host.h"
#include "engine/script/runtime_value.h"

namespace engine::script {

// One row handed to a routine as a one-row table (`__new`, `__old`).
struct RowFrame {
  std::vector<std::string> columns;
  std::vector<engine::Value> values;
};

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
  // Parses and runs a script.
  void runText(const std::string& script, RowSink* sink);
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
  struct Frame;
  enum class Flow { Next, Return, Break, Continue };

  Flow runBlock(const Block& block, Frame& frame);
  Flow runStatement(const Statement& s, Frame& frame);
  bool appendInPlace(const AssignStatement& assign, Frame& frame);
  RtValue evaluate(const Expr& e, Frame& frame);
  RtValue evaluateCall(const Expr& e, Frame& frame);
  RtValue evaluateCase(const Expr& e, Frame& frame);

  RtValue& variable(Frame& frame, const std::string& name, int line, int column);
  Params bindings(const SqlText& sql, Frame& frame, std::string& statement);
  void executeSql(const SqlText& sql, Frame& frame, RowSink* sink);
  RtValue queryValue(const SqlText& sql, Frame& frame);
  void executeProcedure(const ExecuteProcedureStatement& s, Frame& frame);
  void cursorStatement(const CursorStatement& c, Frame& frame, int line, int column);
  bool fetch(Frame& frame, const std::string& name, int line, int column);
  RtValue invoke(const RoutineDef& def, std::vector<RtValue> args, RowSink* sink);
  struct CompiledRoutine;
  // The parsed body and declared types of a routine, parsed once and kept while its
  // definition stays the same.
  std::shared_ptr<const CompiledRoutine> compiled(bool isTrigger, const std::string& name,
                                                  const std::string& body,
                                                  const std::vector<RoutineParam>& params,
                                                  const std::string& returnType);

  ScriptHost& host_;
  std::map<std::string, engine::Value, std::less<>> parameters_;
  std::unique_ptr<Frame> scriptFrame_;
  // Names compared without regard to case, found without making a lower-case copy: they are
  // looked up on every call of a routine and every firing of a trigger.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using CompiledByName =
      std::unordered_map<std::string, std::shared_ptr<const CompiledRoutine>, NameHash, NameEqual>;
  CompiledByName routines_;
  CompiledByName triggers_;
  int depth_ = 0;
  bool returned_ = false;
};

}  // namespace engine::script
