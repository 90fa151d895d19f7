// The demo export must be what the import expects of a DOS export: every table and index
// readable and sound by the free-table layer's own checks, and the bookkeeping consistent.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "engine/dbf/free_table.h"
#include "engine/dbf/tests/fixture_support.h"
#include "platform/tests/temp_dir.h"
#include "shared/run/dictionary_tables.h"
#include "tools/dosexport/dos_layouts.h"
#include "tools/dosexport/export_writer.h"

namespace {

using engine::dbf::FreeTable;

// Every live record of a table as field name -> value.
std::vector<std::map<std::string, engine::Value>> records(const std::filesystem::path& dir,
                                                         const std::string& name) {
  FreeTable t(dir, name, {});  // checks every index against the records
  std::vector<std::map<std::string, engine::Value>> out;
  std::string raw;
  // Record numbers start at 1, and the count includes deleted records, which the loop skips.
  for (std::uint32_t r = 1; r <= t.table().recordCount(); ++r) {
    t.table().read(r, raw);
    if (engine::dbf::DosTable::isDeleted(raw)) continue;
    std::map<std::string, engine::Value> row;
    for (int i = 0; i < static_cast<int>(t.table().fields().size()); ++i)
      row[t.table().fields()[i].name] = t.table().value(raw, i, r);
    out.push_back(std::move(row));
  }
  return out;
}

// Whole numbers and fractions arrive as different alternatives of Value; anything else, such as
// text, makes std::get throw and fails the test.
double number(const engine::Value& v) {
  if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  return std::get<double>(v);
}
std::string text(const engine::Value& v) { return std::get<std::string>(v); }
// Quantities are compared as whole thousandths, 2.5 becoming 2500, so that sums over many records
// stay exact where doubles would drift.
long milli(const engine::Value& v) { return std::lround(number(v) * 1000); }

class DemoExport : public ::testing::Test {
 protected:
  // The export with default options is written once and shared by the tests of this fixture, so
  // they must only read it.
  static void SetUpTestSuite() {
    dir_ = new platform::testing::TempDir;
    dosexport::ExportWriter writer(dir_->path());
    dosexport::generateExport({}, writer);
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::filesystem::path dir() { return dir_->path(); }
  static platform::testing::TempDir* dir_;
};
platform::testing::TempDir* DemoExport::dir_ = nullptr;

TEST_F(DemoExport, HoldsEveryTableTheImportReadsWithSoundIndexes) {
  const auto orgs = records(dir(), "k___corg");
  ASSERT_EQ(orgs.size(), 4u);  // two organizations, two years
  for (const auto& org : orgs) {
    const std::string por = text(org.at("POR"));
    const int year = std::stoi(text(org.at("ROK")));
    EXPECT_FALSE(records(dir(), dosexport::periodTableName(por)).empty());
    for (const auto& code : dosexport::yearTableCodes()) {
      SCOPED_TRACE(dosexport::yearTableName(por, year, code));
      const auto rows = records(dir(), dosexport::yearTableName(por, year, code));
      EXPECT_FALSE(rows.empty());
    }
  }
  // The stock cards' name index is in the Slovak order of the DOS module.
  FreeTable kaev(dir(), "k118kaev", {});
  EXPECT_EQ(kaev.indexes().size(), 2u);
  EXPECT_EQ(kaev.indexes()[1].collation, engine::dbf::KeyCollation::Slovak);
}

TEST_F(DemoExport, WritesATableForEveryRowOfTheTableOfTablesAndNothingElse) {
  // The catalogue is added by hand because its name carries neither period nor year. A period
  // table's name comes up again for each year of its organization, and the set keeps it once.
  std::set<std::string> expected = {"k___corg.dbf"};
  for (const auto& org : records(dir(), "k___corg")) {
    const std::string por = text(org.at("POR"));
    // The year goes into table names with two digits: 2018 gives 18.
    const std::string yy = text(org.at("ROK")).substr(2);
    for (const auto& row : runmodel::dictionaryTables())
      if (!row.dosCode.empty()) expected.insert(runmodel::dosTableName(row, por, yy) + ".dbf");
  }
  // Comparing whole sets catches a missing table as well as an extra one; .ntx and .dbt files are
  // left out.
  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir()))
    if (entry.path().extension() == ".dbf") written.insert(entry.path().filename().string());
  EXPECT_EQ(written, expected);
}

