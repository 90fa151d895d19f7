// The components as the programs use them: connections with login, the creating script run
// through a query, tables navigated in index order with key searches and record changes,
// exclusive opens against another process, the collation-mismatch setting and dates as text.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_query.h"
#include "engine/components/ads_settings.h"
#include "engine/components/ads_table.h"
#include "engine/connection/session.h"
#include "engine/store/dictionary.h"
#include "engine/tests/test_support.h"
#include "platform/filelock.h"

namespace engine {
namespace {

using testing::errorCode;

// The eight lines that create a dictionary, exactly as the dictionary builder writes them.
std::string creatingScript(const std::string& path, const std::string& password) {
  return "BEGIN TRANSACTION; \nTRY  \n  CREATE DATABASE \"" + path + "\" PASSWORD '" + password +
         "' ENCRYPT False;  \n  COMMIT WORK;  \nCATCH ALL  \n  ROLLBACK WORK;  \n  RAISE;  \n"
         "END;  \n";
}

class ComponentsTest : public testing::EngineTest {
 protected:
  std::string dictionary() const { return (dir.path() / "COMMON" / "bvcom.add").string(); }

  // Creates the dictionary as the builder does: a query on no connection, in a directory.
  void create() {
    TAdsQuery q;
    q.DatabaseName = dir.path().string();
    q.SQL.SetText(creatingScript(dictionary(), "9062"));
    q.Prepare();
    q.ExecSQL();
    q.Close();
  }

  void connect(TAdsConnection& c, const std::string& password = "9062") {
    c.ConnectPath = dictionary();
    c.Username = "AdsSys";
    c.Password = password;
    c.Connect();
  }

  // cis_vyz with a unique compound key (Vek, Str), the default index.
  void createVyz(TAdsConnection& c) {
    c.Execute(
        "CREATE TABLE cis_vyz (Vek Char(1), Str Char(3), Naz Char(20), Dav Numeric(9, 3)) "
        "IN DATABASE;\n"
        "EXECUTE PROCEDURE sp_CreateIndex90('cis_vyz', 'cis_vyz.adi', '[VEK_STR]', 'Vek;Str', "
        "'', 2051, 512, '');\n"
        "EXECUTE PROCEDURE sp_CreateIndex90('cis_vyz', 'cis_vyz.adi', '[NAZ]', 'Naz', '', 2, "
        "512, '');\n"
        "EXECUTE PROCEDURE sp_ModifyTableProperty('cis_vyz', 'Table_Primary_Key', '[VEK_STR]', "
        "'APPEND_FAIL', 'cis_vyzfail');\n"
        "EXECUTE PROCEDURE sp_ModifyTableProperty('cis_vyz', 'Table_Default_Index', 'VEK_STR', "
        "'APPEND_FAIL', 'cis_vyzfail');\n");
  }

  static void add(TAdsTable& t, const char* vek, const char* str, const char* naz, double dav) {
    t.Append();
    t.FieldByName("Vek").SetAsString(vek);
    t.FieldByName("Str").SetAsString(str);
    t.FieldByName("Naz").SetAsString(naz);
    t.FieldByName("Dav").SetAsFloat(dav);
    t.Post();
  }

