/*
 * Runs an SQL script through an engine connection and lets its last result set be read row by row.
 * Open and ExecSQL both go through run, which closes the earlier result, picks the connection,
 * passes on the parameters and script text and, for Open, takes over the rows a LastResult sink
 * collected. Navigation then just moves row_ over those rows in memory, and a TField reads its
 * value through fieldValue at that position.
 */
#include "engine/components/ads_query.h"

#include <filesystem>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/components/guarded.h"

namespace {

using engine::components::guarded;

// Keeps the column names and rows of the most recent query of a script.
class LastResult : public engine::RowSink {
 public:
  // Called once per query result, before its rows, so clearing here leaves the last query's rows.
  // seen_ is set for a query that returns no rows too.
  void columns(const std::vector<std::string>& names) override {
    names_ = names;
    rows_.clear();
    seen_ = true;
  }
  void row(const std::vector<engine::Value>& values) override { rows_.push_back(values); }
  std::vector<std::string> names_;
  std::vector<std::vector<engine::Value>> rows_;
  bool seen_ = false;
};

}  // namespace

std::string TStrings::Text() const {
  std::string out;
  for (const std::string& l : lines_) out += l + "\n";
  return out;
}

// Splits at "\n" and drops one "\r" before it: "a\r\nb\n" gives the lines "a" and "b", with no
// empty line after the final line end.
void TStrings::SetText(const std::string& text) {
  lines_.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(line);
    start = end + 1;
  }
}

TAdsQuery::~TAdsQuery() { Close(); }

TParam& TAdsQuery::ParamByName(const std::string& name) {
  std::string key = engine::toLowerAscii(engine::trimBlanks(name));
  if (!key.empty() && key[0] == ':') key.erase(0, 1);
  // The map keeps its elements in place, so the returned reference stays valid until ClearParams,
  // even when more parameters are added.
  return params_[key];
}

engine::Connection& TAdsQuery::connection() {
  if (AdsConnection) {
    if (!AdsConnection->IsConnected())
      throw engine::Error(engine::code::NotConnected,
                          "the query's connection to " + AdsConnection->ConnectPath +
                              " is not connected");
    return *AdsConnection->Handle();
  }
  std::string dir = DatabaseName;
  for (char& c : dir)
    if (c == '\\') c = '/';
  // The connection is reused while the directory stays the same; it stores an absolute path, so
  // DatabaseName is made absolute before comparing.
  if (!ownConnection_ || ownConnection_->path() != std::filesystem::absolute(dir))
    ownConnection_ = engine::Connection::toDirectory(dir);
  return *ownConnection_;
}

void TAdsQuery::Prepare() {
  guarded([&] { engine::Connection::checkScript(SQL.Text()); });
}

void TAdsQuery::run(bool keepRows) {
  Close();
  guarded([&] {
    engine::Connection& c = connection();
    std::vector<std::pair<std::string, engine::Value>> params;
    for (const auto& [name, p] : params_) params.emplace_back(name, p.Value);
    LastResult result;
    // These counters run on over the connection's life, so the script's own share is the
    // difference taken afterwards.
    const std::int64_t changedBefore = c.changedRows();
    const std::int64_t copiesBefore = c.tableCopies();
    const std::int64_t copiedBefore = c.copiedRecords();
    // Without a sink no result is noted, so after ExecSQL RecordCount reports changed_.
    c.runScript(SQL.Text(), params, keepRows ? &result : nullptr);
    // SELECT ... INTO a table counts the rows it copied; SQLite's count would add the catalog
    // rows of a new table and miss rows written to a DOS table.
    changed_ = c.tableCopies() != copiesBefore
                   ? static_cast<int>(c.copiedRecords() - copiedBefore)
                   : static_cast<int>(c.changedRows() - changedBefore);
    hasResult_ = result.seen_;
    if (keepRows) {
      rows_ = std::move(result.rows_);
      std::vector<engine::FieldDef> defs;
      // The sink receives names but no column types; as Memo, a value is formatted by AsString
      // according to its own variant kind.
      for (const std::string& n : result.names_) defs.push_back({n, engine::FieldType::Memo, 0, 0, true, {}});
      fields_.Reset(*this, defs);
    }
  });
  row_ = 0;
  active_ = keepRows;
  if (AdsConnection && keepRows) {
    AdsConnection->attach(this);
    // Kept apart from the public AdsConnection, which a caller may change before Close has to
    // detach.
    openedOn_ = AdsConnection;
  }
}

void TAdsQuery::Open() { run(true); }
void TAdsQuery::ExecSQL() { run(false); }

void TAdsQuery::Close() {
  if (openedOn_) openedOn_->detach(this);
  openedOn_ = nullptr;
  rows_.clear();
  fields_.Clear();
  active_ = false;
  row_ = 0;
}

int TAdsQuery::RecordCount() const {
  return hasResult_ ? static_cast<int>(rows_.size()) : changed_;
}

TField& TAdsQuery::FieldByName(const std::string& name) {
  return guarded([&]() -> TField& { return fields_.ByName(name, "query"); });
}

void TAdsQuery::First() { row_ = 0; }
void TAdsQuery::Next() {
  if (row_ < rows_.size()) ++row_;
}
bool TAdsQuery::Eof() const { return row_ >= rows_.size(); }

engine::Value TAdsQuery::fieldValue(int index) const {
  if (row_ >= rows_.size()) return engine::Value{};
  return rows_[row_].at(static_cast<std::size_t>(index));
}

void TAdsQuery::setFieldValue(int, engine::Value) {
  throw EADSDatabaseError(engine::code::Unsupported, "the rows of a query are read-only");
}

std::string TAdsQuery::AdsConnectionPath() const {
  if (AdsConnection) return AdsConnection->GetConnectionPath();
  return ownConnection_ ? ownConnection_->path().string() : DatabaseName;
}

engine::Connection* TAdsQuery::Handle() const {
  return AdsConnection ? AdsConnection->Handle() : ownConnection_.get();
}
