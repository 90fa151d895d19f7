/*
 * Checks free tables through their cursor: finding the files, opening with indexes, locking,
 * navigation, key search and writing. A shared open compares the indexes with the records and
 * throws when they disagree, so several tests use a plain reopen as proof that the indexes are
 * right. Repair goes the other way round: open exclusively, `reindex`, close, open again.
 * Navigation and `recordCount` leave out deleted records, unlike `DosTable`, which counts them.
 * Tests that write or damage something do so on copies or new tables in a temporary directory.
 */
#include "engine/dbf/free_table_cursor.h"
#include "engine/dbf/free_tables.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "engine/dbf/ntx_file.h"
#include "engine/dbf/tests/fixture_support.h"
#include "platform/tests/forked_holder.h"

namespace {

using engine::dbf::FreeTable;
using engine::dbf::FreeTableCursor;
using engine::dbf::FreeTableOptions;

// Opened in place for reading only; whatever changes a table works on a copy.
const auto kExport = dbf_test::fixtures() / "EXPORT";

// An exclusive open accepts a table whose index is stale, which a shared open refuses. It is
// therefore the way to reach `reindex`.
FreeTableOptions exclusive() {
  FreeTableOptions o;
  o.exclusive = true;
  return o;
}

// Returns 0 when nothing was thrown and leaves `message` untouched then. Other exception types
// pass through and fail the calling test.
int errorCodeOf(const std::function<void()>& f, std::string* message = nullptr) {
  try {
    f();
  } catch (const engine::Error& e) {
    if (message) *message = e.what();
    return e.code();
  }
  return 0;
}

// Walks the current order, natural or by index, and leaves the cursor at the end. A test that
// needs the earlier position has to save it first.
std::vector<std::uint32_t> visit(FreeTableCursor& c) {
  std::vector<std::uint32_t> out;
  for (c.first(); !c.eof(); c.next()) out.push_back(c.recno());
  return out;
}

std::vector<std::uint32_t> expectedRecnos(const std::string& orderFile) {
  std::vector<std::uint32_t> out;
  for (const auto& line : dbf_test::readLines(dbf_test::fixtures() / "expected" / orderFile)) {
    // The record number follows the first bar, and `stoul` stops where its digits end. The text
    // before the bar is not compared, so the dumps serve to check the order alone.
    const auto a = line.find('|');
    out.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(a + 1))));
  }
  return out;
}

TEST(FreeTableOpen, MissingTableIs5004AndNamesIsFoundWithoutRegardToCase) {
  std::string message;
  // The table is named without an extension, yet the message has to show the file name with it.
  EXPECT_EQ(errorCodeOf([] { FreeTableCursor c(kExport, "k119kaev", {}); }, &message),
            engine::code::TableNotFound);
  EXPECT_NE(message.find("k119kaev.dbf"), std::string::npos) << message;

  platform::testing::TempDir dir;
  std::filesystem::copy_file(kExport / "k118crok.dbf", dir.path() / "K118CROK.DBF");
  std::filesystem::copy_file(kExport / "k118crok.dbt", dir.path() / "K118CROK.DBT");
  std::filesystem::copy_file(kExport / "k118crok.ntx", dir.path() / "K118CROK.NTX");
  // The name is given in lower case and with its extension while the files on disk are in upper
  // case. The memo and the index have to be found in the same way, which the checks on `indexes`
  // and on the memo text show.
  FreeTableCursor c(dir.path(), "k118crok.dbf", {});
  EXPECT_EQ(c.recordCount(), 1);
  ASSERT_EQ(c.indexes().size(), 1u);
  EXPECT_EQ(c.indexes()[0].expression, "Rok");
  EXPECT_NE(std::get<std::string>(c.value(c.fieldIndex("ini"))).find("[Jedáleň]"),
            std::string::npos);
}

