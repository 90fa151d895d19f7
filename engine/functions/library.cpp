/*
 * Builds the function table once, on first use, and indexes it by lower-case name. A call by name
 * resolves the entry and hands over to the call that takes a FunctionInfo, where argument count,
 * null handling and error wording are settled around the implementation. Implementations can
 * therefore rely on a valid argument count.
 */
#include "engine/functions/library.h"

#include <unordered_map>

#include "engine/base/text.h"
#include "engine/functions/builtins.h"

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
  // The runtime looks functions up on every call of an expression: a hash lookup, not a scan.
  static const std::unordered_map<std::string, const FunctionInfo*> byName = [] {
    std::unordered_map<std::string, const FunctionInfo*> m;
    for (const FunctionInfo& f : scalarFunctions()) {
      // The map points into the static table, which must not grow or be reordered after this.
      // emplace keeps the first entry, so a later function with a name already taken would not be
      // found by it.
      m.emplace(toLowerAscii(f.name), &f);
      if (!f.sqliteName.empty()) m.emplace(toLowerAscii(f.sqliteName), &f);
    }
    return m;
  }();
  const auto it = byName.find(toLowerAscii(name));
  return it == byName.end() ? nullptr : it->second;
}

ScalarValue call(std::string_view name, Arguments args, const FunctionEnvironment& env) {
  const FunctionInfo* f = findScalarFunction(name);
  if (f == nullptr) {
    throw Error(code::UnknownFunction, "there is no function " + std::string(name),
                std::string(name));
  }
  return call(*f, args, env);
}

std::string argumentCountText(const FunctionInfo& function) {
  std::string expected = std::to_string(function.minArgs);
  if (function.maxArgs < 0) {
    expected = "at least " + expected;
  } else if (function.maxArgs != function.minArgs) {
    expected += " to " + std::to_string(function.maxArgs);
  }
  // The singular also covers "at least 1 argument" (maxArgs -1), while 1 to 2 and 0 to 1 take the
  // plural.
  bool one = function.minArgs == 1 && function.maxArgs <= 1;
  return "takes " + expected + (one ? " argument" : " arguments");
}

ScalarValue call(const FunctionInfo& function, Arguments args, const FunctionEnvironment& env) {
  const int n = static_cast<int>(args.size());
  if (n < function.minArgs || (function.maxArgs >= 0 && n > function.maxArgs)) {
    throw Error(code::FunctionArgumentCount,
                function.name + ": " + argumentCountText(function) + ", not " + std::to_string(n),
                function.name);
  }
  // Checked after the count, so a call with too many or too few arguments fails even when one of
  // them is null.
  if (function.nullGivesNull) {
    for (const ScalarValue& a : args) {
      if (isNull(a)) return ScalarValue{};
    }
  }
  try {
    return function.implementation(args, env);
  } catch (const Error& e) {
    // The code is kept and the name put in front, so implementations leave it out of their
    // messages. Exceptions other than Error, such as bad_alloc, pass through unchanged.
    throw Error(e.code(), function.name + ": " + e.what(), function.name);
  }
}

}  // namespace engine::functions
