// The batch move on real tables: DOS tables copied from the fixtures as sources, dictionary
// tables created in a temporary dictionary as destinations, free tables for the log tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "batchmove/AdsBatchMove.h"
#include "engine/base/error.h"
#include "engine/components/ads_copy.h"
#include "engine/connection/session.h"
#include "engine/store/dictionary.h"
#include "engine/tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::testing::errorCode;

// What Execute raised: the component's own message, or "<code>: <message>" for an engine error.
std::string failureOf(TAdsBatchMove& move) {
  try {
    move.Execute();
  } catch (const EADSDatabaseError& e) {
    return std::to_string(e.ACEErrorCode()) + ": " + e.what();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

class BatchMoveTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(exportDir());
    for (const char* f : {"k118kaev.dbf", "k118kaev.ntx", "k118kaev2.ntx"})
      fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "EXPORT" / f, exportDir() / f);
    createDictionary();
  }

  fs::path exportDir() const { return dir.path() / "EXPORT"; }
  std::string dictionary() const { return (dir.path() / "ROK-2018" / "bvicorok.add").string(); }

  void createDictionary() {
    TAdsQuery q;
    q.DatabaseName = dir.path().string();
    q.SQL.SetText("CREATE DATABASE \"" + dictionary() + "\" PASSWORD '9062' ENCRYPT False;");
    q.ExecSQL();
    connection.ConnectPath = dictionary();
    connection.Password = "9062";
    connection.Connect();
  }

  // A dictionary table with the DOS stock cards' fields and an index on kCis (unique unless
  // told), the default index of the table.
  void createCards(const std::string& name, bool unique = true) {
    connection.Execute(
        "CREATE TABLE " + name +
        " (kCis Char(5), kNaz Char(30), MJ Char(5), KatCis Char(2)) IN DATABASE;\n"
        "EXECUTE PROCEDURE sp_CreateIndex90('" + name + "', '" + name +
        ".adi', '[KCIS]', 'kCis', '', " + (unique ? "2051" : "2") + ", 512, '');\n" +
        "EXECUTE PROCEDURE sp_ModifyTableProperty('" + name +
        "', 'Table_Default_Index', 'KCIS', 'APPEND_FAIL', '" + name + "fail');\n");
  }

  void insertCard(const std::string& table, const std::string& cis, const std::string& naz) {
    connection.Execute("INSERT INTO " + table + " (kCis, kNaz, MJ, KatCis) VALUES ('" + cis +
                       "', '" + naz + "', 'kg', '01');");
  }

  // The DOS stock cards (16 records) or another DOS table of the export directory.
  void bindSource(TAdsTable& t, const std::string& file = "k118kaev.dbf") {
    t.DatabaseName = exportDir().string();
    t.TableName = file;
    t.TableType = ttAdsNTX;
    t.AdsTableOptions.AdsCharType = OEM;
  }

  // A free table of cards in `directory` with the given kCis values.
  void createFreeCards(const fs::path& directory, const std::string& file,
                       const std::vector<std::string>& keys) {
    TAdsTable t;
    t.DatabaseName = directory.string();
    t.TableName = file;
    t.TableType = ttAdsNTX;
    t.AdsTableOptions.AdsCharType = OEM;
    t.FieldDefs.Add("KCIS", engine::FieldType::Char, 5);
    t.FieldDefs.Add("KNAZ", engine::FieldType::Char, 30);
    t.CreateTable();
    t.Open();
    for (const std::string& k : keys) {
      t.Append();
      t.FieldByName("KCIS").SetAsString(k);
      t.FieldByName("KNAZ").SetAsString("karta " + k);
      t.Post();
    }
    t.Close();
  }

  // The values of `field`, in the table's current order, each followed by a blank.
  static std::string column(TAdsTable& t, const std::string& field) {
    bool wasOpen = t.Active();
    t.Open();
    std::string out;
    for (t.First(); !t.Eof(); t.Next()) out += t.FieldByName(field).AsString() + " ";
    if (!wasOpen) t.Close();
    return out;
  }

  static std::string column(const fs::path& directory, const std::string& file,
                            const std::string& field) {
    TAdsTable t;
    t.DatabaseName = directory.string();
    t.TableName = file;
    t.TableType = ttAdsNTX;
    t.AdsTableOptions.AdsCharType = OEM;
    return column(t, field);
  }

  TAdsConnection connection;
};