TEST(FreeTableOpen, IndexesBelongByBaseName) {
  const auto k118kaev = FreeTable::indexFilesOf(kExport / "k118kaev.dbf");
  ASSERT_EQ(k118kaev.size(), 2u);
  EXPECT_EQ(k118kaev[0].filename(), "k118kaev.ntx");
  EXPECT_EQ(k118kaev[1].filename(), "k118kaev2.ntx");
  // k118pzao and k118nopk are named after no table: they are opened only when asked for.
  EXPECT_EQ(FreeTable::indexFilesOf(kExport / "k118prev.dbf").size(), 1u);
  FreeTableOptions withExtra;
  // An extra index is named by its file, in any case; once open it is selected by base name like
  // the others.
  withExtra.extraIndexes = {"K118PZAO.NTX"};
  FreeTableCursor prev(kExport, "k118prev", withExtra);
  prev.setIndex("k118pzao");
  EXPECT_EQ(visit(prev), expectedRecnos("k118pzao.ntx.order.txt"));
  // A numeric key: the search value is encoded as the index stores numbers.
  ASSERT_TRUE(prev.findKey({-0.0014}));
  EXPECT_EQ(prev.recno(), 6u);
  ASSERT_TRUE(prev.findKey({0.0}));
  EXPECT_EQ(prev.recno(), 4u);  // the first of four zeros
  // Not a nearest match: 0.001 occurs in no key, so the search fails although larger or smaller
  // keys exist.
  EXPECT_FALSE(prev.findKey({0.001}));
}

TEST(FreeTableOpen, EveryExportTableOpensWithItsIndexes) {
  int opened = 0;
  for (const auto& e : std::filesystem::directory_iterator(kExport)) {
    if (e.path().extension() != ".dbf") continue;
    SCOPED_TRACE(e.path().filename().string());
    // The open already compares each index with its table, so reaching the next line means that
    // they agree.
    auto cursor = engine::openFreeTable({kExport, e.path().stem().string()});
    EXPECT_FALSE(cursor->indexes().empty());
    std::int64_t visited = 0;
    for (cursor->first(); !cursor->eof(); cursor->next()) ++visited;
    // Both sides leave out deleted records, so this holds for tables that contain some.
    EXPECT_EQ(visited, cursor->recordCount());
    ++opened;
  }
  EXPECT_EQ(opened, 50);
}

TEST(FreeTableStale, StaleAndDamagedIndexesFailWith5174UntilReindexed) {
  struct Case {
    const char* dir;
    // A part of the message. For the changed table the bare base name is used, which fits
    // k118kaev.ntx and k118kaev2.ntx alike, as the changed records concern both.
    const char* badIndex;
  };
  for (const Case c : {Case{"dbf_changed", "k118kaev"}, Case{"ntx_truncated", "k118kaev.ntx"},
                       Case{"ntx_headeronly", "k118kaev.ntx"}}) {
    SCOPED_TRACE(c.dir);
    platform::testing::TempDir dir;
    dbf_test::copyFixtureDir(dbf_test::fixtures() / "STALE" / c.dir, dir.path());
    std::string message;
    EXPECT_EQ(errorCodeOf([&] { FreeTableCursor t(dir.path(), "k118kaev", {}); }, &message),
              engine::code::IndexMustBeRebuilt);
    EXPECT_NE(message.find(c.badIndex), std::string::npos) << message;

    // What the table transfer does: reopen exclusively, reindex, close, open again.
    {
      // A shared open would throw here just as above. The scope and the `close` end the exclusive
      // use before the table is opened again.
      FreeTableCursor t(dir.path(), "k118kaev", exclusive());
      t.reindex();
      t.close();
    }
    // The indexes are checked anew by this shared open, so its success already shows that the
    // rebuild reached the files.
    FreeTableCursor t(dir.path(), "k118kaev", {});
    t.setIndex("k118kaev");
    const auto byCode = visit(t);
    t.setIndex("K118KAEV2");
    const auto byName = visit(t);
    // Converted to `std::string` because comparing two `const char*` would compare addresses. In
    // the other two cases the table itself is undamaged, so a rebuilt index has to give the order
    // of the original one.
    if (std::string(c.dir) != "dbf_changed") {
      EXPECT_EQ(byCode, expectedRecnos("k118kaev.ntx.order.txt"));
      EXPECT_EQ(byName, expectedRecnos("k118kaev2.ntx.order.txt"));
    } else {
      // Record 3 now "00209", records 17 "00901" and 18 "00105" added.
      EXPECT_EQ(byCode, (std::vector<std::uint32_t>{1, 2, 18, 4, 5, 6, 3, 7, 8, 9, 10, 11, 12,
                                                    13, 14, 15, 16, 17}));
      // Slovak order, as the old index was: "Mrkva karotka" after "Mlieko", "Paprika
      // červená" after "Olej", "Tvaroh jemný" after "Špenát".
      EXPECT_EQ(byName, (std::vector<std::uint32_t>{13, 4, 7, 11, 15, 16, 14, 2, 1, 5, 8, 10,
                                                    17, 9, 6, 18, 12, 3}));
    }
  }
}