  static std::string keys(TAdsTable& t) {
    std::string out;
    for (t.First(); !t.Eof(); t.Next())
      out += t.FieldByName("Vek").AsString() + t.FieldByName("Str").AsString() + " ";
    return out;
  }
};

TEST_F(ComponentsTest, CreatingScriptMakesADictionaryThatNeedsTheRightPassword) {
  create();
  EXPECT_TRUE(std::filesystem::exists(dictionary()));
  TAdsConnection wrong;
  wrong.ConnectPath = dictionary();
  wrong.Password = "9063";
  try {
    wrong.Connect();
    ADD_FAILURE() << "a wrong password was accepted";
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(code::LoginFailed, e.ACEErrorCode());
  }
  EXPECT_FALSE(wrong.IsConnected());
  TAdsConnection c;
  connect(c);
  EXPECT_TRUE(c.IsDictionaryConn());
  EXPECT_EQ((dir.path() / "COMMON").string(), c.GetDatabasePath());
  // Running the creating script again fails and raises the engine's error.
  TAdsQuery again(&c);
  again.SQL.SetText(creatingScript(dictionary(), "9062"));
  EXPECT_EQ(code::DictionaryExists, errorCode([&] { again.ExecSQL(); }));
  // A connection to one dictionary creates another, with its missing directories.
  std::string ico = (dir.path() / "12345678" / "bvico.add").string();
  TAdsQuery other(&c);
  other.SQL.SetText(creatingScript(ico, "9062"));
  other.ExecSQL();
  TAdsConnection toIco;
  toIco.ConnectPath = ico;
  toIco.Password = "9062";
  EXPECT_NO_THROW(toIco.Connect());
}

TEST_F(ComponentsTest, FailedScriptTransactionLeavesNoTableRowOrFile) {
  create();
  TAdsConnection c;
  connect(c);
  std::string message;
  int code = errorCode(
      [&] {
        c.Execute(
            "BEGIN TRANSACTION;\nTRY\n"
            "  CREATE TABLE cis_obd (Obd Char(6)) IN DATABASE;\n"
            "  EXECUTE PROCEDURE sp_CreateIndex90('cis_obd', 'cis_obd.adi', '[OBD]', 'Obd', '',"
            " 2051, 512, '');\n"
            "  CREATE TABLE cis_ico (Ico Char(8)) IN DATABASE;\n"
            "  INSERT INTO cis_obd (Obd) VALUES ('201809');\n"
            "  INSERT INTO cis_obd (Obd) VALUES ('201809');\n"
            "  COMMIT WORK;\nCATCH ALL\n  ROLLBACK WORK;\n  RAISE;\nEND;\n");
      },
      &message);
  EXPECT_EQ(code::KeyViolation, code) << message;
  for (const char* f : {"cis_obd.adt", "cis_obd.adi", "cis_ico.adt", "cis_ico.adi"})
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "COMMON" / f)) << f;
  EXPECT_FALSE(engine::connection::sessionOf(*c.Handle()).dictionary()->hasTable("cis_obd"));
  EXPECT_FALSE(engine::connection::sessionOf(*c.Handle()).dictionary()->hasTable("cis_ico"));
  TAdsTable t(&c);
  t.TableName = "cis_obd";
  EXPECT_EQ(code::TableNotFound, errorCode([&] { t.Open(); }));
}

