#include "engine/connection/free_table_discovery.h"

#include <string>

#include "engine/dbf/dbf_vtab.h"
#include "engine/dbf/free_table.h"

namespace engine::connection {

namespace {

// The table name of SQLite's "no such table: NAME" error, or "" for any other failure.
//
// Why the error text: SQLite resolves table names while it prepares, and offers no hook for a
// name it cannot resolve (the authorizer is asked only about tables it found, and a module's
// eponymous tables answer only to the module's own name). The message is the one place that
// names the missing table. A failure that does not begin with that wording is left as it is,
// so a change of wording would make DOS tables named this way unknown, never a wrong table
// readable (the connection tests name one by its file name).
std::string missingTableNamedBy(const Error& failure) {
  static const std::string kPrefix = "no such table: ";
  if (failure.code() != code::TableNotFound) return {};
  const std::string message = failure.what();
  if (message.rfind(kPrefix, 0) != 0) return {};
  return message.substr(kPrefix.size());
}

}  // namespace

bool FreeTableDiscovery::makeReadable(const Error& failure) {
  const std::string name = missingTableNamedBy(failure);
  if (name.empty()) return false;
  const std::filesystem::path file = dbf::freeTableFileNamed(directory_, name, byBaseName_);
  if (file.empty()) return false;
  dbf::registerFreeTable(db_, name, file, dbf::oemCodePage());
  return true;
}

}  // namespace engine::connection
