// A data directory made by the dictionary scripts on the engine, for the tests of this folder:
// the common dictionary with its sort orders and recipe catalogue, one organization whose
// first period is September 2018, and, in the full tree, that organization's year 2019.
//
// The passwords are set to values other than the shipped defaults, so that a test sees where
// the configured ones reach and where a default would have slipped in.
//
// Creating the trees runs some thousand statements, so each is made once per test program and
// every test works on its own copy.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/ads_connection.h"
#include "engine/tests/test_support.h"

namespace scripts::testing {

inline constexpr const char* kAdminPassword = "adm-7Qx";
inline constexpr const char* kPublicPassword = "pub-3Lm";
inline constexpr const char* kIco = "12345678";
inline constexpr const char* kYear = "2019";
// The organization's periods as its DOS export brings them, earliest first.
inline const std::vector<std::string> kPeriods = {"201809", "201810", "201811", "201812"};

using Rows = std::vector<std::vector<std::string>>;

// A copy of a prepared tree in a temporary directory of its own.
class TreeCopy {
 public:
  enum class With { Organization, Year };
  explicit TreeCopy(With what);
  // PathWin of the copy.
  const std::filesystem::path& dataDir() const { return dataDir_; }
  std::filesystem::path common() const;
  std::filesystem::path organization() const;
  std::filesystem::path year() const;
  // A directory for the year script's copy "1.txt".
  std::filesystem::path workDir() const { return dir_.path() / "work"; }

 private:
  engine::testing::TempDir dir_;
  std::filesystem::path dataDir_;
};

// Cheap password hashes and the test passwords; every test calls it first.
void useTestSettings();

// Fills `dataDir` with the common dictionary (sort orders "SOR-1", catalogue "REC-I") and the
// organization kIco with kPeriods, through the creation functions under test.
void makeCommonAndOrganization(const std::filesystem::path& dataDir);

// A connection logged in to `file`; the administrator unless a user is given.
std::unique_ptr<TAdsConnection> login(const std::filesystem::path& file,
                                      const std::string& user = "AdsSys",
                                      const std::string& password = kAdminPassword);

// The rows of the last query of `sql`, every value as text: null "NULL", numbers without
// trailing zeros, text without trailing blanks.
Rows query(TAdsConnection& c, const std::string& sql);
// The single value of a one-row, one-column query.
std::string scalar(TAdsConnection& c, const std::string& sql);
// The column `column` of every row.
std::vector<std::string> column(const Rows& rows, std::size_t column = 0);

}  // namespace scripts::testing