TEST_F(DemoExport, BalancesAgreeWithTheMovements) {
  for (const char* table : {"k118", "k119", "k218", "k219"}) {
    SCOPED_TRACE(table);
    const std::string t = table;
    // (card, price) -> z00, and per month receipts and issues.
    std::map<std::pair<std::string, long>, long> opening;
    // A month without movements has no entry; operator[] then supplies 0, which is the value the
    // card must show.
    std::map<std::tuple<std::string, long, int>, long> in, out;
    int firstMonth = 12;  // openings are dated on the first day of the first active month
    for (const auto& r : records(dir(), t + "kapo")) {
      // Prices become whole hundred-thousandths, 1.25 giving 125000, because a double would be an
      // unreliable map key. Several openings of the same card and price add up.
      opening[{text(r.at("KCIS")), std::lround(number(r.at("CEN")) * 1e5)}] += milli(r.at("POC"));
      // Characters 4 and 5 of the date are the month: 20180301 gives 3. With no openings at all
      // the value stays 12.
      firstMonth = std::min(firstMonth, std::stoi(text(r.at("DDAT")).substr(4, 2)));
    }
    for (const auto& r : records(dir(), t + "prpo"))
      in[{text(r.at("KCIS")), std::lround(number(r.at("CEN")) * 1e5),
          std::stoi(text(r.at("DDAT")).substr(4, 2))}] += milli(r.at("POC"));
    for (const auto& r : records(dir(), t + "vypo"))
      out[{text(r.at("KCIS")), std::lround(number(r.at("CEN")) * 1e5),
           std::stoi(text(r.at("DDAT")).substr(4, 2))}] += milli(r.at("POC"));
    for (const auto& r : records(dir(), t + "kaes")) {
      const std::string card = text(r.at("KCIS"));
      const long price = std::lround(number(r.at("CEN")) * 1e5);
      long z = opening[{card, price}];
      EXPECT_EQ(milli(r.at("Z00")), z);
      for (int m = 1; m <= 12; ++m) {
        const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
        // Receipts and issues are checked in every month, also before the first active one, where
        // the closing balance must be zero.
        EXPECT_EQ(milli(r.at("P" + mm)), (in[{card, price, m}]));
        EXPECT_EQ(milli(r.at("V" + mm)), (out[{card, price, m}]));
        if (m < firstMonth) {
          EXPECT_EQ(milli(r.at("Z" + mm)), 0);
          continue;
        }
        // Each balance carries into the next month: 5000 opening, 2000 received and 3000 issued
        // leave 4000, and the next month starts from that.
        z += in[{card, price, m}] - out[{card, price, m}];
        EXPECT_EQ(milli(r.at("Z" + mm)), z) << card << " " << price << " month " << m;
        EXPECT_GE(z, 0);
      }
    }
  }
}

TEST_F(DemoExport, IssuesHoldTheDaysConsumptionAndReceiptsTheirValue) {
  // Per cooking day and card: issue lines sum to the norm sheet's consumption.
  std::map<std::pair<std::string, std::string>, long> consumed, issued;
  for (const auto& r : records(dir(), "k218nopo")) {
    EXPECT_EQ(milli(r.at("SPO")), milli(r.at("SPA")) + milli(r.at("SPB")) + milli(r.at("SPC")) +
                                      milli(r.at("SPD")));
    EXPECT_EQ(milli(r.at("BRU")), milli(r.at("SPO")));
    // Norm lines without a card have no issue line to be matched with, so they stay out of the
    // sum.
    if (!text(r.at("KCIS")).empty())
      consumed[{text(r.at("NDAT")), text(r.at("KCIS"))}] += milli(r.at("SPO"));
  }
  for (const auto& r : records(dir(), "k218vypo"))
    issued[{text(r.at("DDAT")), text(r.at("KCIS"))}] += milli(r.at("POC"));
  // Map equality works both ways: an issue without consumption fails just like consumption without
  // an issue.
  EXPECT_EQ(issued, consumed);

  std::map<std::string, long double> value;
  for (const auto& r : records(dir(), "k118prpo"))
    value[text(r.at("DCIS"))] += static_cast<long double>(number(r.at("POC"))) * number(r.at("CEN"));
  for (const auto& r : records(dir(), "k118prev")) {
    const long double exact = value[text(r.at("DCIS"))];
    // DOD is the exact value rounded to hundredths and ZAO the rounding difference: lines worth
    // 10.126 give 10.13 and 0.004.
    EXPECT_NEAR(number(r.at("DOD")), std::round(exact * 100) / 100, 1e-9);
    EXPECT_NEAR(number(r.at("ZAO")), number(r.at("DOD")) - exact, 1e-7);
  }
}

TEST(DemoExportOptions, LargeExportsAddReceiptLines) {
  platform::testing::TempDir dir;
  dosexport::ExportWriter writer(dir.path());
  dosexport::ExportOptions options;
  options.organizations = 1;
  options.years = {2020};
  // More than the writer's batch of 4096, so rows are flushed while the table is still being
  // filled.
  options.extraReceiptLines = 5000;
  dosexport::generateExport(options, writer);
  FreeTable prpo(dir.path(), "k120prpo", {});
  EXPECT_GT(prpo.liveRecordCount(), 5000);
  // Ten organizations is one more than the command line accepts; the generator has to refuse it by
  // itself.
  EXPECT_THROW(dosexport::generateExport({10, {2018}, 0}, writer), std::invalid_argument);
}

}  // namespace
