// A data directory as the import leaves it, made by the dictionary scripts on the engine: the
// common dictionary (qComCreate and the recipe catalogue of qComUpdate2), one organization
// (qIcoCreate, with periods from September 2018 on) and its year 2019 (qRokCreate and
// qRokDefault in one transaction, as the dictionary builder runs them). Used by the tests
// (year_fixture.h) and by tools/bench_stock; no test framework here.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/connection.h"
#include "engine/value.h"

namespace scripts::testing {

inline constexpr const char* kAdminPassword = "test-admin";
inline constexpr const char* kPublicPassword = "test-public";
inline constexpr const char* kIco = "12345678";
inline constexpr const char* kYear = "2019";
// The organization's periods as its DOS export brings them: the first is September 2018.
inline constexpr const char* kPeriods[] = {"201809", "201810", "201811", "201812"};

using Params = std::vector<std::pair<std::string, engine::Value>>;
using TextRows = std::vector<std::vector<std::string>>;

// Paths of the tree below a data directory ("BRVN-D10").
struct DataTree {
  std::filesystem::path root;
  std::filesystem::path common() const { return root / "COMMON" / "bvcom.add"; }
  std::filesystem::path organization() const { return root / kIco / "bvico.add"; }
  std::filesystem::path year() const {
    return root / kIco / (std::string("ROK-") + kYear) / "bvicorok.add";
  }
};

// Password hashes at the lowest cost: tests and benchmarks log in often and measure no login.
void useFastPasswordHashes();

// Creates the tree with the dictionary builder's operations (scripts/dictionary_creation.h),
// with kAdminPassword and kPublicPassword as the passwords in effect: the common dictionary and
// its recipe catalogue, the organization with kPeriods, then its year kYear. The combined year
// script the builder writes goes to the directory above `tree.root`. Throws the engine's error.
void createTree(const DataTree& tree);

// Logs in to a dictionary of the tree as the administrator.
std::unique_ptr<engine::Connection> administrator(const std::filesystem::path& file);

// A value as text: null "NULL", a number without trailing zeros ("10", "-0.5"), text with its
// trailing blanks removed (they carry no meaning in the dialect's Char values).
std::string valueText(const engine::Value& v);

TextRows query(engine::Connection& c, const std::string& sql, const Params& params = {});
// The one value of a query of one row and one column, as valueText; throws otherwise.
std::string scalar(engine::Connection& c, const std::string& sql, const Params& params = {});
void run(engine::Connection& c, const std::string& sql, const Params& params = {});

}  // namespace scripts::testing
