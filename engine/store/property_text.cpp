/*
 * Reads trimmed property text as a bool, an int or a bracketed name; the two parsers answer
 * unreadable text with false and leave the error to their caller.
 */
#include "engine/store/property_text.h"

#include "engine/base/text.h"

namespace engine::store {

std::string stripBrackets(const std::string& text) {
  std::string t(trimBlanks(text));
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
  return std::string(trimBlanks(t));
}

bool parseBool(const std::string& value, bool& out) {
  std::string v = toLowerAscii(trimBlanks(value));
  if (v == "true" || v == "1") return out = true, true;
  if (v == "false" || v == "0") return out = false, true;
  return false;
}

bool parseInt(const std::string& value, int& out) {
  std::string v(trimBlanks(value));
  if (v.empty()) return false;
  try {
    std::size_t used = 0;
    out = std::stoi(v, &used);
    // For "12x" stoi stops after two of three characters, so the answer is false although out
    // already holds 12.
    return used == v.size();
  } catch (const std::exception&) {
    return false;
  }
}

Error invalidProperty(const std::string& what) { return Error(code::InvalidProperty, what); }

}  // namespace engine::store