TEST(FreeTableStale, AnEditedKeyAloneIsFoundAndNamed) {
  // The same number of records and keys: only the keys' content tells.
  platform::testing::TempDir dir;
  // The second index is left out, so the error can come from k118kaev.ntx alone.
  dbf_test::copyFixtures(kExport, dir.path(), {"k118kaev.dbf", "k118kaev.ntx"});
  {
    // Writing through `DosTable` changes the record without touching the .ntx, which is what makes
    // the index stale. The cursor would have kept the two in step.
    engine::dbf::DosTable t(dir.path() / "k118kaev.dbf", true, platform::CodePage::Cp852);
    t.update(3, {"00209"}, {true});
  }
  std::string message;
  EXPECT_EQ(errorCodeOf([&] { FreeTableCursor t(dir.path(), "k118kaev", {}); }, &message),
            engine::code::IndexMustBeRebuilt);
  EXPECT_NE(message.find("record 3 has the key \"00201\" in the index but \"00209\""),
            std::string::npos)
      << message;
}

TEST(FreeTableStale, ExclusiveOpenRefusesUseOfAStaleIndexUntilReindex) {
  platform::testing::TempDir dir;
  dbf_test::copyFixtureDir(dbf_test::fixtures() / "STALE/dbf_changed", dir.path());
  // Kept for the comparison at the end, made once the cursor has been destroyed.
  const std::string before = dbf_test::readText(dir.path() / "k118kaev.ntx");
  {
    FreeTableCursor t(dir.path(), "k118kaev", exclusive());
    EXPECT_EQ(t.recordCount(), 18);  // record order still works
    // The error comes when the index is chosen, not when the table is opened, so that record order
    // stays usable until then.
    EXPECT_EQ(errorCodeOf([&] { t.setIndex("k118kaev"); }), engine::code::IndexMustBeRebuilt);
  }
  // Closing without reindex leaves the files as they were.
  EXPECT_TRUE(dbf_test::readText(dir.path() / "k118kaev.ntx") == before);
}

TEST(FreeTableLocks, ExclusiveOpenConflictsWithAnotherProcess) {
  platform::testing::TempDir dir;
  dbf_test::copyFixtures(kExport, dir.path(), {"k118cale.dbf", "k118cale.ntx"});
  const std::string dbf = (dir.path() / "k118cale.dbf").string();
  {
    platform::testing::ForkedHolder reader([&] {
      // The lock is taken in another process and without waiting, so a conflict shows as a failure
      // at once instead of a hang. `fd` is not closed here, since closing it would release the
      // lock.
      const int fd = ::open(dbf.c_str(), O_RDONLY);
      return fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    });
    ASSERT_TRUE(reader.holding());
    EXPECT_EQ(errorCodeOf([&] { FreeTableCursor t(dir.path(), "k118cale", exclusive()); }),
              engine::code::TableInUse);
    EXPECT_EQ(errorCodeOf([&] { FreeTable::remove(dir.path(), "k118cale"); }),
              engine::code::TableInUse);
    // Shared use goes together with the other process's shared lock; an exclusive open and
    // `remove` do not.
    FreeTableCursor shared(dir.path(), "k118cale", {});
    EXPECT_EQ(shared.recordCount(), 8);
  }
  {
    // The reverse direction: with the cursor holding the table exclusively, the other process must
    // fail to get even a shared lock.
    FreeTableCursor mine(dir.path(), "k118cale", exclusive());
    platform::testing::ForkedHolder other([&] {
      const int fd = ::open(dbf.c_str(), O_RDONLY);
      return fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    });
    EXPECT_FALSE(other.holding());
  }
  // Both scopes have ended, so the table has to be free again: destroying a cursor gives up its
  // lock without an explicit `close`.
  FreeTableCursor again(dir.path(), "k118cale", exclusive());
  EXPECT_EQ(again.recordCount(), 8);
}

