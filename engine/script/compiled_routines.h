// The parsed bodies of stored routines and triggers, kept while their definitions stay the
// same: a trigger fires and a procedure is called once per row, and parsing the body and the
// declared types each time would cost more than running it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/schema.h"
#include "engine/script/ast.h"
#include "engine/script/host.h"

namespace engine::script {

struct CompiledRoutine {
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

// Compiled routines by name, without regard to case. One set holds routines, another
// triggers: a trigger and a procedure may share a name.
class CompiledRoutines {
 public:
  // The compiled form of this definition: the kept one while name, body, parameters and
  // result type are unchanged, otherwise parsed again (and kept). A body or type that does
  // not parse fails with its code, the message and the error naming the routine.
  std::shared_ptr<const CompiledRoutine> get(const std::string& name, const std::string& body,
                                             const std::vector<RoutineParam>& params,
                                             const std::string& returnType);

 private:
  // Names are found without making a lower-case copy: they are looked up on every call of a
  // routine and every firing of a trigger.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::unordered_map<std::string, std::shared_ptr<const CompiledRoutine>, NameHash, NameEqual>
      byName_;
};

}  // namespace engine::script
