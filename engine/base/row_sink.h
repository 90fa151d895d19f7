// What receives the result of a query: the column names once, then every row. The script
// runner hands its queries' results to one; the components and tools read them through one.
#pragma once

#include <string>
#include <vector>

#include "engine/base/value.h"

namespace engine {

class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void columns(const std::vector<std::string>& names) = 0;
  virtual void row(const std::vector<Value>& values) = 0;
};

}  // namespace engine
