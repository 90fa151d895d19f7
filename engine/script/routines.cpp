// Stored procedures and functions called, and triggers fired: each body runs in a frame of
// its own with its parameters converted to their declared types, one level deeper than its
// caller, and with the host told that it runs (the host applies the dictionary's rights).
#include <new>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/script/frame.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_error.h"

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
    throw engine::Error(code::RoutineArgumentCount,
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
      routines_.get(def.name, def.body, def.params, def.returnType);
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
    frame.variables.insert_or_assign(routine->variableNames[i],
                                     Frame::Variable{type, std::move(value)});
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
  std::shared_ptr<const CompiledRoutine> routine = triggers_.get(def.name, def.body, {}, {});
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

// EXECUTE PROCEDURE: a procedure of the dictionary, else one of the engine's own (sp_...).
Interpreter::Flow Interpreter::execute(const ExecuteProcedureStatement& s, const Statement&,
                                       Frame& frame) {
  std::vector<RtValue> args;
  for (const ExprPtr& a : s.args) args.push_back(evaluate(*a, frame));
  if (std::optional<RoutineDef> def = host_.findProcedure(s.name)) {
    invoke(*def, std::move(args), frame.sink);
    return Flow::Next;
  }
  if (s.name.size() > 3 && engine::equalsIgnoreCase(s.name.substr(0, 3), "sp_")) {
    std::vector<engine::Value> values;
    for (const RtValue& a : args) values.push_back(toEngineValue(a));
    host_.callSystemProcedure(s.name, values, frame.sink);
    return Flow::Next;
  }
  throw engine::Error(code::UnknownProcedure, "procedure " + s.name + " does not exist", s.name);
}

}  // namespace engine::script