TEST(FreeTableCursorTest, NavigationPassesOverDeletedRecords) {
  FreeTableCursor vypo(kExport, "k118vypo", {});
  const auto natural = visit(vypo);
  EXPECT_EQ(vypo.recordCount(), static_cast<std::int64_t>(natural.size()));
  // Record 20 of this table is the one flagged as deleted, so the walk must not deliver it.
  EXPECT_EQ(std::count(natural.begin(), natural.end(), 20u), 0);
  EXPECT_EQ(natural.front(), 1u);

  vypo.setIndex("k118vypo");
  const auto indexed = visit(vypo);
  EXPECT_EQ(indexed.size(), natural.size());
  std::vector<std::uint32_t> backwards;
  // Each record number goes to the front, which turns the backward walk round and lets it be
  // compared with the forward one directly.
  for (vypo.last(); !vypo.bof(); vypo.prior()) backwards.insert(backwards.begin(), vypo.recno());
  EXPECT_EQ(backwards, indexed);
  // The fields come in the order of the key expression, not in that of the table.
  EXPECT_EQ(vypo.indexFields(),
            (std::vector<int>{vypo.fieldIndex("dcis"), vypo.fieldIndex("kcis"),
                              vypo.fieldIndex("cen")}));

  FreeTableCursor empty(kExport, "k119noev", {});
  empty.first();
  // With no record to stand on, the cursor is at the end and at the beginning at once. A loop in
  // either direction then runs zero times.
  EXPECT_TRUE(empty.eof());
  EXPECT_TRUE(empty.bof());
  EXPECT_EQ(empty.recordCount(), 0);
}

TEST(FreeTableCursorTest, FindKeyOnTheCurrentIndex) {
  FreeTableCursor prpo(kExport, "k118prpo", {});
  prpo.setIndex("k118prpo");  // dCis+kCis+STR(Cen,10,5)
  // A search may give just the leading fields of the key: here one, below two and then all three.
  ASSERT_TRUE(prpo.findKey({"0004"}));
  EXPECT_EQ(prpo.value(prpo.fieldIndex("POC")), engine::Value(-8.0));
  ASSERT_TRUE(prpo.findKey({"0003", "00202"}));
  EXPECT_EQ(prpo.value(prpo.fieldIndex("kcis")), engine::Value("00202"));
  const auto at = prpo.recno();
  const auto cen = prpo.value(prpo.fieldIndex("cen"));
  // The full key contains a number, which has to be brought into the form the index stores:
  // STR(Cen,10,5) turns 0.6 into "   0.60000", seven characters behind three blanks.
  ASSERT_TRUE(prpo.findKey({"0003", "00202", cen}));
  EXPECT_EQ(prpo.recno(), at);
  EXPECT_EQ(cen, engine::Value(0.6));
  EXPECT_FALSE(prpo.findKey({"0003", "00202", 99.5}));
  EXPECT_FALSE(prpo.findKey({"9999"}));
  EXPECT_EQ(prpo.recno(), at);  // kept the position
  EXPECT_FALSE(prpo.findKey({"000"}));  // fields compare whole, not as a prefix

  FreeTableCursor kaev(kExport, "k118kaev", {});
  kaev.setIndex("k118kaev2");
  // The search text is UTF-8 while the index holds OEM bytes, so it has to be converted before the
  // comparison.
  ASSERT_TRUE(kaev.findKey({"Čaj ovocný"}));
  EXPECT_EQ(kaev.recno(), 11u);
  kaev.next();
  // "Džem" directly after "Čaj" shows the Slovak order. Ordered by CP852 byte values, Č would come
  // behind all plain letters.
  EXPECT_EQ(kaev.value(1), engine::Value("Džem jahodový"));
}

