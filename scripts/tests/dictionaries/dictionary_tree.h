// The tree of support/dictionary_tree.h for the tests of this folder, in two editions: up to the
// organization, and with the organization's year. Creating a tree runs some thousand
// statements, so each is made once per test program and every test works on its own copy.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/ads_connection.h"
#include "engine/tests/test_support.h"
#include "scripts/tests/support/dictionary_tree.h"

namespace scripts::testing {

using Rows = TextRows;

// A copy of a prepared tree in a temporary directory of its own.
class TreeCopy {
 public:
  enum class With { Organization, Year };
  explicit TreeCopy(With what);
  // PathWin of the copy.
  const std::filesystem::path& dataDir() const { return tree_.root; }
  std::filesystem::path common() const { return tree_.common(); }
  std::filesystem::path organization() const { return tree_.organization(); }
  std::filesystem::path year() const { return tree_.year(); }
  // A directory for the year script's copy "1.txt".
  std::filesystem::path workDir() const { return dir_.path() / "work"; }

 private:
  engine::testing::TempDir dir_;
  DataTree tree_;
};

// A connection logged in to `file`; the administrator unless a user is given.
std::unique_ptr<TAdsConnection> login(const std::filesystem::path& file,
                                      const std::string& user = "AdsSys",
                                      const std::string& password = kAdminPassword);

// The rows of the last query of `sql`, every value as valueText.
Rows query(TAdsConnection& c, const std::string& sql);
// The single value of a one-row, one-column query.
std::string scalar(TAdsConnection& c, const std::string& sql);
// The column `column` of every row.
std::vector<std::string> column(const Rows& rows, std::size_t column = 0);

}  // namespace scripts::testing
