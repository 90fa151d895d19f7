// Statements that define dictionary objects: the host stores them (and refuses what the
// dictionary does not allow); the interpreter only computes the values written as expressions.
#include "engine/script/frame.h"
#include "engine/script/interpreter.h"

namespace engine::script {

// Both values are computed before the host is called, so an expression that fails creates nothing.
// The path must be present, as it is dereferenced unchecked; the password may be absent and then
// goes to the host as an empty string, just like one written as ''.
Interpreter::Flow Interpreter::execute(const CreateDatabaseStatement& x, const Statement&,
                                       Frame& frame) {
  std::string path = toText(evaluate(*x.path, frame));
  std::string password = x.password ? toText(evaluate(*x.password, frame)) : std::string();
  host_.createDatabase(path, password, x.encrypt);
  return Flow::Next;
}

Interpreter::Flow Interpreter::execute(const CreateTableStatement& x, const Statement&, Frame&) {
  host_.createTable(x.table);
  return Flow::Next;
}

Interpreter::Flow Interpreter::execute(const CreateRoutineStatement& x, const Statement&,
                                       Frame&) {
  // Both kinds carry the same RoutineDef, so this flag alone decides which the host stores.
  if (x.isFunction) {
    host_.createFunction(x.routine);
  } else {
    host_.createProcedure(x.routine);
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::execute(const CreateTriggerStatement& x, const Statement&,
                                       Frame&) {
  host_.createTrigger(x.trigger);
  return Flow::Next;
}

Interpreter::Flow Interpreter::execute(const CreateViewStatement& x, const Statement&, Frame&) {
  host_.createView(x.view);
  return Flow::Next;
}

Interpreter::Flow Interpreter::execute(const GrantStatement& x, const Statement&, Frame&) {
  // Grants go to the host one by one in written order; if one throws, those after it are not
  // attempted.
  for (const GrantDef& g : x.grants) host_.grant(g);
  return Flow::Next;
}

}  // namespace engine::script