TEST(FreeTableWrite, WritesThroughTheCursorKeepTheIndexesTrue) {
  platform::testing::TempDir dir;
  dbf_test::copyFixtures(kExport, dir.path(), {"k118kaev.dbf", "k118kaev.ntx", "k118kaev2.ntx"});
  {
    auto t = engine::openFreeTable({dir.path(), "k118kaev", engine::TableType::Ntx,
                                    engine::CharType::Oem, engine::OpenMode::Exclusive});
    t->append();
    t->setValue(0, "00902");
    t->setValue(1, "Čučoriedky");
    t->setValue(2, "kg");
    t->setValue(3, "02");
    t->post();
    EXPECT_EQ(t->value(1), engine::Value("Čučoriedky"));
    t->setIndex("k118kaev2");
    // The index is selected after `post`, so this search runs on an index that already had to take
    // in the new record.
    ASSERT_TRUE(t->findKey({"Mrkva"}));
    t->edit();
    // This changes the key of the index in use: the old entry has to go and the new one must be
    // filed in its place.
    t->setValue(1, "Mrkva karotka");
    t->post();
    ASSERT_TRUE(t->findKey({"Zemiaky"}));
    t->remove();
    // A text too long for its field is refused and leaves the table as it was.
    t->append();
    // `setValue` accepts the text; the length is checked by `post`. The record stays pending after
    // the refusal until `cancel` drops it.
    t->setValue(1, "Ryža guľatozrnná extra kvalita A");
    EXPECT_EQ(errorCodeOf([&] { t->post(); }), engine::code::ValueTooLong);
    t->cancel();
    // 16 records at first, one appended and one deleted; the refused one does not count.
    EXPECT_EQ(t->recordCount(), 16);
  }
  // The files agree with the records: a shared open checks every index.
  FreeTableCursor t(dir.path(), "k118kaev", {});
  EXPECT_EQ(t.recordCount(), 16);
  t.setIndex("k118kaev2");
  std::vector<std::string> names;
  for (t.first(); !t.eof(); t.next()) names.push_back(std::get<std::string>(t.value(1)));
  // Fatal on failure, because the lines below index into the vector.
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names[2], "Cukor kryštálový");
  EXPECT_EQ(names[3], "Čaj ovocný");
  EXPECT_EQ(names[4], "Čučoriedky");
  EXPECT_EQ(names[10], "Mrkva karotka");
  EXPECT_EQ(names.back(), "Vajcia");  // "Zemiaky" is deleted
}

TEST(FreeTableWrite, CreateAppendReopenAndDelete) {
  platform::testing::TempDir dir;
  using engine::FieldDef;
  using engine::FieldType;
  // Length and decimals may be left out for types whose size does not come from the caller, such
  // as dates, logicals and memos.
  auto field = [](const char* name, FieldType type, int length = 0, int decimals = 0) {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.length = length;
    f.decimals = decimals;
    return f;
  };
  const std::vector<FieldDef> fields = {
      field("kCis", FieldType::Char, 5), field("Cen", FieldType::Numeric, 10, 5),
      field("Dat", FieldType::Date),     field("Ok", FieldType::Logical),
      field("Pozn", FieldType::Memo),    field("Poc", FieldType::Integer)};
  const engine::FreeTableRef ref{dir.path(), "novy"};
  engine::createFreeTable(ref, fields);
  EXPECT_EQ(errorCodeOf([&] { engine::createFreeTable(ref, fields); }),
            engine::code::ObjectExists);
  EXPECT_EQ(errorCodeOf([&] {
              // The name has 15 characters, and a dBASE field name holds at most ten.
              engine::createFreeTable({dir.path(), "zly"}, {field("NazovPrilisDlhy", FieldType::Char, 5)});
            }),
            engine::code::InvalidTableDefinition);
  {
    // Opened without asking for exclusive use: appending does not need it.
    auto t = engine::openFreeTable(ref);
    t->append();
    t->setValue(0, "00101");
    t->setValue(1, 0.45);
    t->setValue(2, "2019-01-31");
    t->setValue(3, std::int64_t{1});
    t->setValue(4, "Prvý riadok\r\nDruhý");
    t->setValue(5, std::int64_t{-42});
    t->post();
  }
  auto t = engine::openFreeTable(ref);
  // Field names are stored in upper case, whatever case the definition used.
  EXPECT_EQ(t->fields()[0].name, "KCIS");
  EXPECT_EQ(t->fields()[1].type, FieldType::Numeric);
  EXPECT_EQ(t->fields()[4].type, FieldType::Memo);
  t->first();
  EXPECT_EQ(t->value(0), engine::Value("00101"));
  EXPECT_EQ(t->value(1), engine::Value(0.45));
  EXPECT_EQ(t->value(2), engine::Value("2019-01-31"));
  EXPECT_EQ(t->value(3), engine::Value(std::int64_t{1}));
  EXPECT_EQ(t->value(4), engine::Value("Prvý riadok\r\nDruhý"));
  // An Integer field comes back as a double, while the Logical above gives a 64-bit integer. Code
  // that reads such a field must not expect the type it wrote.
  EXPECT_EQ(t->value(5), engine::Value(-42.0));
  // Closed first, so that the cursor no longer holds the table when it is deleted. The delete has
  // to take the memo file along, and a second one reports the table as not found.
  t->close();
  engine::deleteFreeTable(ref);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "novy.dbf"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "novy.dbt"));
  EXPECT_EQ(errorCodeOf([&] { engine::deleteFreeTable(ref); }), engine::code::TableNotFound);
}

}  // namespace
