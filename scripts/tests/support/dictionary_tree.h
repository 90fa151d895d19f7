// A data directory as the import leaves it, made by the dictionary scripts on the engine through
// the dictionary builder's operations (scripts/dictionary_creation.h): the common dictionary
// with its sort orders "SOR-1" and the sample recipe catalogue "REC-I", one organization whose
// periods (as its DOS export brings them) begin in September 2018, and that organization's year
// 2019. Used by the tests of the scripts, of the dictionary creation, and by tools/bench_stock;
// no test framework here.
//
// The passwords are set to values other than the shipped defaults, so that a test sees where
// the configured ones reach and where a default would have slipped in.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/value.h"
#include "engine/connection/session.h"
#include "engine/script/host.h"

namespace scripts::testing {

inline constexpr const char* kAdminPassword = "adm-7Qx";
inline constexpr const char* kPublicPassword = "pub-3Lm";
inline constexpr const char* kIco = "12345678";
inline constexpr const char* kYear = "2019";
// The organization's periods as its DOS export brings them, earliest first.
inline const std::vector<std::string> kPeriods = {"201809", "201810", "201811", "201812"};

using Params = std::vector<std::pair<std::string, engine::Value>>;
using TextRows = std::vector<std::vector<std::string>>;

// Paths of the tree below a data directory ("BRVN-D10").
struct DataTree {
  std::filesystem::path root;
  std::filesystem::path common() const;
  std::filesystem::path organization() const;
  std::filesystem::path year() const;
};

// Password hashes at the lowest cost (tests and benchmarks log in often and measure no login),
// the collation version as built, and kAdminPassword and kPublicPassword as the passwords in
// effect. Call it first.
void useTestSettings();

// The common dictionary with its sort orders and recipe catalogue, and the organization kIco
// with kPeriods, below `tree.root`. Throws the engine's error.
void createCommonAndOrganization(const DataTree& tree);
// The year kYear of the organization, from the combined year script, which the builder leaves
// as a file in `scriptDir`. Throws when the organization has no first period.
void createYear(const DataTree& tree, const std::filesystem::path& scriptDir);
// Both, the year script beside the data directory.
void createTree(const DataTree& tree);

// Logs in to a dictionary of the tree as the administrator.
std::unique_ptr<engine::connection::Session> administrator(const std::filesystem::path& file);

// A value as text: null "NULL", a number without trailing zeros ("10", "-0.5"), text with its
// trailing blanks removed (they carry no meaning in the dialect's Char values).
std::string valueText(const engine::Value& v);

// The rows of the last query a script returns, every value as valueText.
class TextSink : public engine::script::RowSink {
 public:
  void columns(const std::vector<std::string>&) override { rows.clear(); }
  void row(const std::vector<engine::Value>& values) override;
  TextRows rows;
};

TextRows query(engine::Connection& c, const std::string& sql, const Params& params = {});
// The one value of a query of one row and one column, as valueText; throws otherwise.
std::string scalar(engine::Connection& c, const std::string& sql, const Params& params = {});
void run(engine::Connection& c, const std::string& sql, const Params& params = {});

}  // namespace scripts::testing
