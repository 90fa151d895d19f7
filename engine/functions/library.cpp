#include "engine/functions/library.h"

#include "engine/functions/builtins.h"
#include "engine/text.h"

namespace engine::functions {

const std::vector<FunctionInfo>& scalarFunctions() {
  static const std::vector<FunctionInfo> table = [] {
    std::vector<FunctionInfo> t;
    builtins::addTextFunctions(t);
    builtins::addNumberFunctions(t);
    builtins::addDateFunctions(t);
    builtins::addConversionFunctions(t);
    builtins::addNullAndSystemFunctions(t);
    return t;
  }();
  return table;
}

const FunctionInfo* findScalarFunction(std::string_view name) {
  for (const FunctionInfo& f : scalarFunctions()) {
    if (equalsIgnoreCase(f.name, name) || (!f.sqliteName.empty() && equalsIgnoreCase(f.sqliteName, name))) {
      return &f;
    }
  }
  return nullptr;
}

ScalarValue call(std::string_view name, Arguments args, const FunctionEnvironment& env) {
  const FunctionInfo* f = findScalarFunction(name);
  if (f == nullptr) {
    throw Error(code::UnknownFunction, "there is no function " + std::string(name),
                std::string(name));
  }
  return call(*f, args, env);
}

ScalarValue call(const FunctionInfo& function, Arguments args, const FunctionEnvironment& env) {
  const int n = static_cast<int>(args.size());
  if (n < function.minArgs || (function.maxArgs >= 0 && n > function.maxArgs)) {
    std::string expected = std::to_string(function.minArgs);
    if (function.maxArgs < 0) {
      expected = "at least " + expected;
    } else if (function.maxArgs != function.minArgs) {
      expected += " to " + std::to_string(function.maxArgs);
    }
    throw Error(code::WrongArgumentCount,
                function.name + ": takes " + expected + " arguments, not " + std::to_string(n),
                function.name);
  }
  if (function.nullGivesNull) {
    for (const ScalarValue& a : args) {
      if (isNull(a)) return ScalarValue{};
    }
  }
  try {
    return function.implementation(args, env);
  } catch (const Error& e) {
    throw Error(e.code(), function.name + ": " + e.what(), function.name);
  }
}

}  // namespace engine::functions
