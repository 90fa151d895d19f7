#include "tools/brvsql/output.h"

#include <charconv>
#include <cmath>

#include "engine/base/error.h"
#include "engine/base/text.h"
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

std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The shortest text that reads back as the same number: what a dump must write.
std::string exactNumberText(const engine::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  const double d = std::get<double>(v);
  // SQLite reads a number beyond a double's range as an infinity, and keeps no NaN.
  if (std::isnan(d)) return "NULL";
  if (std::isinf(d)) return d > 0 ? "1e999" : "-1e999";
  // Plain decimals where a decimal of 38 digits holds the double (0.07 stays 0.07); one
  // that holds only a rounding of it (1e-300) would load back as another number.
  try {
    const std::string plain = engine::Decimal::fromDouble(d).toText();
    double back = 0;
    std::from_chars(plain.data(), plain.data() + plain.size(), back);
    if (back == d) return plain;
  } catch (const engine::Error&) {
    // more than 38 digits before the point (1.5e300)
  }
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// At most 15 significant digits: what a person reads in a query's output.
std::string readableNumberText(const engine::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  return engine::readableNumber(std::get<double>(v));
}

bool isNumber(const engine::Value& v) {
  return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v);
}

}  // namespace

std::string formatValue(const engine::Value& v) {
  if (isNumber(v)) return readableNumberText(v);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

std::string sqlLiteral(const engine::Value& v) {
  if (isNumber(v)) return exactNumberText(v);
  if (const auto* s = std::get_if<std::string>(&v)) {
    std::string out = "'";
    for (char c : *s) {
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + "'";
  }
  return "NULL";
}

void DelimitedSink::line(const std::vector<std::string>& fields) {
  const bool csv = format_ == OutputFormat::Csv;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out_ << (csv ? ',' : '\t');
    out_ << (csv ? csvField(fields[i]) : escaped(fields[i]));
  }
  out_ << (csv ? "\r\n" : "\n");
}

void DelimitedSink::columns(const std::vector<std::string>& names) {
  if (header_) line(names);
}

void DelimitedSink::row(const std::vector<engine::Value>& values) {
  std::vector<std::string> fields;
  fields.reserve(values.size());
  for (const engine::Value& v : values) fields.push_back(formatValue(v));
  line(fields);
}

void InsertStatementSink::columns(const std::vector<std::string>& names) {
  columnList_.clear();
  for (std::size_t i = 0; i < names.size(); ++i) columnList_ += (i ? ", " : "") + names[i];
}

void InsertStatementSink::row(const std::vector<engine::Value>& values) {
  out_ << "INSERT INTO " << table_ << " (" << columnList_ << ") VALUES (";
  for (std::size_t i = 0; i < values.size(); ++i) out_ << (i ? ", " : "") << sqlLiteral(values[i]);
  out_ << ");\n";
}

}  // namespace brvsql
