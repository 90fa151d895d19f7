// Invented but consistent content of a DOS export: two canteens (a school and a
// kindergarten) over the chosen years, with menus, diner counts, norm-sheet consumption,
// receipts and issues of goods kept in price layers (an issue takes the oldest layer first),
// and the monthly balances of every layer. Every number is computed in whole thousandths
// (quantities) and hundred-thousandths (prices) so the tables agree to the last digit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/value.h"

namespace dosexport {

struct ExportOptions {
  int organizations = 2;           // 1 to 9
  std::vector<int> years = {2018, 2019};
  long extraReceiptLines = 0;      // per organization and year, for large exports
};

// Receives the tables one after another; rows come in the table's field order.
class ExportSink {
 public:
  virtual ~ExportSink() = default;
  virtual void beginTable(const std::string& name, const std::string& code) = 0;
  virtual void row(std::vector<engine::Value> values) = 0;
  virtual void endTable() = 0;
};

void generateExport(const ExportOptions& options, ExportSink& sink);

}  // namespace dosexport
