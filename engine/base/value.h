// A value as it crosses the engine's boundaries: null, integer, floating point or text (UTF-8).
// Exact decimals live in the procedural runtime; they cross into storage as doubles rounded to
// their field's scale or as their text form.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace engine {

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace engine
