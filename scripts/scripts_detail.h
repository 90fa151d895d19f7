// The table of embedded scripts, filled by the source generated at build time.
#pragma once

#include <cstddef>
#include <string_view>

namespace scripts::detail {

struct Entry {
  std::string_view name;
  std::string_view text;
};

extern const Entry entries[];
extern const std::size_t entryCount;

}  // namespace scripts::detail
