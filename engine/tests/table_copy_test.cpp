// AdsCopyTableContents into dictionary tables: every value of the DOS export arrives as the
// free-table cursor reads it, a record that does not fit or a unique key the records repeat
// fails the copy with a message that finds the record, and a failed copy leaves the table as
// it was (rows, indexes, the store's own triggers).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_content_check.h"
#include "engine/components/ads_copy.h"
#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"
#include "engine/connection/session.h"
#include "engine/store/dictionary.h"
#include "engine/store/row_pipe.h"
#include "engine/store/sqlite.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::errorCode;

std::string describe(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return "'" + *s + "'";
  if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i) + "i";
  if (auto* d = std::get_if<double>(&v)) return std::to_string(*d) + "d";
  return "null";
}

class TableCopyTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(exportDir());
    TAdsQuery create;
    create.DatabaseName = dir.path().string();
    create.SQL.Add("CREATE DATABASE \"" + dictionary() + "\" PASSWORD 'x' ENCRYPT False;");
    create.ExecSQL();
    connection.ConnectPath = dictionary();
    connection.Username = "AdsSys";
    connection.Password = "x";
    connection.Connect();
  }

  std::string dictionary() const { return (dir.path() / "DICT" / "bvico.add").string(); }
  fs::path exportDir() const { return dir.path() / "EXPORT"; }
  sqlite3* db() { return engine::connection::sessionOf(*connection.Handle()).dictionary()->db(); }

  void bindFree(TAdsTable& t, const std::string& file) {
    t.DatabaseName = exportDir().string();
    t.TableName = file;
    t.TableType = ttAdsNTX;
    t.AdsTableOptions.AdsCharType = OEM;
  }

  // A free table of cards: KCIS C(5), KNAZ C(20), CEN N(8,2); one record per line, "-" in front
  // of a line marks it deleted.
  void createCards(const std::string& file, const std::vector<std::vector<std::string>>& rows) {
    TAdsTable t;
    bindFree(t, file);
    t.FieldDefs.Add("KCIS", FieldType::Char, 5);
    t.FieldDefs.Add("KNAZ", FieldType::Char, 20);
    t.FieldDefs.Add("CEN", FieldType::Numeric, 8, false, 2);
    t.CreateTable();
    t.Open();
    for (const auto& r : rows) {
      t.Append();
      bool deleted = r[0].rfind("-", 0) == 0;
      t.FieldByName("KCIS").SetAsString(deleted ? r[0].substr(1) : r[0]);
      t.FieldByName("KNAZ").SetAsString(r[1]);
      t.FieldByName("CEN").SetAsString(r[2]);
      t.Post();
      if (deleted) t.Delete();
    }
    t.Close();
  }

  // Opens the DOS table `file` and the dictionary table `table` for a copy.
  void openCopy(TAdsTable& source, const std::string& file, TAdsTable& destination,
                const std::string& table) {
    bindFree(source, file);
    source.Open();
    destination.TableName = table;
    destination.Open();
  }

  // Returns 0 or the copy's error code, with its message.
  int copy(TAdsTable& source, TAdsTable& destination, std::string* message = nullptr) {
    UNSIGNED32 rc = AdsCopyTableContents(source.Handle(), destination.Handle(),
                                         ADS_COPY_ALL_RECORDS);
    if (rc && message) AdsGetLastError(nullptr, message);
    return static_cast<int>(rc);
  }

  // Every row of `table` in insertion order, "a|b|c" per row.
  std::vector<std::string> rows(const std::string& table) {
    std::vector<std::string> out;
    store::Statement s(db(), "SELECT * FROM \"" + table + "\" ORDER BY rowid");
    while (s.step()) {
      std::string line;
      for (int i = 0; i < s.columnCount(); ++i) line += (i ? "|" : "") + describe(s.column(i));
      out.push_back(line);
    }
    return out;
  }

  std::vector<std::string> schemaOf(const std::string& table) {
    std::vector<std::string> out;
    store::Statement s(db(),
                       "SELECT type || ' ' || name || ' ' || sql FROM sqlite_master "
                       "WHERE tbl_name = '" + table + "' ORDER BY type, name");
    while (s.step()) out.push_back(s.columnText(0));
    return out;
  }

  TAdsConnection connection;
};