// --- copy mode

TEST_F(BatchMoveTest, CopyReplacesTheRowsOfADictionaryTableAndKeepsItsDefinition) {
  createCards("cis_kar");
  insertCard("cis_kar", "99999", "stará karta");
  insertCard("cis_kar", "00101", "stará verzia");
  TAdsTable source, destination(&connection);
  bindSource(source);
  destination.TableName = "cis_kar";
  destination.Open();
  destination.SetIndexName("KCIS");
  TAdsBatchMove move;
  move.Mode = batCopy;
  move.Source = &source;
  move.Destination = &destination;
  move.Execute();

  EXPECT_EQ(16, move.MovedCount());
  EXPECT_EQ(0, move.KeyViolCount() + move.ProblemCount() + move.ChangedCount());
  ASSERT_TRUE(destination.Active());  // open before, open again after
  EXPECT_EQ("", destination.IndexName());
  EXPECT_EQ(16, destination.RecordCount());
  destination.SetIndexName("KCIS");
  ASSERT_TRUE(destination.FindKey({std::string("00303")}));
  EXPECT_EQ("Ryža guľatozrnná extra kvalita", destination.FieldByName("kNaz").AsString());
  ASSERT_TRUE(destination.FindKey({std::string("00101")}));
  EXPECT_EQ("Mlieko polotučné", destination.FieldByName("kNaz").AsString());
  EXPECT_FALSE(destination.FindKey({std::string("99999")}));
  // The definition made by the dictionary script stays: the unique index and the property.
  EXPECT_TRUE(destination.AdsIsIndexUnique());
  engine::store::Dictionary* dict = engine::connection::sessionOf(*connection.Handle()).dictionary();
  ASSERT_EQ(1u, dict->tableDef("cis_kar").indexes.size());
  EXPECT_EQ("KCIS", dict->tableProperty("cis_kar", "Table_Default_Index"));
  destination.Append();
  destination.FieldByName("kCis").SetAsString("00303");
  EXPECT_EQ(engine::code::KeyViolation, errorCode([&] { destination.Post(); }));
  destination.Cancel();
}

TEST_F(BatchMoveTest, CopyFromAnEmptySourceEmptiesTheDestinationAndLeavesItClosed) {
  createFreeCards(exportDir(), "prazdna.dbf", {});
  createCards("cis_kar");
  insertCard("cis_kar", "00101", "stará");
  TAdsTable source, destination(&connection);
  bindSource(source, "prazdna.dbf");
  destination.TableName = "cis_kar";
  destination.SetIndexName("KCIS");
  TAdsBatchMove move;
  move.Mode = batCopy;
  move.Source = &source;
  move.Destination = &destination;
  move.Execute();
  EXPECT_EQ(0, move.MovedCount());
  EXPECT_FALSE(destination.Active());
  EXPECT_EQ("", destination.IndexName());
  EXPECT_EQ("", column(destination, "kCis"));
}

TEST_F(BatchMoveTest, FailedCopyIntoADictionaryTableKeepsItsRowsAndReportsTheEngineError) {
  // Two source records with one key: the content copy fails on the second.
  createFreeCards(exportDir(), "dvojite.dbf", {"00101", "00101"});
  createCards("cis_kar");
  insertCard("cis_kar", "00777", "pôvodná");
  TAdsTable source, destination(&connection);
  bindSource(source, "dvojite.dbf");
  destination.TableName = "cis_kar";
  destination.Open();
  destination.SetIndexName("KCIS");
  TAdsBatchMove move;
  move.Mode = batCopy;
  move.Source = &source;
  move.Destination = &destination;
  EXPECT_TRUE(startsWith(failureOf(move), "7057: ")) << failureOf(move);
  EXPECT_TRUE(destination.Active());
  EXPECT_EQ("", destination.IndexName());
  EXPECT_EQ("00777 ", column(destination, "kCis"));

  // A dictionary table that cannot be emptied (here: there is none) is an error too; its rows
  // are not written as a free table beside the source instead.
  TAdsTable missing(&connection);
  missing.TableName = "cis_nic";
  bindSource(source);
  move.Destination = &missing;
  std::string failure = failureOf(move);
  EXPECT_FALSE(failure.empty());
  EXPECT_FALSE(fs::exists(exportDir() / "cis_nic.dbf")) << failure;
  EXPECT_FALSE(missing.Active());
}

