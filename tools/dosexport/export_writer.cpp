/*
 * Turns a stream of rows into DOS table files, one table at a time: beginTable creates and opens
 * the file, row buffers, and endTable writes what remains, builds the indexes and releases the
 * table.
 */
#include "tools/dosexport/export_writer.h"

#include "engine/dbf/ntx_build.h"
#include "tools/dosexport/dos_layouts.h"

namespace dosexport {
namespace {
constexpr std::size_t kBatch = 4096;
constexpr auto kCodePage = platform::CodePage::Cp852;
}  // namespace

ExportWriter::ExportWriter(std::filesystem::path directory) : directory_(std::move(directory)) {
  std::filesystem::create_directories(directory_);
}

void ExportWriter::beginTable(const std::string& name, const std::string& code) {
  name_ = name;
  code_ = code;
  const auto path = directory_ / (name + ".dbf");
  engine::dbf::DosTable::create(path, layoutOf(code).fields, kCodePage);
  table_ = std::make_unique<engine::dbf::DosTable>(path, true, kCodePage);
}

void ExportWriter::row(std::vector<engine::Value> values) {
  pending_.push_back(std::move(values));
  if (pending_.size() >= kBatch) flushRows();
}

void ExportWriter::flushRows() {
  table_->appendMany(pending_);
  pending_.clear();
}

void ExportWriter::endTable() {
  // The last batch is usually partial, and the index build below works on the table, so the
  // pending rows must be in it first.
  flushRows();
  table_->flush();
  // The DOS module sorts names in the Slovak order; codes and dates sort the same in any.
  for (const auto& index : layoutOf(code_).indexes) {
    engine::dbf::KeyExpression expression(index.expression, table_->fields(), kCodePage);
    engine::dbf::writeIndex(directory_ / (name_ + index.suffix + ".ntx"), *table_, expression,
                            engine::dbf::KeyCollation::Slovak);
  }
  // Released before its name is recorded, so written_ lists only tables whose indexes were built
  // too.
  table_.reset();
  written_.push_back(name_ + ".dbf");
}

}  // namespace dosexport
