// brvsql's target on the engine's components: a connection logged in to a dictionary, or bound
// to a directory of free tables, and the table component for .open and .reindex.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_table.h"
#include "engine/connection/session.h"
#include "tools/brvsql/target.h"

namespace brvsql {

class EngineTarget : public Target {
 public:
  // Connects: a dictionary file is logged in to, a directory is opened for free tables.
  // Throws engine::Error when the connection is refused.
  EngineTarget(const std::filesystem::path& target, const std::string& user,
               const std::string& password);
  ~EngineTarget() override;

  void run(const std::string& statement,
           const std::vector<std::pair<std::string, engine::Value>>& params,
           engine::script::RowSink& sink, engine::SourcePosition start = {}) override;
  void runParsed(const std::string& statement, const engine::script::Statement& parsed,
                 const std::vector<std::pair<std::string, engine::Value>>& params,
                 engine::script::RowSink& sink, engine::SourcePosition start) override;
  bool scriptReturned() override;
  bool inTransaction() override;
  void rollback() override;
  std::vector<std::string> tables() override;
  std::vector<std::pair<std::string, std::string>> objects() override;
  std::string schema(const std::string& name) override;
  std::int64_t open(const std::string& table, bool exclusive) override;
  void closeTable() override;
  void reindex(const std::string& table) override;

 private:
  // The session below the component: the shell reads the dictionary itself.
  engine::connection::Session& connection() const {
    return engine::connection::sessionOf(*connection_.Handle());
  }
  engine::store::Dictionary& dictionary(const char* command);
  std::vector<std::pair<std::string, std::string>> objectsOfUser(engine::store::Dictionary& d);
  // The table component set up for `table` on this connection, not yet open.
  void prepareTable(TAdsTable& t, const std::string& table, bool exclusive);

  TAdsConnection connection_;
  std::unique_ptr<TAdsTable> openTable_;
};

}  // namespace brvsql
