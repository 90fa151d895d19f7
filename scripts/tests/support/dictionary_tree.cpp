/*
 * Builds the dictionaries of a test data directory and gives tests short ways to run SQL on them
 * and read the results as text. The steps depend on each other: the year step logs in to the
 * common and organization dictionaries, so these must exist first. Creation works through
 * TAdsConnection, while later queries use the Session that administrator() opens. Both log in with
 * kAdminPassword, which useTestSettings puts into effect beforehand. Query results pass through
 * TextSink, which turns each value into text.
 */
#include "scripts/tests/support/dictionary_tree.h"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

#include "engine/components/ads_connection.h"
#include "engine/settings/settings.h"
#include "engine/store/collation.h"
#include "scripts/dictionary_creation.h"

namespace scripts::testing {

namespace {

void connectAdministrator(TAdsConnection& connection, const std::filesystem::path& file) {
  connection.ConnectPath = file.string();
  connection.Username = "AdsSys";
  connection.Password = kAdminPassword;
  connection.LoginPrompt = false;
  connection.Connect();
}

}  // namespace

std::filesystem::path DataTree::common() const { return commonDictionaryFile(root); }
std::filesystem::path DataTree::organization() const {
  return organizationDictionaryFile(root, kIco);
}
std::filesystem::path DataTree::year() const { return yearDictionaryFile(root, kIco, kYear); }

void useTestSettings() {
  // These are the lowest limits libsodium accepts for password hashing, which keeps the many
  // logins quick.
  engine::setPasswordHashCost({crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
  engine::setCollationVersionOverride("");
  engine::setPasswords({kAdminPassword, kPublicPassword});
}

void createCommonAndOrganization(const DataTree& tree) {
  std::filesystem::create_directories(tree.root.parent_path());
  createCommonDictionary(tree.root);
  TAdsConnection common;
  connectAdministrator(common, tree.common());
  runSortOrderUpdate(common, "SOR-1");
  runRecipeCatalogueUpdate(common, "REC-I");
  createOrganizationDictionary(common, tree.root, kIco);
  auto organization = administrator(tree.organization());
  // The table belongs to the organization dictionary, so the rows can only follow its creation.
  // They must be there before createYear, which throws when the organization has no first period.
  for (const std::string& period : kPeriods)
    run(*organization,
        "INSERT INTO cis_obd ( Obd, Zod, Ku1, Ku2, PocZia, PocDos ) "
        "VALUES ( :p, '', '', '', 0, 0 );",
        {{"p", period}});
}

void createYear(const DataTree& tree, const std::filesystem::path& scriptDir) {
  TAdsConnection common, organization;
  connectAdministrator(common, tree.common());
  connectAdministrator(organization, tree.organization());
  if (!createYearDictionary(common, organization, tree.root, kIco, kYear, scriptDir))
    throw std::runtime_error("the organization has no first period");
}

void createTree(const DataTree& tree) {
  createCommonAndOrganization(tree);
  // The parent directory is sure to exist by now, as the first step creates it.
  createYear(tree, tree.root.parent_path());
}

std::unique_ptr<engine::connection::Session> administrator(const std::filesystem::path& file) {
  return engine::connection::Session::toDictionary(file, "AdsSys", kAdminPassword);
}

// Ten decimals hide binary rounding, so 0.1 + 0.2 reads "0.3". 10.0 is printed as "10.0000000000",
// cut to "10." and then to "10"; the point stops the cut before the zero of the ten. A tiny
// negative number ends as "-0" and is returned as "0".
std::string valueText(const engine::Value& v) {
  if (engine::isNull(v)) return "NULL";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10f", *d);
    std::string s = buffer;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
  }
  std::string s = std::get<std::string>(v);
  // For text that is empty or all blanks the search gives npos, and npos + 1 is 0, so the result
  // is an empty string.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void TextSink::row(const std::vector<engine::Value>& values) {
  std::vector<std::string> out;
  for (const engine::Value& v : values) out.push_back(valueText(v));
  rows.push_back(std::move(out));
}

TextRows query(engine::Connection& c, const std::string& sql, const Params& params) {
  TextSink sink;
  c.runScript(sql, params, &sink);
  return sink.rows;
}

std::string scalar(engine::Connection& c, const std::string& sql, const Params& params) {
  TextRows rows = query(c, sql, params);
  // No row, several rows or a second column all throw. A single null does not: it comes back as
  // the text "NULL".
  if (rows.size() != 1 || rows[0].size() != 1)
    throw std::runtime_error(std::to_string(rows.size()) + " rows where one value was expected: " +
                             sql);
  return rows[0][0];
}

void run(engine::Connection& c, const std::string& sql, const Params& params) {
  c.runScript(sql, params, nullptr);
}

}  // namespace scripts::testing
