/*
 * Finds embedded scripts by a linear search of the generated table and returns views into it,
 * copying no script text.
 */
#include "scripts/scripts.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "scripts/scripts_detail.h"

namespace scripts {

std::string_view text(std::string_view queryName) {
  for (std::size_t i = 0; i < detail::entryCount; ++i) {
    if (detail::entries[i].name == queryName) return detail::entries[i].text;
  }
  throw std::out_of_range("no embedded script named '" + std::string(queryName) + "'");
}

std::span<const std::string_view> names() {
  // Built on the first call and kept, so the returned span stays valid.
  static const std::vector<std::string_view> all = [] {
    std::vector<std::string_view> v;
    for (std::size_t i = 0; i < detail::entryCount; ++i) v.push_back(detail::entries[i].name);
    return v;
  }();
  return all;
}

}  // namespace scripts