TEST_F(BatchMoveTest, CopyToAFreeTableThatCannotBeClearedCopiesTheWholeTableBesideTheSource) {
  TAdsTable source, destination;
  bindSource(source);
  destination.TableName = "kopia.dbf";  // no directory, no table yet: deleting it fails
  destination.TableType = ttAdsNTX;
  destination.AdsTableOptions.AdsCharType = OEM;
  TAdsBatchMove move;
  move.Mode = batCopy;
  move.Source = &source;
  move.Destination = &destination;
  move.Execute();
  EXPECT_EQ(16, move.MovedCount());
  EXPECT_EQ(column(exportDir(), "k118kaev.dbf", "KNAZ"), column(exportDir(), "kopia.dbf", "KNAZ"));
  // Again: the copy made the first time is replaced, not refused.
  source.SetIndexName("k118kaev2");
  move.Execute();
  EXPECT_EQ(16, move.MovedCount());
  EXPECT_EQ(column(source, "KNAZ"), column(exportDir(), "kopia.dbf", "KNAZ"));  // kNaz order
  source.SetIndexName("");

  // A free destination in a directory of its own is replaced there.
  fs::create_directories(dir.path() / "OUT");
  createFreeCards(dir.path() / "OUT", "kopia.dbf", {"99999"});
  destination.DatabaseName = (dir.path() / "OUT").string();
  destination.Open();
  move.Execute();
  EXPECT_TRUE(destination.Active());
  EXPECT_EQ(16, destination.RecordCount());
  EXPECT_EQ(column(exportDir(), "k118kaev.dbf", "KCIS"), column(destination, "KCIS"));
}

// --- copy mode with mappings: one SELECT ... INTO statement

TEST_F(BatchMoveTest, CopyWithMappingsWritesANewDosTableOfTheMappedFields) {
  TAdsTable source, destination;
  bindSource(source);
  destination.TableName = "kopia.dbf";
  destination.TableType = ttAdsNTX;
  destination.AdsTableOptions.AdsCharType = OEM;
  TAdsBatchMove move;
  move.Mode = batCopy;
  move.Source = &source;
  move.Destination = &destination;
  move.Mappings.Add("KCIS");  // no "=": the same field on both sides
  move.Mappings.Add("NAZOV=KNAZ");
  for (int run = 1; run <= 2; ++run) {  // the second run replaces the first run's table
    move.Execute();
    EXPECT_EQ(16, move.MovedCount()) << run;
    EXPECT_EQ(0, move.KeyViolCount() + move.ProblemCount() + move.ChangedCount()) << run;
  }
  destination.DatabaseName = exportDir().string();
  destination.Open();
  ASSERT_EQ(2, destination.FieldCount());
  const engine::FieldDef& cis = destination.Handle()->fields()[0];
  const engine::FieldDef& naz = destination.Handle()->fields()[1];
  EXPECT_EQ("KCIS", cis.name);
  EXPECT_EQ(engine::FieldType::Char, cis.type);
  EXPECT_EQ(5, cis.length);  // the source field's type and width
  EXPECT_EQ("NAZOV", naz.name);
  EXPECT_EQ(30, naz.length);
  EXPECT_EQ(16, destination.RecordCount());
  destination.Close();
  EXPECT_EQ(column(exportDir(), "k118kaev.dbf", "KCIS"), column(destination, "KCIS"));
  EXPECT_EQ(column(exportDir(), "k118kaev.dbf", "KNAZ"), column(destination, "NAZOV"));
  EXPECT_NE(std::string::npos, column(destination, "NAZOV").find("Ryža guľatozrnná extra kvalita"));

  // A destination in a directory of its own is written there, not beside the source.
  fs::create_directories(dir.path() / "OUT");
  TAdsTable elsewhere;
  elsewhere.DatabaseName = (dir.path() / "OUT").string();
  elsewhere.TableName = "vyber.dbf";
  elsewhere.TableType = ttAdsNTX;
  elsewhere.AdsTableOptions.AdsCharType = OEM;
  move.Destination = &elsewhere;
  move.Execute();
  EXPECT_EQ(16, move.MovedCount());
  EXPECT_EQ(column(exportDir(), "k118kaev.dbf", "KNAZ"), column(elsewhere, "NAZOV"));
  EXPECT_FALSE(fs::exists(exportDir() / "vyber.dbf"));
}

