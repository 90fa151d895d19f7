// What brvsql works on: a connection that runs statements, and the dictionary behind it for the
// meta-commands. Failures are thrown as engine::Error.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/source_position.h"
#include "engine/base/value.h"
#include "engine/script/host.h"

namespace engine::script {
struct Statement;
}

namespace brvsql {

class Target {
 public:
  virtual ~Target() = default;

  // Runs one statement of the dialect with the named parameters (names without ":");
  // `start` is where it stands in the input, for the lines its errors name.
  virtual void run(const std::string& statement,
                   const std::vector<std::pair<std::string, engine::Value>>& params,
                   engine::script::RowSink& sink, engine::SourcePosition start = {}) = 0;
  // The same for a statement the shell has parsed from `statement` at `start` already: a
  // target that runs parsed statements need not read the text again.
  virtual void runParsed(const std::string& statement, const engine::script::Statement& parsed,
                         const std::vector<std::pair<std::string, engine::Value>>& params,
                         engine::script::RowSink& sink, engine::SourcePosition start) {
    (void)parsed;
    run(statement, params, sink, start);
  }
  // The last statement run was RETURN at the level of the script (directly or in a block).
  virtual bool scriptReturned() = 0;
  virtual bool inTransaction() = 0;
  virtual void rollback() = 0;

  // .tables: the table names.
  virtual std::vector<std::string> tables() = 0;
  // .objects: (kind, name) of every object of the dictionary.
  virtual std::vector<std::pair<std::string, std::string>> objects() = 0;
  // .schema [NAME]: the statements that declare the object, or every object when `name` is
  // empty, such that running them on a new dictionary makes the same objects.
  virtual std::string schema(const std::string& name) = 0;
  // .open NAME [EXCLUSIVE]: opens the table, keeps it open, returns its record count.
  virtual std::int64_t open(const std::string& table, bool exclusive) = 0;
  virtual void closeTable() = 0;
  // .reindex NAME: also rebuilds indexes built under another collator version.
  virtual void reindex(const std::string& table) = 0;
};

}  // namespace brvsql
