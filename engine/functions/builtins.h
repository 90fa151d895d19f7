// Internal to the function library: each group of built-ins adds itself to the table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "engine/functions/library.h"

namespace engine::functions::builtins {

void addTextFunctions(std::vector<FunctionInfo>& table);
void addNumberFunctions(std::vector<FunctionInfo>& table);
void addDateFunctions(std::vector<FunctionInfo>& table);
void addConversionFunctions(std::vector<FunctionInfo>& table);
void addNullAndSystemFunctions(std::vector<FunctionInfo>& table);

inline FunctionInfo function(std::string name, int minArgs, int maxArgs, Implementation impl) {
  FunctionInfo f;
  f.name = std::move(name);
  f.minArgs = minArgs;
  f.maxArgs = maxArgs;
  f.implementation = impl;
  return f;
}

// True when a number or a numeric text is non-zero: the truth of a condition.
bool isTrue(const ScalarValue& v);

}  // namespace engine::functions::builtins