TEST_F(BatchMoveTest, CopyWithMappingsIntoADictionaryTableReplacesItsRowsAndKeepsItsDefinition) {
  createCards("cis_kar");
  insertCard("cis_kar", "99999", "stará karta");
  TAdsTable source, destination(&connection);
  bindSource(source);
  destination.TableName = "cis_kar";
  destination.Open();
  TAdsBatchMove move;
  move.Mode = batCopy;
  move.Source = &source;
  move.Destination = &destination;
  move.Mappings.Add("kCis");  // the DOS field KCIS onto the dictionary field kCis
  move.Mappings.Add("kNaz=KNAZ");
  move.Execute();
  EXPECT_EQ(16, move.MovedCount());
  ASSERT_TRUE(destination.Active());
  EXPECT_EQ("", destination.IndexName());
  EXPECT_EQ(16, destination.RecordCount());
  destination.SetIndexName("KCIS");
  EXPECT_FALSE(destination.FindKey({std::string("99999")}));
  ASSERT_TRUE(destination.FindKey({std::string("00303")}));
  EXPECT_EQ("Ryža guľatozrnná extra kvalita", destination.FieldByName("kNaz").AsString());
  EXPECT_TRUE(destination.FieldByName("MJ").IsNull());  // not mapped
  // The table made by the dictionary script stays as it was: fields, unique index, property.
  engine::store::Dictionary* dict = engine::connection::sessionOf(*connection.Handle()).dictionary();
  EXPECT_EQ(4u, dict->tableDef("cis_kar").fields.size());
  EXPECT_TRUE(destination.AdsIsIndexUnique());
  EXPECT_EQ("KCIS", dict->tableProperty("cis_kar", "Table_Default_Index"));

  // A dictionary source in the same dictionary is read there.
  connection.Execute("CREATE TABLE cis_kar2 (Cislo Char(5), Nazov Char(30)) IN DATABASE;");
  TAdsTable other(&connection);
  other.TableName = "cis_kar2";
  move.Source = &destination;
  move.Destination = &other;
  move.Mappings.Clear();
  move.Mappings.Add("Cislo=kCis");
  move.Mappings.Add("Nazov=kNaz");
  move.Execute();
  EXPECT_EQ(16, move.MovedCount());
  EXPECT_EQ(column(destination, "kNaz"), column(other, "Nazov"));
}

