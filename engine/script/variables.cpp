// Variables: DECLARE, assignment, and finding the variable a statement or expression names.
// A variable keeps its declared type; every value put into it is converted to that type.
#include "engine/script/frame.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_error.h"

namespace engine::script {

Frame::Variable& Frame::variable(const std::string& name, int line, int column) {
  if (!name.empty() && name.front() == ':') {
    auto it = variables.find(std::string_view(name).substr(1));
    if (it != variables.end()) return it->second;
    throw scriptError(isScript ? code::ParameterMissing : code::UnknownVariable, line, column,
                      "parameter " + name.substr(1) + " has no value");
  }
  auto it = variables.find(name);
  if (it == variables.end()) {
    throw scriptError(code::UnknownVariable, line, column, "variable " + name + " is not declared");
  }
  return it->second;
}

Interpreter::Flow Interpreter::execute(const DeclareStatement& x, const Statement&, Frame& frame) {
  RtValue initial;
  if (x.initial) initial = evaluate(*x.initial, frame);
  for (const std::string& name : x.names) {
    std::string key = name.front() == ':' ? name.substr(1) : name;
    frame.variables[key] = Frame::Variable{x.type, coerce(initial, x.type, name)};
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::execute(const AssignStatement& x, const Statement& at,
                                       Frame& frame) {
  if (appendInPlace(x, frame)) return Flow::Next;
  RtValue value = evaluate(*x.value, frame);
  auto it = frame.variables.find(x.target.front() == ':' ? x.target.substr(1) : x.target);
  if (it == frame.variables.end()) {
    throw scriptError(code::UnknownVariable, at.line, at.column,
                      "variable " + x.target + " is not declared");
  }
  Frame::Variable& target = it->second;
  target.value = coerce(value, target.type, x.target);
  return Flow::Next;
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

}  // namespace engine::script
