// The query component: a script of the dialect with named parameters, run on a connection (or,
// without one, on the directory DatabaseName), whose last result set can be browsed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_field.h"
#include "engine/components/ads_types.h"

// Lines of text, as the SQL property holds them.
class TStrings {
 public:
  void Add(const std::string& line) { lines_.push_back(line); }
  void Clear() { lines_.clear(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int i) const { return lines_.at(static_cast<std::size_t>(i)); }
  // The lines joined by line ends.
  std::string Text() const;
  void SetText(const std::string& text);

 private:
  std::vector<std::string> lines_;
};

class TParam {
 public:
  engine::Value Value;
  void SetAsString(const std::string& s) { Value = s; }
  void SetAsInteger(std::int64_t i) { Value = i; }
  void SetAsFloat(double d) { Value = d; }
  void SetAsBoolean(bool b) { Value = std::int64_t{b ? 1 : 0}; }
  void Clear() { Value = engine::Value{}; }
};

class TAdsQuery : public TAdsDataSet, private TFieldOwner {
 public:
  explicit TAdsQuery(TAdsConnection* connection = nullptr) : AdsConnection(connection) {}
  ~TAdsQuery() override;
  TAdsQuery(const TAdsQuery&) = delete;
  TAdsQuery& operator=(const TAdsQuery&) = delete;

  TAdsConnection* AdsConnection = nullptr;
  std::string DatabaseName;  // the directory to run in when there is no connection
  TAdsTableTypes TableType = ttAdsADT;
  TAdsCharTypes AdsCharType = ANSI;
  TStrings SQL;

  // The parameter `name` (without ":"; any case), created on first use.
  TParam& ParamByName(const std::string& name);
  void ClearParams() { params_.clear(); }

  // Checks that the text parses.
  void Prepare();
  // Runs the script and keeps the rows of its last query.
  void Open();
  // Runs the script, discarding rows.
  void ExecSQL();
  void Close() override;
  bool Active() const { return active_; }

  // Rows of the last query; a script without a query counts the records it changed, one with
  // SELECT ... INTO a table the records that statement copied.
  int RecordCount() const;
  int FieldCount() const { return fields_.Count(); }
  TField& Fields(int i) { return fields_[i]; }
  TField& FieldByName(const std::string& name);
  void First();
  void Next();
  bool Eof() const;

  // The dictionary file or directory the query runs on.
  std::string AdsConnectionPath() const;
  // The engine connection the query last ran on; nullptr before.
  engine::Connection* Handle() const;

 private:
  engine::Value fieldValue(int index) const override;
  void setFieldValue(int index, engine::Value v) override;
  void run(bool keepRows);
  engine::Connection& connection();

  std::map<std::string, TParam> params_;
  std::unique_ptr<engine::Connection> ownConnection_;
  TAdsConnection* openedOn_ = nullptr;
  std::vector<std::vector<engine::Value>> rows_;
  TFields fields_;
  std::size_t row_ = 0;
  int changed_ = 0;
  bool hasResult_ = false;
  bool active_ = false;
};