TEST_F(BatchMoveTest, FailedCopyWithMappingsLeavesTheDestinationAsItWas) {
  createCards("cis_kar");
  insertCard("cis_kar", "00777", "pôvodná");
  // A dictionary table whose names are too short for most DOS names.
  connection.Execute("CREATE TABLE cis_kr (kCis Char(5), kNaz Char(6)) IN DATABASE;");
  connection.Execute("INSERT INTO cis_kr VALUES ('00777', 'stará');");
  createFreeCards(exportDir(), "kopia.dbf", {"99999"});
  TAdsTable source, cards(&connection), shortNames(&connection), freeCopy;
  bindSource(source);
  cards.TableName = "cis_kar";
  shortNames.TableName = "cis_kr";
  freeCopy.TableName = "kopia.dbf";
  freeCopy.TableType = ttAdsNTX;
  freeCopy.AdsTableOptions.AdsCharType = OEM;
  struct Case {
    const char* name;
    TAdsTable* destination;
    std::vector<std::string> mappings;
    std::string failure;  // how the engine error begins
    std::string names;    // what the message must name
  } cases[] = {
      {"unknown source field, dictionary table", &cards, {"kCis=CHYBA"}, "7243: ", "CHYBA"},
      {"unknown source field, DOS table", &freeCopy, {"KCIS=CHYBA"}, "7243: ", "CHYBA"},
      {"unknown destination field", &cards, {"Cislo=KCIS"}, "7243: ", "Cislo"},
      {"value too long for the field", &shortNames, {"kCis", "kNaz"}, "7200: ", "kNaz"},
  };
  for (const Case& c : cases) {
    TAdsBatchMove move;
    move.Mode = batCopy;
    move.Source = &source;
    move.Destination = c.destination;
    for (const std::string& m : c.mappings) move.Mappings.Add(m);
    std::string failure = failureOf(move);
    EXPECT_TRUE(startsWith(failure, c.failure)) << c.name << ": " << failure;
    EXPECT_NE(std::string::npos, failure.find(c.names)) << c.name << ": " << failure;
    EXPECT_EQ(0, move.MovedCount()) << c.name;
  }
  EXPECT_EQ("00777 ", column(cards, "kCis"));
  EXPECT_EQ("00777 ", column(shortNames, "kCis"));
  EXPECT_EQ("99999 ", column(exportDir(), "kopia.dbf", "KCIS"));

  // A field name that a DOS table cannot hold: the new table is not left half made.
  TAdsTable newCopy;
  bindSource(newCopy, "nova.dbf");
  TAdsBatchMove move;
  move.Mode = batCopy;
  move.Source = &source;
  move.Destination = &newCopy;
  move.Mappings.Add("NAZOVPOLOZKY=KNAZ");
  EXPECT_TRUE(startsWith(failureOf(move), "7405: ")) << failureOf(move);
  EXPECT_FALSE(fs::exists(exportDir() / "nova.dbf"));
}

// --- record by record

TEST_F(BatchMoveTest, AppendWithRecordCountVisitsExactlyTheFirstRecords) {
  createCards("cis_kar");
  insertCard("cis_kar", "00102", "už je");  // the second source record: a key violation
  TAdsTable source, destination(&connection);
  bindSource(source);
  destination.TableName = "cis_kar";
  TAdsBatchMove move;
  move.Source = &source;
  move.Destination = &destination;
  move.RecordCount = 3;
  move.Execute();
  EXPECT_EQ(2, move.MovedCount());
  EXPECT_EQ(1, move.KeyViolCount());
  destination.SetIndexName("KCIS");
  EXPECT_EQ("00101 00102 00201 ", column(destination, "kCis"));
}

TEST_F(BatchMoveTest, DuplicateKeyIsLoggedAndCountedOrAbortsTheMove) {
  createCards("cis_kar");
  insertCard("cis_kar", "00203", "už je");  // the fifth source record
  TAdsTable source, destination(&connection);
  bindSource(source);
  destination.TableName = "cis_kar";
  destination.SetIndexName("KCIS");
  TAdsBatchMove move;
  move.Source = &source;
  move.Destination = &destination;
  move.KeyViolTableName = "kv.dbf";
  move.ProblemTableName = "pr.dbf";
  move.Execute();
  EXPECT_EQ(15, move.MovedCount());
  EXPECT_EQ(1, move.KeyViolCount());
  EXPECT_EQ(0, move.ProblemCount());
  EXPECT_EQ(16, destination.RecordCount());
  EXPECT_EQ("00203 ", column(exportDir(), "kv.dbf", "KCIS"));
  EXPECT_EQ("Mrkva ", column(exportDir(), "kv.dbf", "KNAZ"));
  EXPECT_EQ("", column(exportDir(), "pr.dbf", "KCIS"));

  // Aborting: the records before the violation stay, none after it is written.
  connection.Execute("DELETE FROM cis_kar WHERE kCis <> '00203';");
  move.AbortOnKeyViol = true;
  std::string failure = failureOf(move);
  EXPECT_TRUE(startsWith(failure, "Move aborted due to Primary Key Violation. ")) << failure;
  EXPECT_GT(failure.size(), std::string("Move aborted due to Primary Key Violation. ").size());
  EXPECT_EQ(4, move.MovedCount());
  EXPECT_EQ(0, move.KeyViolCount());
  EXPECT_EQ("00101 00102 00201 00202 00203 ", column(destination, "kCis"));
  EXPECT_EQ("", column(exportDir(), "kv.dbf", "KCIS"));  // a fresh log table per move
}