TEST_F(ComponentsTest, NavigationInIndexOrderWithKeySearchesAndChanges) {
  create();
  TAdsConnection c;
  connect(c);
  createVyz(c);
  TAdsTable t(&c);
  t.TableName = "cis_vyz";
  t.Open();
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.Bof());
  add(t, "B", "2", "pečivo", 1);
  add(t, "A", "9", "mäso", 2);
  add(t, "B", "10", "čaj", 3);
  add(t, "A", "1", "chlieb", 4.0005);
  EXPECT_EQ(4, t.RecordCount());
  EXPECT_EQ("B2 A9 B10 A1 ", keys(t));  // natural order
  t.SetIndexName("ADS_DEFAULT");
  EXPECT_EQ(2, t.IndexFieldCount());
  EXPECT_EQ("Str", t.IndexFields(1).FieldName());
  EXPECT_TRUE(t.AdsIsIndexUnique());
  EXPECT_EQ("A1 A9 B10 B2 ", keys(t));
  t.Last();
  EXPECT_EQ("2", t.FieldByName("Str").AsString());
  t.Prior();
  EXPECT_EQ("10", t.FieldByName("Str").AsString());

  // FindKey with the whole key and with its leading part only.
  ASSERT_TRUE(t.FindKey({std::string("B"), std::string("2")}));
  EXPECT_EQ("pečivo", t.FieldByName("Naz").AsString());
  ASSERT_TRUE(t.FindKey({std::string("B")}));
  EXPECT_EQ("10", t.FieldByName("Str").AsString());
  EXPECT_FALSE(t.FindKey({std::string("C")}));
  EXPECT_EQ("10", t.FieldByName("Str").AsString());  // position kept
  // SetKey / GotoKey pairs the values with the index fields by their place.
  t.SetKey();
  t.IndexFields(0).SetAsString("A");
  t.IndexFields(1).SetAsString("9  ");
  ASSERT_TRUE(t.GotoKey());
  EXPECT_EQ("mäso", t.FieldByName("Naz").AsString());
  t.Next();
  EXPECT_EQ("B10", t.FieldByName("Vek").AsString() + t.FieldByName("Str").AsString());
  ASSERT_TRUE(t.FindKey({std::string("A"), std::string("9")}));
  t.Prior();  // a seek's record has its place in the order, found when the cursor moves
  EXPECT_EQ("A1", t.FieldByName("Vek").AsString() + t.FieldByName("Str").AsString());
  t.First();
  t.Next();
  EXPECT_EQ("A9", t.FieldByName("Vek").AsString() + t.FieldByName("Str").AsString());

  // Another index orders by the Slovak collation.
  t.SetIndexName("NAZ");
  std::string names;
  for (t.First(); !t.Eof(); t.Next()) names += t.FieldByName("Naz").AsString() + " ";
  EXPECT_EQ("čaj chlieb mäso pečivo ", names);
  t.SetIndexName("VEK_STR");

  // Edit and post, edit and cancel, a refused post stays pending until cancelled.
  ASSERT_TRUE(t.FindKey({std::string("A"), std::string("1")}));
  EXPECT_EQ("4.001", t.FieldByName("Dav").AsString());  // 4.0005 rounded half away from zero
  t.Edit();
  t.FieldByName("Naz").SetAsString("rožok  ");
  t.Post();
  EXPECT_EQ("rožok", t.FieldByName("Naz").AsString());
  t.Edit();
  t.FieldByName("Naz").SetAsString("zmena");
  t.Cancel();
  EXPECT_EQ("rožok", t.FieldByName("Naz").AsString());
  t.Append();
  t.FieldByName("Vek").SetAsString("A");
  t.FieldByName("Str").SetAsString("1");
  EXPECT_EQ(code::KeyViolation, errorCode([&] { t.Post(); }));
  EXPECT_EQ(dsInsert, t.State());
  t.Cancel();
  EXPECT_EQ(4, t.RecordCount());
  std::string message;
  t.Append();
  EXPECT_EQ(code::ValueTooLong,
            errorCode([&] { t.FieldByName("Str").SetAsString("1234"); }, &message));
  EXPECT_NE(std::string::npos, message.find("cis_vyz.Str")) << message;
  t.Cancel();

  // Delete moves to the next record in index order.
  ASSERT_TRUE(t.FindKey({std::string("A"), std::string("9")}));
  t.Delete();
  EXPECT_EQ("B10", t.FieldByName("Vek").AsString() + t.FieldByName("Str").AsString());
  EXPECT_EQ(3, t.RecordCount());
  EXPECT_EQ("A1 B10 B2 ", keys(t));
}