TEST_F(TableCopyTest, EveryExportTableArrivesWithEveryValueAsTheFreeTableCursorReadsIt) {
  std::vector<std::string> dbfs;
  for (const auto& entry : fs::directory_iterator(fs::path(BRV_FIXTURES_DIR) / "EXPORT")) {
    fs::copy_file(entry.path(), exportDir() / entry.path().filename());
    std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".dbf") dbfs.push_back(name);
  }
  ASSERT_FALSE(dbfs.empty());
  std::int64_t values = 0;
  for (const std::string& file : dbfs) {
    SCOPED_TRACE(file);
    TAdsTable source;
    bindFree(source, file);
    source.Open();
    // The same field names in a dictionary table, with an index, as the import's tables have.
    TAdsTable destination(&connection);
    destination.TableName = fs::path(file).stem().string();
    destination.FieldDefs.Assign(source.Handle()->fields());
    destination.CreateTable();
    const std::string firstField = source.Handle()->fields()[0].name;
    connection.Execute("EXECUTE PROCEDURE sp_CreateIndex90('" + destination.TableName + "', '" +
                       destination.TableName + ".adi', '[FIRST]', '" + firstField +
                       "', '', 2, 512, '');");
    destination.Open();
    TableContentSum copied;
    ASSERT_EQ(0u, AdsCopyTableContents(source.Handle(), destination.Handle(),
                                       ADS_COPY_ALL_RECORDS, {}, &copied));
    ASSERT_EQ(source.RecordCount(), destination.RecordCount());
    // The sum the copy took of what it stored is the one a second reading of the source gives,
    // and the destination's rows agree with it.
    TableContentComparison reread, folded;
    ASSERT_EQ(0u, AdsCompareTableContents(source.Handle(), destination.Handle(), &reread));
    ASSERT_EQ(0u, AdsCompareCopiedContents(copied, source.Handle(), destination.Handle(), &folded));
    EXPECT_EQ(copied.records, source.RecordCount());
    EXPECT_TRUE(reread.source == copied);
    EXPECT_TRUE(reread.equal());
    EXPECT_TRUE(folded.equal());
    // The store hashes its columns where they lie; the generic reading through Values agrees.
    const std::vector<bool> every(destination.Handle()->fields().size(), true);
    EXPECT_TRUE(destination.Handle()->contentSum(every) ==
                destination.Handle()->Cursor::contentSum(every));

    engine::Cursor& from = *source.Handle();
    engine::Cursor& to = *destination.Handle();
    to.setIndex("");
    from.first();
    to.first();
    for (; !from.eof(); from.next(), to.next()) {
      ASSERT_FALSE(to.eof());
      for (std::size_t f = 0; f < from.fields().size(); ++f) {
        const Value expected = from.value(static_cast<int>(f));
        // An empty date or number reads as null from both sides; a blank text as "".
        EXPECT_EQ(describe(expected), describe(to.value(static_cast<int>(f))))
            << from.fields()[f].name;
        ++values;
      }
    }
    // The index was built again over the copied rows and serves key searches.
    destination.SetIndexName("FIRST");
    from.first();
    if (!from.eof()) {
      EXPECT_TRUE(destination.FindKey({from.value(0)}));
    }
    const auto schema = schemaOf(destination.TableName);
    EXPECT_EQ(1, std::count_if(schema.begin(), schema.end(), [](const std::string& s) {
                return s.rfind("index ", 0) == 0;
              }));
    destination.Close();
    source.Close();
  }
  EXPECT_GT(values, 1000);
}

