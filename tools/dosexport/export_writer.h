// Writes the tables of an export into a directory: each table as a .dbf (with .dbt when it
// has memos) and its .ntx indexes, in CP852. Rows are written in batches, so a large table
// never has to fit in memory.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf/dos_table.h"
#include "tools/dosexport/demo_content.h"

namespace dosexport {

class ExportWriter : public ExportSink {
 public:
  explicit ExportWriter(std::filesystem::path directory);
  void beginTable(const std::string& name, const std::string& code) override;
  void row(std::vector<engine::Value> values) override;
  void endTable() override;

  // Table file names written, in order.
  const std::vector<std::string>& written() const { return written_; }

 private:
  void flushRows();

  std::filesystem::path directory_;
  std::string name_, code_;
  std::unique_ptr<engine::dbf::DosTable> table_;
  std::vector<std::vector<engine::Value>> pending_;
  std::vector<std::string> written_;
};

}  // namespace dosexport