TEST_F(BatchMoveTest, OtherFailuresAreProblemsOrAbortTheMove) {
  // A destination whose kNaz is too short for some source names.
  connection.Execute("CREATE TABLE cis_kr (kCis Char(5), kNaz Char(6)) IN DATABASE;");
  TAdsTable source, destination(&connection);
  bindSource(source);
  destination.TableName = "cis_kr";
  TAdsBatchMove move;
  move.Source = &source;
  move.Destination = &destination;
  move.Mappings.Add("kCis");
  move.Mappings.Add("kNaz=KNAZ");
  move.ProblemTableName = "pr.dbf";
  move.Execute();
  EXPECT_EQ("00102 00203 00401 ", column(destination, "kCis"));  // names of 6 or less
  EXPECT_EQ(3, move.MovedCount());
  EXPECT_EQ(13, move.ProblemCount());
  EXPECT_EQ(0, move.KeyViolCount());
  EXPECT_EQ(13u, column(exportDir(), "pr.dbf", "KCIS").size() / 6);

  move.AbortOnProblem = true;
  std::string failure = failureOf(move);
  EXPECT_TRUE(startsWith(failure, "Move aborted: ")) << failure;
  EXPECT_NE(std::string::npos, failure.find("kNaz")) << failure;  // the engine names the field
  EXPECT_EQ(0, move.MovedCount());
}

TEST_F(BatchMoveTest, MappingsPairFieldsByNameAndALineWithoutEqualsNamesOneField) {
  // Fields in another order than the source's, and one the source lacks.
  connection.Execute(
      "CREATE TABLE cis_map (Naz Char(30), Poz Char(10), kCis Char(5)) IN DATABASE;");
  TAdsTable source, destination(&connection);
  bindSource(source);
  destination.TableName = "cis_map";
  TAdsBatchMove move;
  move.Source = &source;
  move.Destination = &destination;
  move.RecordCount = 2;
  move.Mappings.Add("kCis");
  move.Mappings.Add("Naz=KNAZ");
  move.Execute();
  EXPECT_EQ(2, move.MovedCount());
  EXPECT_EQ("Mlieko polotučné Maslo ", column(destination, "Naz"));
  EXPECT_EQ("00101 00102 ", column(destination, "kCis"));
  EXPECT_EQ("  ", column(destination, "Poz"));  // not mapped: empty

  move.Mappings.Clear();
  move.Mappings.Add("Naz=Chyba");
  std::string failure = failureOf(move);
  EXPECT_NE(std::string::npos, failure.find("Chyba")) << failure;
}

TEST(BatchMoveMappings, LinesSplitAtTheFirstEquals) {
  struct Case {
    const char* line;
    const char* dest;
    const char* source;
  } cases[] = {
      {"Naz", "Naz", "Naz"},
      {"rCis=kCis", "rCis", "kCis"},
      {" Naz = kNaz ", "Naz", "kNaz"},
      {"A=B=C", "A", "B=C"},
  };
  for (const Case& c : cases) {
    auto [dest, source] = splitMappingLine(c.line);
    EXPECT_EQ(c.dest, dest) << c.line;
    EXPECT_EQ(c.source, source) << c.line;
  }
}

TEST(BatchMoveMappings, SqlCopyStatementHasThreeLinesWithQuotedNames) {
  EXPECT_EQ((std::vector<std::string>{"SELECT [kCis] as \"rCis\", [KNAZ] as \"Naz\"",
                                      " INTO \"cis_kar\"", " FROM \"k118kaev.dbf\""}),
            mappedCopyStatement({{"rCis", "kCis"}, {"Naz", "KNAZ"}}, "cis_kar", "k118kaev.dbf"));
  // A quote cannot end a name early; a bracket cannot be written inside one.
  EXPECT_EQ(" INTO \"a\"\"; DROP TABLE x; --\"",
            mappedCopyStatement({{"x", "y"}}, "a\"; DROP TABLE x; --", "s")[1]);
  EXPECT_THROW(mappedCopyStatement({{"x", "y] FROM t; --"}}, "d", "s"), EADSDatabaseError);
}