// A row's hash treats a number alike in either form and tells apart what a copy could mix up.
TEST(RowHashTest, NumbersInEitherFormAgreeAndMixUpsDiffer) {
  const auto digest = [](const std::vector<Value>& row) {
    RowHash h;
    for (const Value& v : row) h.value(v);
    return h.digest();
  };
  using V = std::vector<Value>;
  EXPECT_EQ(digest(V{5.0, std::string("a")}), digest(V{std::int64_t{5}, std::string("a")}));
  EXPECT_EQ(digest(V{-0.0}), digest(V{std::int64_t{0}}));
  const V differ[][2] = {
      {V{std::string("a"), std::string("b")}, V{std::string("b"), std::string("a")}},
      {V{std::string("")}, V{Value{}}},
      {V{std::string("ab"), std::string("")}, V{std::string("a"), std::string("b")}},
      {V{std::string("12345678x")}, V{std::string("12345678y")}},
      {V{std::int64_t{1}}, V{std::string("1")}},
      {V{0.5}, V{std::int64_t{0}}},
  };
  for (const auto& pair : differ) EXPECT_NE(digest(pair[0]), digest(pair[1]));
}

TEST_F(TableCopyTest, TextTooLongFailsTheCopyNamingRecordAndFieldAndChangesNothing) {
  // Record 2 is deleted, so the record that does not fit is number 4 of the file.
  createCards("karty.dbf", {{"00101", "Mlieko", "1.10"},
                            {"-00102", "zmazaná", "0"},
                            {"00103", "Maslo", "2.20"},
                            {"00104", "Múka hladká výberová", "0.95"},
                            {"00105", "Cukor", "1.00"}});
  connection.Execute(
      "CREATE TABLE cis_kar (kCis Char(5), kNaz Char(10), Cen Numeric(8, 2)) IN DATABASE;\n"
      "EXECUTE PROCEDURE sp_CreateIndex90('cis_kar', 'cis_kar.adi', '[KCIS]', 'kCis', '', 2051, "
      "512, '');\n"
      "INSERT INTO cis_kar VALUES ('00777', 'pôvodná', 7);");
  const auto rowsBefore = rows("cis_kar");
  const auto schemaBefore = schemaOf("cis_kar");

  TAdsTable source, destination(&connection);
  openCopy(source, "karty.dbf", destination, "cis_kar");
  // Inside the caller's transaction: the caller's own change before the copy survives it.
  connection.BeginTransaction();
  connection.Execute("INSERT INTO cis_kar VALUES ('00888', 'pred', 8);");
  std::string message;
  EXPECT_EQ(code::ValueTooLong, copy(source, destination, &message));
  for (const char* part : {"record 4", "cis_kar.kNaz", "karty"})
    EXPECT_NE(std::string::npos, message.find(part)) << message;
  connection.Commit();

  auto expected = rowsBefore;
  expected.push_back("'00888'|'pred'|8.000000d");
  EXPECT_EQ(expected, rows("cis_kar"));
  EXPECT_EQ(schemaBefore, schemaOf("cis_kar"));  // indexes and triggers as they were
  // And they work: the unique key refuses a second 00777, SQL writes are still normalised.
  destination.Append();
  destination.FieldByName("kCis").SetAsString("00777");
  EXPECT_EQ(code::KeyViolation, errorCode([&] { destination.Post(); }));
  destination.Cancel();
  connection.Execute("INSERT INTO cis_kar VALUES ('00999', 'medzery   ', 1.005);");
  EXPECT_EQ("'00999'|'medzery'|1.010000d", rows("cis_kar").back());
}

// The pipe hands the rows over in order, then the producer's failure in its place; left early,
// it stops a producer that waits for room.
TEST(RowPipeTest, RowsInOrderThenTheFailureAndAnEarlyEndStopsTheProducer) {
  int made = 0;
  store::RowPipe failing([&](store::PipedRow& row) {
    if (made == 2500) throw Error(code::ValueTooLong, "too long");
    row.recordNumber = ++made;
    return true;
  });
  for (int expected = 1; expected <= 2500; ++expected) {
    store::PipedRow* row = failing.next();
    ASSERT_NE(nullptr, row);
    ASSERT_EQ(expected, row->recordNumber);
  }
  EXPECT_EQ(code::ValueTooLong, errorCode([&] { failing.next(); }));
  EXPECT_EQ(nullptr, failing.next());

  std::atomic<long> endless{0};
  {
    store::RowPipe early([&](store::PipedRow& row) {
      row.recordNumber = ++endless;
      return true;
    });
    ASSERT_EQ(1, early.next()->recordNumber);
  }  // destroyed with the queue full and the producer waiting
  EXPECT_LT(endless.load(), 20000);
}

