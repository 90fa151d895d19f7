/*
 * Passes a value to the hash call matching the type it holds; anything but integer, double or text
 * hashes as null.
 */
#include "engine/base/content_sum.h"

namespace engine {

void RowHash::value(const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v))
    integer(*i);
  else if (const auto* d = std::get_if<double>(&v))
    real(*d);
  else if (const auto* s = std::get_if<std::string>(&v))
    text(*s);
  else
    null();
}

}  // namespace engine