TEST_F(ComponentsTest, ExclusiveOpenFailsWhileAnotherProcessHasTheTableOpen) {
  create();
  TAdsConnection c;
  connect(c);
  createVyz(c);
  auto adt = dir.path() / "COMMON" / "cis_vyz.adt";
  // Another process holding the table open: a shared lock on its .adt, as every open takes.
  std::string command = "flock -s '" + adt.string() + "' sleep 3 &";
  ASSERT_EQ(0, std::system(command.c_str()));
  for (int i = 0; i < 100 && !platform::isFileLockedByOther(adt); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(platform::isFileLockedByOther(adt));
  TAdsTable t(&c);
  t.TableName = "cis_vyz";
  t.Exclusive = true;
  EXPECT_EQ(code::TableInUse, errorCode([&] { t.Open(); }));
  t.Exclusive = false;
  EXPECT_NO_THROW(t.Open());  // sharing with the other process is fine
  t.Close();
  for (int i = 0; i < 300 && platform::isFileLockedByOther(adt); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  t.Exclusive = true;
  EXPECT_NO_THROW(t.Open());
  EXPECT_TRUE(t.Active());
}

TEST_F(ComponentsTest, CollationMismatchSettingAndReindex) {
  setCollationVersionOverride("old-icu");
  create();
  TAdsConnection c;
  connect(c);
  createVyz(c);
  setCollationVersionOverride("new-icu");
  TAdsTable t(&c);
  t.TableName = "cis_vyz";
  t.Exclusive = true;
  t.IndexName();
  EXPECT_EQ(code::IndexCollationMismatch, errorCode([&] { t.Open(); }));
  t.IndexCollationMismatch = icmReindex;
  t.Open();
  t.AdsReindex();
  t.Close();
  t.IndexCollationMismatch = icmError;
  EXPECT_NO_THROW(t.Open());
  // Disconnecting closes the table.
  c.Disconnect();
  EXPECT_FALSE(t.Active());
}

TEST_F(ComponentsTest, QueryParametersAndDatesInTheSettingsFormat) {
  create();
  TAdsConnection c;
  connect(c);
  c.Execute("CREATE TABLE cis_obd (Obd Char(6), Dat Date, Zat Logical) IN DATABASE;");
  TAdsSettings settings;
  settings.SetDateFormat("dd.MM.ccyy");
  TAdsTable t(&c);
  t.TableName = "cis_obd";
  t.Open();
  t.Append();
  t.FieldByName("Obd").SetAsString("201809");
  t.FieldByName("Dat").SetAsString("15.07.2019");
  t.FieldByName("Zat").SetAsBoolean(true);
  t.Post();
  EXPECT_EQ("15.07.2019", t.FieldByName("Dat").AsString());
  EXPECT_EQ("True", t.FieldByName("Zat").AsString());
  EXPECT_EQ(Value{std::string("2019-07-15")}, t.FieldByName("Dat").Value());
  EXPECT_EQ(code::WrongValueType, errorCode([&] {
              t.Edit();
              t.FieldByName("Dat").SetAsString("2019/07/15");
            }));
  t.Cancel();
  t.Close();

  TAdsQuery q(&c);
  q.SQL.Add("INSERT INTO cis_obd (Obd) VALUES ('201810');");
  q.SQL.Add("SELECT Obd FROM cis_obd WHERE Obd >= :od AND Obd <= :od || '' ORDER BY Obd;");
  q.ParamByName("od").SetAsString("201809");
  q.Open();
  EXPECT_EQ(1, q.RecordCount());
  EXPECT_EQ("201809", q.FieldByName("Obd").AsString());
  EXPECT_EQ(c.GetConnectionPath(), q.AdsConnectionPath());
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT TOP 1 Obd FROM cis_obd ORDER BY Obd DESC");
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ("201810", q.Fields(0).AsString());
}

TEST_F(ComponentsTest, CreateTableFromFieldDefsAndDeleteTable) {
  create();
  TAdsConnection c;
  connect(c);
  TAdsTable t(&c);
  t.TableName = "cis_poh";
  t.FieldDefs.Add("PohCis", FieldType::Char, 2, true);
  t.FieldDefs.Add("PohNaz", FieldType::Char, 30);
  t.FieldDefs.Add("Sum", FieldType::Numeric, 12, false, 2);
  t.CreateTable();
  auto adt = dir.path() / "COMMON" / "cis_poh.adt";
  EXPECT_TRUE(std::filesystem::exists(adt));
  t.Open();
  EXPECT_EQ(3, t.FieldDefs.Count());
  EXPECT_EQ(2, t.FieldDefs.Items(2).decimals);
  t.Append();
  EXPECT_EQ(code::NullNotAllowed, errorCode([&] { t.Post(); }));  // PohCis is required
  t.Cancel();
  t.DeleteTable();
  EXPECT_FALSE(t.Active());
  EXPECT_FALSE(std::filesystem::exists(adt));
  EXPECT_EQ(code::TableNotFound, errorCode([&] { t.Open(); }));
}

TEST_F(ComponentsTest, FreeDosTableOpensByDirectoryAndFileName) {
  auto copy = dir.path() / "EXPORT";
  std::filesystem::create_directories(copy);
  for (const char* f : {"k118codo.dbf", "k118codo.ntx"})
    std::filesystem::copy_file(std::filesystem::path(BRV_FIXTURES_DIR) / "EXPORT" / f, copy / f);
  TAdsTable t;
  t.DatabaseName = copy.string() + "/";
  t.TableName = "k118codo.dbf";
  t.TableType = ttAdsNTX;
  t.AdsTableOptions.AdsCharType = OEM;
  t.Open();
  EXPECT_EQ(copy.string(), t.DatabasePath());
  ASSERT_GT(t.RecordCount(), 0);
  EXPECT_EQ("Kuchyňa", t.FieldByName("OdoNaz").AsString());
  // ADT tables exist only inside a dictionary.
  TAdsTable adt;
  adt.DatabaseName = copy.string();
  adt.TableName = "cis_obd";
  EXPECT_EQ(code::Unsupported, errorCode([&] { adt.Open(); }));
}

// A DOS table opened exclusively in this process refuses a second open and a query alike,
// with the code of a table in use.
TEST_F(ComponentsTest, ExclusiveOpenOfADosTableRefusesTableAndQueryWithOneCode) {
  auto copy = dir.path() / "EXPORT";
  std::filesystem::create_directories(copy);
  std::filesystem::copy_file(std::filesystem::path(BRV_FIXTURES_DIR) / "EXPORT" / "k118codo.dbf",
                             copy / "k118codo.dbf");
  auto openTable = [&](TAdsTable& t, bool exclusive) {
    t.DatabaseName = copy.string();
    t.TableName = "k118codo.dbf";
    t.TableType = ttAdsNTX;
    t.AdsTableOptions.AdsCharType = OEM;
    t.Exclusive = exclusive;
    t.Open();
  };
  TAdsTable exclusive;
  openTable(exclusive, true);
  TAdsTable shared;
  EXPECT_EQ(code::TableInUse, errorCode([&] { openTable(shared, false); }));
  TAdsQuery q;
  q.DatabaseName = copy.string();
  q.SQL.SetText("SELECT * FROM k118codo;");
  std::string message;
  EXPECT_EQ(code::TableInUse, errorCode([&] { q.Open(); }, &message));
  EXPECT_NE(std::string::npos, message.find("k118codo")) << message;
  exclusive.Close();
  q.Open();
  EXPECT_GT(q.RecordCount(), 0);
}

// After a data change a query counts the rows its statements changed themselves: not the
// rows a trigger wrote, nor the catalog rows of a definition.
TEST_F(ComponentsTest, RecordCountOfADataChangeCountsOnlyTheStatementsOwnRows) {
  create();
  TAdsConnection c;
  connect(c);
  c.Execute(
      "CREATE TABLE pohyb ( kCis Char(5) ) IN DATABASE;\n"
      "CREATE TABLE zapis ( Co Char(5) ) IN DATABASE;\n"
      "CREATE TRIGGER trPohyb ON pohyb AFTER INSERT BEGIN\n"
      "  INSERT INTO zapis VALUES ('a'); INSERT INTO zapis VALUES ('b');\n"
      "END;\n");
  struct Case {
    const char* sql;
    int count;
  } cases[] = {
      {"INSERT INTO pohyb VALUES ('00001');", 1},
      {"INSERT INTO pohyb VALUES ('00002'); INSERT INTO pohyb VALUES ('00003');", 2},
      {"UPDATE zapis SET Co = 'c';", 6},
      {"DELETE FROM pohyb WHERE kCis > '00001';", 2},
      {"CREATE TABLE novy ( a Char(1) ) IN DATABASE;", 0},
  };
  for (const Case& k : cases) {
    TAdsQuery q(&c);
    q.SQL.SetText(k.sql);
    q.ExecSQL();
    EXPECT_EQ(k.count, q.RecordCount()) << k.sql;
  }
}

// An index's options and page size are whole numbers an int holds: a fraction, a number far
// out of range is refused as an unusable argument, not converted to whatever it becomes.
TEST_F(ComponentsTest, IndexNumbersOutOfRangeAreRefused) {
  create();
  TAdsConnection c;
  connect(c);
  c.Execute("CREATE TABLE cis_kat ( Kat Char(5) ) IN DATABASE;");
  for (const char* number : {"2.5", "4294967298", "-3000000000.0", "1e30"}) {
    std::string sql = std::string("EXECUTE PROCEDURE sp_CreateIndex90('cis_kat', 'cis_kat.adi', "
                                  "'[KAT]', 'Kat', '', ") + number + ", 512, '');";
    std::string message;
    EXPECT_EQ(code::UnusableArgument, errorCode([&] { c.Execute(sql); }, &message))
        << number << ": " << message;
  }
}

}  // namespace
}  // namespace engine
