// brvsql's target on the engine: a connection logged in to a dictionary, or bound to a
// directory of free tables.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/connection.h"
#include "engine/cursor.h"
#include "tools/brvsql/target.h"

namespace brvsql {

class EngineTarget : public Target {
 public:
  explicit EngineTarget(std::unique_ptr<engine::Connection> connection);
  ~EngineTarget() override;

  // A dictionary file is logged in to; a directory is opened for free tables.
  static std::unique_ptr<EngineTarget> connect(const std::filesystem::path& target,
                                               const std::string& user,
                                               const std::string& password);

  void run(const std::string& statement,
           const std::vector<std::pair<std::string, engine::Value>>& params,
           engine::script::RowSink& sink) override;
  bool inTransaction() override;
  void rollback() override;
  std::vector<std::string> tables() override;
  std::vector<std::pair<std::string, std::string>> objects() override;
  std::string schema(const std::string& name) override;
  std::int64_t open(const std::string& table, bool exclusive) override;
  void closeTable() override;
  void reindex(const std::string& table) override;

 private:
  engine::store::Dictionary& dictionary(const char* command);

  std::unique_ptr<engine::Connection> connection_;
  std::unique_ptr<engine::Cursor> openTable_;
};

}  // namespace brvsql
