#include "tools/brvsql/output.h"

#include "engine/functions/decimal.h"

namespace brvsql {

namespace {

std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string formatValue(const engine::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    try {
      return engine::Decimal::fromDouble(*d).toText();  // 0.07 stays 0.07
    } catch (const std::exception&) {
      return std::to_string(*d);  // infinities and NaN have no decimal form
    }
  }
  if (const auto* s = std::get_if<std::string>(&v)) return escaped(*s);
  return {};
}

void TabSeparatedSink::columns(const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) out_ << (i ? "\t" : "") << escaped(names[i]);
  out_ << '\n';
}

void TabSeparatedSink::row(const std::vector<engine::Value>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) out_ << (i ? "\t" : "") << formatValue(values[i]);
  out_ << '\n';
}

}  // namespace brvsql
