// Rows as tab-separated text: a header line of column names, then one line per row. A null is
// an empty field; a tab, line break or backslash inside a value is written \t, \n, \r or \\ so
// that every row stays one line.
#pragma once

#include <ostream>

#include "engine/script/host.h"

namespace brvsql {

class TabSeparatedSink : public engine::script::RowSink {
 public:
  explicit TabSeparatedSink(std::ostream& out) : out_(out) {}
  void columns(const std::vector<std::string>& names) override;
  void row(const std::vector<engine::Value>& values) override;

 private:
  std::ostream& out_;
};

std::string formatValue(const engine::Value& v);

}  // namespace brvsql
