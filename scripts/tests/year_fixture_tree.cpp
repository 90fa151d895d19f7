/*
 * Builds a full data directory by running the embedded scripts on the engine, and reads
 * dictionaries back as text. createTree works in two stages whose order matters: the year's
 * parameters are taken from the periods that the first stage inserts into the organization. A new
 * dictionary is created through a connection that is already open, then opened by administrator()
 * to run its own script. The query helpers end in Connection::runScript, and engine errors pass
 * through to the caller.
 */
#include "scripts/tests/year_fixture_tree.h"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

#include "engine/collation.h"
#include "engine/script/host.h"
#include "engine/settings.h"
#include "scripts/scripts.h"

namespace scripts::testing {

namespace {

// Takes the list by value, so the passwords are appended to a copy and the caller's own parameters
// stay in front.
Params withPasswords(Params params) {
  params.emplace_back("AdminPassword", std::string(kAdminPassword));
  params.emplace_back("PublicPassword", std::string(kPublicPassword));
  return params;
}

// Keeps the values of a result as valueText gives them. Column names are dropped, so callers find
// a value by its position.
class TextSink : public engine::script::RowSink {
 public:
  void columns(const std::vector<std::string>&) override {}
  void row(const std::vector<engine::Value>& values) override {
    std::vector<std::string> out;
    for (const engine::Value& v : values) out.push_back(valueText(v));
    rows.push_back(std::move(out));
  }
  TextRows rows;
};

}  // namespace

// The libsodium minimums are the lowest limits crypto_pwhash accepts; anything smaller makes
// hashing fail.
void useFastPasswordHashes() {
  engine::setPasswordHashCost({crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
  engine::setCollationVersionOverride("");
}

std::string combinedYearScript() {
  // The line end after each text keeps a last line without one from joining the next statement.
  // RAISE after the rollback lets the caller see the error.
  return "BEGIN TRANSACTION; \nTRY  \n" + std::string(scripts::text("qRokCreate")) + "\n" +
         std::string(scripts::text("qRokDefault")) +
         "\n  COMMIT WORK;  \nCATCH ALL  \n  ROLLBACK WORK;  \n  RAISE;  \nEND;  \n";
}

// nObd joins the new year to the month of the organization's first period: "2019" and "09" give
// "201909".
Params yearScriptParams(const std::string& year, const std::string& firstMonth) {
  return withPasswords({{"nObd", year + firstMonth}, {"nRok", year}, {"Roz", std::string("0")}});
}

// Path and password are pasted into the statement between quotes, so neither may contain its own
// quote character.
void createDatabase(engine::Connection& via, const std::filesystem::path& file) {
  via.runScript("BEGIN TRANSACTION; \nTRY  \n  CREATE DATABASE \"" + file.string() +
                    "\" PASSWORD '" + kAdminPassword +
                    "' ENCRYPT False;  \n  COMMIT WORK;  \nCATCH ALL  \n  ROLLBACK WORK;  \n"
                    "  RAISE;  \nEND;  \n",
                {}, nullptr);
}

void createCommonAndOrganization(const DataTree& tree) {
  std::filesystem::create_directories(tree.root);
  auto directory = engine::Connection::toDirectory(tree.root);
  createDatabase(*directory, tree.common());
  auto common = administrator(tree.common());
  common->runScript(std::string(scripts::text("qComCreate")), withPasswords({}), nullptr);
  common->runScript(std::string(scripts::text("qComUpdate2")),
                    {{"UpdateRec", std::string("REC-I")}}, nullptr);

  createDatabase(*common, tree.organization());
  auto organization = administrator(tree.organization());
  organization->runScript(
      std::string(scripts::text("qIcoCreate")),
      withPasswords({{"CisIcoOptions", std::string("[OPTIONS]\rJedEviMor=0")}}), nullptr);
  for (const char* period : kPeriods) {
    run(*organization,
        "INSERT INTO cis_obd ( Obd, Zod, Ku1, Ku2, PocZia, PocDos ) VALUES ( :p, '', '', '', 0, 0 );",
        {{"p", std::string(period)}});
  }
}

void createYear(const DataTree& tree) {
  std::string first;
  {
    auto organization = administrator(tree.organization());
    // Periods are year and month in six digits, so text order is time order and the first is
    // "201809". With no period at all, scalar throws.
    first = scalar(*organization, "SELECT TOP 1 Obd FROM cis_obd ORDER BY Obd ASC");
  }
  auto common = administrator(tree.common());
  createDatabase(*common, tree.year());
  auto year = administrator(tree.year());
  year->runScript(combinedYearScript(), yearScriptParams(kYear, first.substr(4, 2)), nullptr);
}

void createTree(const DataTree& tree) {
  createCommonAndOrganization(tree);
  createYear(tree);
}

// createDatabase sets the same password, so this login works before the dictionary's script has
// run.
std::unique_ptr<engine::Connection> administrator(const std::filesystem::path& file) {
  return engine::Connection::toDictionary(file, "AdsSys", kAdminPassword);
}

std::string valueText(const engine::Value& v) {
  if (engine::isNull(v)) return "NULL";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char buffer[64];
    // Ten fixed decimals, then zeros and a bare point are cut: 10 becomes "10.0000000000", "10."
    // and "10". A tiny negative number ends as "-0", which is turned into "0".
    std::snprintf(buffer, sizeof buffer, "%.10f", *d);
    std::string s = buffer;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
  }
  std::string s = std::get<std::string>(v);
  // For text of blanks alone, find_last_not_of returns npos; npos + 1 is 0, so the whole string is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

TextRows query(engine::Connection& c, const std::string& sql, const Params& params) {
  TextSink sink;
  c.runScript(sql, params, &sink);
  return sink.rows;
}

std::string scalar(engine::Connection& c, const std::string& sql, const Params& params) {
  TextRows rows = query(c, sql, params);
  // An empty result is an error here, not an empty string, so a test cannot mistake a missing row
  // for a blank value.
  if (rows.size() != 1 || rows[0].size() != 1)
    throw std::runtime_error(std::to_string(rows.size()) + " rows where one value was expected: " +
                             sql);
  return rows[0][0];
}

void run(engine::Connection& c, const std::string& sql, const Params& params) {
  c.runScript(sql, params, nullptr);
}

}  // namespace scripts::testing
