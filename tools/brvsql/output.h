// How brvsql prints rows. Tab-separated: a header line of column names, then one line per
// row; a null is an empty field; a tab, line break or backslash inside a value is written \t,
// \n, \r or \\ so that every row stays one line. CSV: fields separated by commas, a field
// holding a comma, quote or line break quoted with its quotes doubled. Either may leave out
// the header line.
#pragma once

#include <memory>
#include <ostream>

#include "engine/script/host.h"
#include "tools/brvsql/options.h"

namespace brvsql {

// Rows as lines of delimited text, in one of the output formats.
class DelimitedSink : public engine::script::RowSink {
 public:
  DelimitedSink(std::ostream& out, OutputFormat format, bool header)
      : out_(out), format_(format), header_(header) {}
  void columns(const std::vector<std::string>& names) override;
  void row(const std::vector<engine::Value>& values) override;

 private:
  void line(const std::vector<std::string>& fields);

  std::ostream& out_;
  OutputFormat format_;
  bool header_;
};

// Rows written as INSERT statements of the dialect into `table`, one per line.
class InsertStatementSink : public engine::script::RowSink {
 public:
  InsertStatementSink(std::ostream& out, std::string table) : out_(out), table_(std::move(table)) {}
  void columns(const std::vector<std::string>& names) override;
  void row(const std::vector<engine::Value>& values) override;

 private:
  std::ostream& out_;
  std::string table_;
  std::string columnList_;
};

// A value as text: doubles with at most 15 significant digits (engine::readableNumber),
// texts as they are (escaped for the tab-separated form by its sink), null as "".
std::string formatValue(const engine::Value& v);
// A value as a literal of the dialect: 'text' with '' for an apostrophe, NULL, a number in
// the shortest form that reads back as the same double (plain where a decimal of 38 digits
// holds it, else with an exponent; an infinity as 1e999).
std::string sqlLiteral(const engine::Value& v);

}  // namespace brvsql
