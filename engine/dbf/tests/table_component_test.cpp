// The import's road to a DOS table through the table component: open, and on 5174 the
// reindex of Part "table transfer" (exclusive open, AdsReindex, close) and the open again.
#include <gtest/gtest.h>

#include "engine/components/ads_table.h"
#include "engine/dbf/tests/fixture_support.h"
#include "engine/error.h"

namespace {

void pointAt(TAdsTable& t, const std::filesystem::path& dir, const std::string& file) {
  t.Close();
  t.DatabaseName = dir.string();
  t.TableName = file;
  t.TableType = ttAdsNTX;
  t.AdsTableOptions.AdsCharType = OEM;
}

TEST(FreeTableComponent, StaleIndexIsReindexedInPlaceAndTheTableOpens) {
  platform::testing::TempDir dir;
  dbf_test::copyFixtureDir(dbf_test::fixtures() / "STALE/dbf_changed", dir.path());
  TAdsTable t;
  pointAt(t, dir.path(), "k118kaev.dbf");
  int code = 0;
  try {
    t.Open();
  } catch (const engine::Error& e) {
    code = e.code();
  }
  ASSERT_EQ(code, engine::code::IndexMustBeRebuilt);

  t.Close();
  t.Exclusive = true;
  t.Open();
  t.AdsReindex();
  t.Close();
  t.Exclusive = false;

  t.Open();
  EXPECT_EQ(t.RecordCount(), 18);
  t.SetIndexName("k118kaev2");
  ASSERT_TRUE(t.FindKey({"Paprika červená"}));
  EXPECT_EQ(t.FieldByName("kCis").Value(), engine::Value("00901"));
}

TEST(FreeTableComponent, MissingTableIs5004) {
  TAdsTable t;
  pointAt(t, dbf_test::fixtures() / "EXPORT", "k119kaev.dbf");
  try {
    t.Open();
    FAIL() << "opened a missing table";
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.ACEErrorCode(), 5004);
  }
}

}  // namespace
