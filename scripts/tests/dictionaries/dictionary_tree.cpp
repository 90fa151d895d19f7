#include "scripts/tests/dictionaries/dictionary_tree.h"

#include <cstdio>

#include "engine/connection.h"
#include "engine/script/host.h"
#include "scripts/dictionary_creation.h"

namespace scripts::testing {

namespace {

std::string valueText(const engine::Value& v) {
  if (engine::isNull(v)) return "NULL";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.8f", *d);
    std::string s = buffer;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
  }
  std::string s = std::get<std::string>(v);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class TextRows : public engine::script::RowSink {
 public:
  void columns(const std::vector<std::string>&) override { rows.clear(); }
  void row(const std::vector<engine::Value>& values) override {
    std::vector<std::string> out;
    for (const engine::Value& v : values) out.push_back(valueText(v));
    rows.push_back(std::move(out));
  }
  Rows rows;
};

// A prepared tree, made on first use and removed when the program ends.
class Prepared {
 public:
  explicit Prepared(TreeCopy::With what) {
    useTestSettings();
    makeCommonAndOrganization(dataDir());
    if (what == TreeCopy::With::Year) {
      auto common = login(commonDictionaryFile(dataDir()));
      auto organization = login(organizationDictionaryFile(dataDir(), kIco));
      if (!createYearDictionary(*common, *organization, dataDir(), kIco, kYear, dir_.path()))
        throw std::runtime_error("the prepared year dictionary was not created");
    }
  }
  std::filesystem::path dataDir() const { return dir_.path() / "BRVN-D10"; }

 private:
  engine::testing::TempDir dir_;
};

const Prepared& prepared(TreeCopy::With what) {
  static const Prepared organization(TreeCopy::With::Organization);
  static const Prepared year(TreeCopy::With::Year);
  return what == TreeCopy::With::Year ? year : organization;
}

}  // namespace

void useTestSettings() {
  engine::setPasswordHashCost({crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
  engine::setCollationVersionOverride("");
  engine::setPasswords({kAdminPassword, kPublicPassword});
}

void makeCommonAndOrganization(const std::filesystem::path& dataDir) {
  createCommonDictionary(dataDir);
  auto common = login(commonDictionaryFile(dataDir));
  runSortOrderUpdate(*common, "SOR-1");
  runRecipeCatalogueUpdate(*common, "REC-I");
  createOrganizationDictionary(*common, dataDir, kIco);
  auto organization = login(organizationDictionaryFile(dataDir, kIco));
  for (const std::string& period : kPeriods)
    organization->Execute("INSERT INTO cis_obd ( Obd, Zod, Ku1, Ku2, PocZia, PocDos ) VALUES ( '" +
                          period + "', '', '', '', 0, 0 );");
}

TreeCopy::TreeCopy(With what) {
  useTestSettings();
  dataDir_ = dir_.path() / "BRVN-D10";
  std::filesystem::copy(prepared(what).dataDir(), dataDir_,
                        std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(workDir());
}

std::filesystem::path TreeCopy::common() const { return commonDictionaryFile(dataDir_); }
std::filesystem::path TreeCopy::organization() const {
  return organizationDictionaryFile(dataDir_, kIco);
}
std::filesystem::path TreeCopy::year() const { return yearDictionaryFile(dataDir_, kIco, kYear); }

std::unique_ptr<TAdsConnection> login(const std::filesystem::path& file, const std::string& user,
                                      const std::string& password) {
  auto c = std::make_unique<TAdsConnection>();
  c->ConnectPath = file.string();
  c->Username = user;
  c->Password = password;
  c->Connect();
  return c;
}

Rows query(TAdsConnection& c, const std::string& sql) {
  TextRows sink;
  try {
    c.Handle()->runScript(sql, {}, &sink);
  } catch (const engine::Error& e) {
    throw EADSDatabaseError(e);
  }
  return sink.rows;
}

std::string scalar(TAdsConnection& c, const std::string& sql) {
  Rows rows = query(c, sql);
  if (rows.size() != 1 || rows[0].size() != 1) {
    ADD_FAILURE() << "not one value: " << sql;
    return "<" + std::to_string(rows.size()) + " rows>";
  }
  return rows[0][0];
}

std::vector<std::string> column(const Rows& rows, std::size_t index) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.at(index));
  return out;
}

}  // namespace scripts::testing
