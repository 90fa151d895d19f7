// The import's road to a DOS table through the table component: open, and on 5174 the
// import's repair of an index that must be rebuilt (exclusive open, AdsReindex, close) and the
// open again. And a damaged table gives the same error code through the table component
// as through SQL.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "engine/base/error.h"
#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"
#include "engine/dbf/tests/fixture_support.h"
#include "platform/filelock.h"

namespace {

// Closes the component before changing its settings, so it can also be used on one that is already
// open.
void pointAt(TAdsTable& t, const std::filesystem::path& dir, const std::string& file) {
  t.Close();
  t.DatabaseName = dir.string();
  t.TableName = file;
  t.TableType = ttAdsNTX;
  t.AdsTableOptions.AdsCharType = OEM;
}

TEST(FreeTableComponent, StaleIndexIsReindexedInPlaceAndTheTableOpens) {
  platform::testing::TempDir dir;
  // Works on a copy, because the reindex below writes to the files.
  dbf_test::copyFixtureDir(dbf_test::fixtures() / "STALE/dbf_changed", dir.path());
  TAdsTable t;
  pointAt(t, dir.path(), "k118kaev.dbf");
  int code = 0;
  try {
    t.Open();
  } catch (const engine::Error& e) {
    code = e.code();
  }
  // Code is still 0 if Open threw nothing, so this also fails when the stale index goes unnoticed.
  ASSERT_EQ(code, engine::code::IndexMustBeRebuilt);

  t.Close();
  // The reindex needs the table to itself, and Exclusive is set while the table is closed, before
  // the Open it is meant for. The same holds for the change back to shared use below.
  t.Exclusive = true;
  t.Open();
  t.AdsReindex();
  t.Close();
  t.Exclusive = false;

  t.Open();
  EXPECT_EQ(t.RecordCount(), 18);
  // Finding a name through the second index and reading the matching code shows that the rebuilt
  // index leads to the right record, not merely that the table opens.
  t.SetIndexName("k118kaev2");
  ASSERT_TRUE(t.FindKey({"Paprika červená"}));
  EXPECT_EQ(t.FieldByName("kCis").Value(), engine::Value("00901"));
}

TEST(FreeTableComponent, MissingTableIs5004) {
  TAdsTable t;
  pointAt(t, dbf_test::fixtures() / "EXPORT", "k119kaev.dbf");
  try {
    t.Open();
    // FAIL leaves the test function at once, without throwing, so it does not reach the handler
    // below.
    FAIL() << "opened a missing table";
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.ACEErrorCode(), 5004);
  }
}

// Runs `f` and returns the engine error code it threw (0 for none), with the message.
int codeOf(const std::function<void()>& f, std::string& message) {
  try {
    f();
  } catch (const engine::Error& e) {
    message = e.what();
    return e.code();
  }
  return 0;
}

TEST(FreeTableComponent, DamagedTableGivesTheSameCodeThroughTableAndSql) {
  struct Case {
    const char* name;
    const char* file;  // which file of the k119crok copy is changed
    std::function<void(std::string&)> change;
    int code;
  };
  // The byte offsets fit the layout of this fixture only. The memo pointer is ten characters of
  // right-aligned text, replaced by ten others so that nothing after it moves; if it is not found,
  // replace throws and the case cannot pass unnoticed. A null change selects the lock case.
  const std::vector<Case> cases = {
      {"unknown version", "k119crok.dbf", [](std::string& b) { b[0] = 0x30; },
       engine::code::DosTableDamaged},
      {"more records than counted", "k119crok.dbf", [](std::string& b) { b[4] = 0; },
       engine::code::DosTableDamaged},
      {"deletion flag", "k119crok.dbf", [](std::string& b) { b[162] = 'X'; },
       engine::code::DosTableDamaged},
      {"number field", "k119crok.dbf", [](std::string& b) { b[162 + 5] = 'x'; },
       engine::code::DosTableDamaged},
      {"memo pointer past the memo file", "k119crok.dbf",
       [](std::string& b) { b.replace(b.find("         1"), 10, "        99"); },
       engine::code::DosMemoDamaged},
      {"memo without end mark", "k119crok.dbt",
       [](std::string& b) {
         while (!b.empty() && b.back() == '\x1A') b.pop_back();
       },
       engine::code::DosMemoDamaged},
      {"memo file without header", "k119crok.dbt", [](std::string& b) { b.resize(2); },
       engine::code::DosMemoDamaged},
      {"held exclusively by another", "", nullptr, engine::code::TableInUse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TempDir dir;
    dbf_test::copyFixtures(dbf_test::fixtures() / "EXPORT", dir.path(),
                           {"k119crok.dbf", "k119crok.dbt"});
    // Declared outside the branch so that the lock lasts through both attempts, and after dir so
    // that it is released before the directory is removed.
    std::optional<platform::FileLock> held;
    if (c.change) {
      std::string bytes = dbf_test::readText(dir.path() / c.file);
      c.change(bytes);
      std::ofstream(dir.path() / c.file, std::ios::binary | std::ios::trunc) << bytes;
    } else {
      std::error_code ec;
      held = platform::FileLock::tryAcquire(dir.path() / "k119crok.dbf",
                                            platform::LockMode::Exclusive, ec);
      ASSERT_TRUE(held.has_value()) << ec.message();
    }
    std::string message;
    const int byTable = codeOf(
        [&] {
          // Opening alone need not meet damage inside a record or memo, so every field of every
          // row is read. The component is local to the lambda and gone before the SQL attempt
          // starts.
          TAdsTable t;
          pointAt(t, dir.path(), "k119crok.dbf");
          t.Open();
          for (t.First(); !t.Eof(); t.Next())
            for (int i = 0; i < t.FieldCount(); ++i) (void)t.Fields(i).Value();
        },
        message);
    EXPECT_EQ(byTable, c.code) << message;
    const int bySql = codeOf(
        [&] {
          TAdsQuery q;
          q.DatabaseName = dir.path().string();
          q.SQL.SetText("SELECT * FROM k119crok;");
          q.Open();
        },
        message);
    EXPECT_EQ(bySql, c.code) << message;
    EXPECT_NE(message.find("k119crok"), std::string::npos) << message;
  }
}

}  // namespace
