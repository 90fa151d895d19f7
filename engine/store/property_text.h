// How the dictionary reads the text of a property value and of an index tag: True/False or
// 1/0, whole numbers, names in brackets. Shared by the dictionary's properties, tables and
// login (Max_Failed_Attempts, Logins_Disabled).
#pragma once

#include <string>

#include "engine/base/error.h"

namespace engine::store {

std::string stripBrackets(const std::string& text);
bool parseBool(const std::string& value, bool& out);
bool parseInt(const std::string& value, int& out);
Error invalidProperty(const std::string& what);

}  // namespace engine::store