TEST_F(BatchMoveTest, UpdatingModesNeedAUniqueCurrentIndexOnBothTables) {
  createCards("cis_kar");
  createCards("cis_dup", false);
  insertCard("cis_kar", "00101", "stará");
  struct Case {
    const char* name;
    const char* sourceIndex;       // a tag of the DOS table, or "" for none
    const char* destination;       // a dictionary table
    const char* destinationIndex;  // its current index
    const char* failure;           // "" when the test passes
  } cases[] = {
      {"source without index", "", "cis_kar", "KCIS",
       "You must specify a unique index on the source table before updating records"},
      {"ADT destination without index", "k118kaev", "cis_kar", "",
       "You must specify a unique index on the destination table before updating records"},
      {"ADT destination with a non-unique index", "k118kaev2", "cis_dup", "KCIS",
       "You must specify a unique index on the destination table before updating records"},
      // Any current index of a DOS table passes: its index files record no uniqueness.
      {"NTX source with any index, unique ADT destination", "k118kaev", "cis_kar", "KCIS", ""},
  };
  for (const Case& c : cases) {
    TAdsTable source, destination(&connection);
    bindSource(source);
    source.SetIndexName(c.sourceIndex);
    destination.TableName = c.destination;
    destination.SetIndexName(c.destinationIndex);
    TAdsBatchMove move;
    move.Mode = batUpdate;
    move.Source = &source;
    move.Destination = &destination;
    EXPECT_EQ(c.failure, failureOf(move)) << c.name;
    EXPECT_EQ(*c.failure ? 0 : 1, move.ChangedCount()) << c.name;
  }
  TAdsTable cards(&connection);
  cards.TableName = "cis_kar";
  EXPECT_EQ("Mlieko polotučné ", column(cards, "kNaz"));  // updated from the DOS card
}

TEST_F(BatchMoveTest, CompoundKeysPairIndexFieldsByPlaceToUpdateAppendAndDelete) {
  // Source and destination keys have other field names; they pair by their place in the key.
  connection.Execute(
      "CREATE TABLE zdroj (Vek Char(1), Str Char(3), Naz Char(20)) IN DATABASE;\n"
      "EXECUTE PROCEDURE sp_CreateIndex90('zdroj', 'zdroj.adi', '[KLUC]', 'Vek;Str', '', 2051,"
      " 512, '');\n"
      "CREATE TABLE ciel (Skupina Char(1), Jedlo Char(3), Nazov Char(20)) IN DATABASE;\n"
      "EXECUTE PROCEDURE sp_CreateIndex90('ciel', 'ciel.adi', '[KLUC]', 'Skupina;Jedlo', '',"
      " 2051, 512, '');\n"
      "INSERT INTO zdroj VALUES ('A', '1', 'nové A1');\n"
      "INSERT INTO zdroj VALUES ('B', '1', 'nové B1');\n"
      "INSERT INTO ciel VALUES ('A', '1', 'staré A1');\n"
      "INSERT INTO ciel VALUES ('A', '2', 'staré A2');\n"
      "INSERT INTO ciel VALUES ('B', '2', 'staré B2');\n");
  TAdsTable source(&connection), destination(&connection);
  source.TableName = "zdroj";
  source.SetIndexName("KLUC");
  destination.TableName = "ciel";
  destination.SetIndexName("KLUC");
  TAdsBatchMove move;
  move.Mode = batAppendUpdate;
  move.Source = &source;
  move.Destination = &destination;
  move.ChangedTableName = "zmeny";
  move.Execute();
  EXPECT_EQ(1, move.ChangedCount());
  EXPECT_EQ(1, move.MovedCount());
  EXPECT_EQ("nové A1 staré A2 nové B1 staré B2 ", column(destination, "Nazov"));
  // The changed-records table of a dictionary source lies beside the dictionary.
  fs::path logDir = fs::path(dictionary()).parent_path();
  EXPECT_EQ("nové A1 ", column(logDir, "zmeny", "NAZ"));

  move.Mode = batDelete;
  move.Execute();
  EXPECT_EQ(2, move.ChangedCount());
  EXPECT_EQ("staré A2 staré B2 ", column(destination, "Nazov"));
  EXPECT_EQ("nové A1 nové B1 ", column(logDir, "zmeny", "NAZ"));

  move.Mode = batUpdate;
  move.Execute();  // nothing left to match
  EXPECT_EQ(0, move.ChangedCount());
  EXPECT_EQ("", column(logDir, "zmeny", "NAZ"));
}