// A DOS table is read on a helper thread in batches: a record that does not fit far into the
// table is still named by its own number, nothing is copied, and the whole table copies once
// the record is mended, with the content the source holds.
TEST_F(TableCopyTest, LargeTablesCopyInBatchesAndAFailureNamesItsRecord) {
  std::vector<std::vector<std::string>> cards;
  for (int i = 1; i <= 3000; ++i) {
    const std::string code = std::to_string(10000 + i);
    cards.push_back({i == 2 ? "-" + code : code, i == 2500 ? "názov nad desať" : "karta",
                     std::to_string(i % 97) + ".5"});
  }
  createCards("velke.dbf", cards);
  connection.Execute("CREATE TABLE cis_kar (kCis Char(5), kNaz Char(10), Cen Numeric(8, 2)) "
                     "IN DATABASE;");
  TAdsTable source, destination(&connection);
  openCopy(source, "velke.dbf", destination, "cis_kar");
  std::string message;
  EXPECT_EQ(code::ValueTooLong, copy(source, destination, &message));
  EXPECT_NE(std::string::npos, message.find("record 2500 of")) << message;
  EXPECT_TRUE(rows("cis_kar").empty());

  source.Close();
  source.Exclusive = true;
  source.Open();
  source.First();
  for (int i = 1; i < 2499; ++i) source.Next();  // the deleted record 2 is skipped
  ASSERT_EQ("12500", source.FieldByName("KCIS").AsString());
  source.Edit();
  source.FieldByName("KNAZ").SetAsString("opravená");
  source.Post();
  TableContentSum copied;
  ASSERT_EQ(0u, AdsCopyTableContents(source.Handle(), destination.Handle(), ADS_COPY_ALL_RECORDS,
                                     {}, &copied));
  EXPECT_EQ(2999, copied.records);
  TableContentComparison reread;
  ASSERT_EQ(0u, AdsCompareTableContents(source.Handle(), destination.Handle(), &reread));
  EXPECT_TRUE(reread.equal());
  EXPECT_TRUE(reread.source == copied);
}

TEST_F(TableCopyTest, RecordsThatRepeatAUniqueKeyFailTheCopyNamingTheKey) {
  createCards("dvojite.dbf", {{"00101", "a", "1"}, {"00202", "b", "2"}, {"00101", "c", "3"}});
  connection.Execute(
      "CREATE TABLE cis_kar (kCis Char(5), kNaz Char(20)) IN DATABASE;\n"
      "EXECUTE PROCEDURE sp_CreateIndex90('cis_kar', 'cis_kar.adi', '[KCIS]', 'kCis', '', 2051, "
      "512, '');\n"
      "EXECUTE PROCEDURE sp_CreateIndex90('cis_kar', 'cis_kar.adi', '[KNAZ]', 'kNaz', '', 2, "
      "512, '');\n"
      "INSERT INTO cis_kar VALUES ('00777', 'pôvodná');");
  const auto schemaBefore = schemaOf("cis_kar");
  TAdsTable source, destination(&connection);
  openCopy(source, "dvojite.dbf", destination, "cis_kar");
  std::string message;
  EXPECT_EQ(code::KeyViolation, copy(source, destination, &message));
  for (const char* part : {"KCIS", "\"00101\"", "cis_kar"})
    EXPECT_NE(std::string::npos, message.find(part)) << message;
  EXPECT_EQ(std::vector<std::string>{"'00777'|'pôvodná'"}, rows("cis_kar"));
  EXPECT_EQ(schemaBefore, schemaOf("cis_kar"));
}