TEST_F(BatchMoveTest, RelativeLogTableNamesAndFreshLogTablesOnEveryRun) {
  createCards("cis_kar");
  insertCard("cis_kar", "00203", "už je");
  fs::create_directories(exportDir() / "LOG");
  TAdsTable source, destination(&connection);
  bindSource(source);
  destination.TableName = "cis_kar";
  TAdsBatchMove move;
  move.Source = &source;
  move.Destination = &destination;
  move.KeyViolTableName = "LOG/kv.dbf";
  move.ProblemTableName = "LOG/pr.dbf";
  for (int run = 1; run <= 2; ++run) {
    move.Execute();  // the second run: fifteen violations more, in a new log table
    EXPECT_EQ(run == 1 ? 1 : 16, move.KeyViolCount()) << run;
    EXPECT_EQ(run == 1 ? 15 : 0, move.MovedCount()) << run;
    EXPECT_EQ(static_cast<std::size_t>(move.KeyViolCount()) * 6,
              column(exportDir() / "LOG", "kv.dbf", "KCIS").size())
        << run;
  }
  EXPECT_FALSE(fs::exists(exportDir() / "kv.dbf"));

  // A log directory that does not exist cannot be connected.
  move.KeyViolTableName = "NIE/kv.dbf";
  std::string failure = failureOf(move);
  EXPECT_TRUE(startsWith(failure, "Error opening log tables: ")) << failure;
  EXPECT_EQ(0, move.MovedCount());

  // A log table may not be the source itself: recreating it empty would lose its records.
  move.KeyViolTableName = "k118kaev.dbf";
  failure = failureOf(move);
  EXPECT_TRUE(startsWith(failure, "Unable to create Key Violation Table ")) << failure;
  EXPECT_EQ(16u * 6, column(exportDir(), "k118kaev.dbf", "KCIS").size());
}

TEST_F(BatchMoveTest, AFailureWhileWritingALogTableEndsTheMove) {
  createCards("cis_kar");
  insertCard("cis_kar", "00102", "už je");
  // A key-violation table that another holder keeps open, with a field too short for the
  // source's card numbers: the move cannot recreate it and cannot write to it.
  TAdsTable blocker;
  blocker.DatabaseName = exportDir().string();
  blocker.TableName = "kv.dbf";
  blocker.TableType = ttAdsNTX;
  blocker.AdsTableOptions.AdsCharType = OEM;
  blocker.FieldDefs.Add("KCIS", engine::FieldType::Char, 2);
  blocker.FieldDefs.Add("KNAZ", engine::FieldType::Char, 30);
  blocker.FieldDefs.Add("MJ", engine::FieldType::Char, 5);
  blocker.FieldDefs.Add("KATCIS", engine::FieldType::Char, 2);
  blocker.CreateTable();
  blocker.Open();
  TAdsTable source, destination(&connection);
  bindSource(source);
  destination.TableName = "cis_kar";
  TAdsBatchMove move;
  move.Source = &source;
  move.Destination = &destination;
  move.KeyViolTableName = "kv.dbf";
  std::string failure = failureOf(move);
  EXPECT_TRUE(startsWith(failure, "7200: ")) << failure;
  EXPECT_EQ(1, move.MovedCount());  // the record before the violation stays
  EXPECT_EQ(0, move.KeyViolCount());
  EXPECT_EQ("00102 00101 ", column(destination, "kCis"));  // the card it had, then the first
  blocker.Close();
  // The move closed its log table: nothing holds the file any more.
  blocker.DeleteTable();
  EXPECT_FALSE(fs::exists(exportDir() / "kv.dbf"));
}

TEST_F(BatchMoveTest, MissingTablesAreReportedFirst) {
  TAdsTable table;
  TAdsBatchMove move;
  EXPECT_EQ("Source table not assigned", failureOf(move));
  move.Destination = &table;
  EXPECT_EQ("Source table not assigned", failureOf(move));
  move.Source = &table;
  move.Destination = nullptr;
  EXPECT_EQ("Destination table not assigned", failureOf(move));
}

}  // namespace