// A copy runs the table's switched-on insert triggers for every record; with the triggers
// switched off it runs none, and afterwards they fire again for SQL as before.
TEST_F(TableCopyTest, InsertTriggersFireForEveryCopiedRecordUnlessSwitchedOff) {
  createCards("karty.dbf", {{"00101", "Mlieko", "1.10"}, {"00102", "Maslo", "2.25"}});
  connection.Execute(
      "CREATE TABLE cis_kar (kCis Char(5), kNaz Char(20)) IN DATABASE;\n"
      "CREATE TABLE zapis (kCis Char(5)) IN DATABASE;\n"
      "CREATE TRIGGER trKarIns ON cis_kar AFTER INSERT BEGIN "
      "INSERT INTO zapis SELECT kCis FROM __new; END;");
  TAdsTable source, destination(&connection);
  openCopy(source, "karty.dbf", destination, "cis_kar");
  ASSERT_EQ(0, copy(source, destination));
  EXPECT_EQ((std::vector<std::string>{"'00101'", "'00102'"}), rows("zapis"));

  connection.Execute("DELETE FROM cis_kar; DELETE FROM zapis;\n"
                     "EXECUTE PROCEDURE sp_DisableTriggers(NULL, NULL, FALSE, 0);");
  destination.Close();
  destination.Open();
  ASSERT_EQ(0, copy(source, destination));
  EXPECT_EQ(2u, rows("cis_kar").size());
  EXPECT_TRUE(rows("zapis").empty());
  connection.Execute("EXECUTE PROCEDURE sp_EnableTriggers(NULL, NULL, FALSE, 0);\n"
                     "INSERT INTO cis_kar VALUES ('00103', 'Chlieb');");
  EXPECT_EQ(std::vector<std::string>{"'00103'"}, rows("zapis"));
}

TEST_F(TableCopyTest, FieldsArePairedByNameAndTheOthersGetTheirDefaultsChecked) {
  createCards("karty.dbf", {{"00101", "Mlieko", "1.10"}, {"00102", "Maslo", "2.25"}});
  // kcis in another case, no CEN here, two fields the source lacks: one with a default that
  // needs rounding, one without.
  connection.Execute(
      "CREATE TABLE cis_kar (kcis Char(5), Sadz Numeric(5, 2) DEFAULT 1.005, Poz Char(10), "
      "kNaz Char(20)) IN DATABASE;");
  TAdsTable source, destination(&connection);
  openCopy(source, "karty.dbf", destination, "cis_kar");
  ASSERT_EQ(0, copy(source, destination));
  EXPECT_EQ((std::vector<std::string>{"'00101'|1.010000d|null|'Mlieko'",
                                      "'00102'|1.010000d|null|'Maslo'"}),
            rows("cis_kar"));
  EXPECT_TRUE(source.Eof());

  // A required field that the source does not fill fails on the first record.
  connection.Execute(
      "DELETE FROM cis_kar;\n"
      "EXECUTE PROCEDURE sp_ModifyFieldProperty('cis_kar', 'Poz', 'Field_Can_Be_Null', "
      "'False', 'APPEND_FAIL', 'cis_karfail');\n"
      "INSERT INTO cis_kar (kcis, Poz) VALUES ('00100', 'x');");
  destination.Close();
  destination.Open();
  std::string message;
  EXPECT_EQ(code::NullNotAllowed, copy(source, destination, &message));
  EXPECT_NE(std::string::npos, message.find("record 1")) << message;
  EXPECT_NE(std::string::npos, message.find("cis_kar.Poz")) << message;
  EXPECT_EQ(std::vector<std::string>{"'00100'|1.010000d|'x'|null"}, rows("cis_kar"));
  // The store's not-null trigger is back in place for SQL.
  EXPECT_EQ(code::NullNotAllowed, errorCode([&] {
              connection.Execute("INSERT INTO cis_kar (kcis) VALUES ('00103');");
            }));

  // Tables without a field in common are refused rather than filled with defaults.
  connection.Execute("CREATE TABLE ine (Xyz Char(3)) IN DATABASE;");
  TAdsTable other(&connection);
  other.TableName = "ine";
  other.Open();
  EXPECT_EQ(code::UnusableArgument, copy(source, other));
}

}  // namespace
}  // namespace engine
