// SELECT ... INTO table: a dictionary table made from DOS and dictionary fields, rows into an
// existing dictionary table, a new DOS table in a directory, and what a failure leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"
#include "engine/connection/session.h"
#include "engine/script/ast.h"
#include "engine/script/parser.h"
#include "engine/script/script_error.h"
#include "engine/store/dictionary.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::errorCode;

// The target after INTO decides the statement type: @ variables give a SelectIntoStatement, a
// bare, quoted or bracketed name gives a SelectIntoTableStatement. Both keep the query with the
// INTO clause cut out.
TEST(SelectIntoParser, AVariableTargetAssignsAndANameTargetMakesATable) {
  using namespace engine::script;
  struct Case {
    const char* text;
    const char* table;  // "" for SELECT ... INTO @variables
    // The stored text is normalised, not sliced: the line breaks around the removed clause shrink
    // to one space, and the parameter :B comes back as :b.
    const char* query;
  } cases[] = {
      {"SELECT a, b INTO @x, @y FROM t", "", "SELECT a, b FROM t"},
      {"SELECT [src] as \"dest\", [src2] as \"dest2\"\n INTO \"cis kar\"\n FROM \"k118kaev.dbf\"",
       "cis kar", "SELECT [src] as \"dest\", [src2] as \"dest2\" FROM \"k118kaev.dbf\""},
      {"SELECT a INTO [novy] FROM t WHERE b = :B", "novy", "SELECT a FROM t WHERE b = :b"},
      {"SELECT a INTO novy FROM (SELECT a FROM t)", "novy", "SELECT a FROM (SELECT a FROM t)"},
  };
  for (const Case& c : cases) {
    Block script = parseScript(c.text);
    // ASSERT rather than EXPECT, because script[0] is dereferenced right after.
    ASSERT_EQ(1u, script.size()) << c.text;
    if (*c.table) {
      const auto* s = std::get_if<SelectIntoTableStatement>(&script[0]->body);
      ASSERT_NE(nullptr, s) << c.text;
      EXPECT_EQ(c.table, s->table);
      EXPECT_EQ(c.query, s->query.sql);
    } else {
      const auto* s = std::get_if<SelectIntoStatement>(&script[0]->body);
      ASSERT_NE(nullptr, s) << c.text;
      EXPECT_EQ(c.query, s->sql.sql);
    }
  }
  std::string message;
  // A table name has to be followed by FROM. With WHERE in its place the parser stops and names
  // the target it had just read.
  EXPECT_EQ(code::SyntaxError,
            errorCode([] { parseScript("SELECT a INTO novy WHERE a = 1"); }, &message));
  EXPECT_NE(std::string::npos, message.find("expected FROM after INTO novy")) << message;
}

// Each test works on its own copies of the DOS files, so nothing it writes reaches the fixtures.
// The connection member stays unconnected until a test calls connectDictionary(); the directory
// test never does.
class SelectIntoTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(exportDir());
    // k118crok.dbf has a memo field, INI, whose text lies in the .dbt, so the two are copied
    // together.
    for (const char* f : {"k118crok.dbf", "k118crok.dbt", "k118kaev.dbf"})
      fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "EXPORT" / f, exportDir() / f);
  }

  fs::path exportDir() const { return dir.path() / "EXPORT"; }

  // The dictionary does not exist yet, so CREATE DATABASE goes through a query bound to a plain
  // directory, and only then can the connection log in. The password must be the same in both
  // places.
  void connectDictionary() {
    std::string file = (dir.path() / "ROK" / "bvicorok.add").string();
    TAdsQuery q;
    q.DatabaseName = dir.path().string();
    q.SQL.SetText("CREATE DATABASE \"" + file + "\" PASSWORD '9062' ENCRYPT False;");
    q.ExecSQL();
    connection.ConnectPath = file;
    connection.Password = "9062";
    connection.Connect();
  }

  // Runs `sql` on the dictionary connection and returns the query's record count.
  int run(const std::string& sql) {
    // For SELECT ... INTO the record count is the number of rows written. Errors from Open() pass
    // through to the caller, which lets the tests wrap run() in errorCode().
    TAdsQuery q(&connection);
    q.SQL.SetText(sql);
    q.Open();
    return q.RecordCount();
  }

  // Two rows "a" and "b" give "a|b|", and an empty table gives "". As each row adds its own
  // separator, comparing two results checks row count and order along with the content. It opens
  // and closes the table itself, so callers pass a closed one.
  static std::string values(TAdsTable& t, const std::string& field) {
    t.Open();
    std::string out;
    for (t.First(); !t.Eof(); t.Next()) out += t.FieldByName(field).AsString() + "|";
    t.Close();
    return out;
  }

  // Only sets the properties and leaves the table closed for values() or Open(). OEM has the
  // character fields read in the DOS code page.
  static void bindDos(TAdsTable& t, const fs::path& directory, const std::string& file) {
    t.DatabaseName = directory.string();
    t.TableName = file;
    t.TableType = ttAdsNTX;
    t.AdsTableOptions.AdsCharType = OEM;
  }

  TAdsConnection connection;
};

// The new table's fields come from the source declarations, with names from the aliases: ROZ stays
// Numeric(16,8) and INI stays a memo.
TEST_F(SelectIntoTest, DictionaryTableTakesTheTypesOfTheSelectedFields) {
  connectDictionary();
  const std::string dos = (exportDir() / "k118crok.dbf").string();
  EXPECT_EQ(1, run("SELECT [ROK] as \"Rok\", [ROZ] as \"Roz\", [INI] as \"Ini\"\n"
                   " INTO \"cis_rok\"\n FROM \"" + dos + "\""));
  // Reaches the store behind the connection's handle, so the definition and file paths are checked
  // apart from what a table component reports.
  store::Dictionary& dict = *engine::connection::sessionOf(*connection.Handle()).dictionary();
  TableDef def = dict.tableDef("cis_rok");
  ASSERT_EQ(3u, def.fields.size());
  EXPECT_EQ("Rok", def.fields[0].name);
  EXPECT_EQ(FieldType::Char, def.fields[0].type);
  EXPECT_EQ(4, def.fields[0].length);
  EXPECT_EQ(FieldType::Numeric, def.fields[1].type);
  EXPECT_EQ(16, def.fields[1].length);
  EXPECT_EQ(8, def.fields[1].decimals);
  EXPECT_EQ(FieldType::Memo, def.fields[2].type);
  EXPECT_TRUE(fs::exists(dict.adtPath("cis_rok")));
  EXPECT_TRUE(fs::exists(dict.adiPath("cis_rok")));
  TAdsTable copy(&connection), original;
  bindDos(original, exportDir(), "k118crok.dbf");
  copy.TableName = "cis_rok";
  EXPECT_EQ(values(original, "ROK"), values(copy, "Rok"));
  EXPECT_EQ(values(original, "ROZ"), values(copy, "Roz"));
  EXPECT_EQ(values(original, "INI"), values(copy, "Ini"));
  // Guards the comparison above, which would also hold if both memos read as empty. One row adds a
  // single separator, so a size above 10 means real text arrived.
  EXPECT_GT(values(copy, "Ini").size(), 10u);

  // From a dictionary table: its own declarations.
  EXPECT_EQ(1, run("SELECT Roz AS Rozpocet INTO cis_roz FROM cis_rok"));
  const FieldDef roz = dict.tableDef("cis_roz").fields.at(0);
  EXPECT_EQ("Rozpocet", roz.name);
  EXPECT_EQ(FieldType::Numeric, roz.type);
  EXPECT_EQ(8, roz.decimals);
}

TEST_F(SelectIntoTest, ExistingDictionaryTableReceivesTheRowsByColumnName) {
  connectDictionary();
  // The row inserted here is what later shows that rows are appended: 1 + 16 from the DOS file =
  // 17.
  connection.Execute(
      "CREATE TABLE cis_kar (kCis Char(5), kNaz Char(30), MJ Char(5)) IN DATABASE;\n"
      "INSERT INTO cis_kar (kCis, kNaz) VALUES ('99999', 'stará');");
  const std::string dos = (exportDir() / "k118kaev.dbf").string();
  // The columns in another order than the table's fields, fewer of them.
  EXPECT_EQ(16, run("SELECT [KNAZ] as \"kNaz\", [KCIS] as \"kCis\" INTO \"cis_kar\" FROM \"" +
                    dos + "\""));
  TAdsTable cards(&connection);
  cards.TableName = "cis_kar";
  cards.Open();
  EXPECT_EQ(17, cards.RecordCount());
  EXPECT_EQ(3, cards.FieldCount());  // the definition stays
  cards.Close();

  struct Case {
    const char* name;
    std::string sql;
    int code;
    // Text the error message must contain: the offending column, or the missing source field.
    const char* named;
  } cases[] = {
      {"a column the table lacks", "SELECT KCIS AS Cislo INTO cis_kar FROM \"" + dos + "\"",
       code::ObjectNotFound, "Cislo"},
      {"a value too long for its field",
       "SELECT KNAZ AS kCis INTO cis_kar FROM \"" + dos + "\"", code::ValueTooLong, "kCis"},
      {"a new table from a computed column",
       "SELECT KCIS || 'x' AS Kod INTO cis_nova FROM \"" + dos + "\"", code::UnusableArgument,
       "Kod"},
      {"a source field that does not exist",
       "SELECT [CHYBA] AS Kod INTO cis_nova FROM \"" + dos + "\"", code::SqlError, "CHYBA"},
  };
  // The first two cases aim at the existing table, where an alias must match a field and each
  // value must fit it. The last two aim at a new one, which finds no declaration to take over from
  // a computed or unknown column.
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(c.code, errorCode([&] { run(c.sql); }, &message)) << c.name << ": " << message;
    EXPECT_NE(std::string::npos, message.find(c.named)) << c.name << ": " << message;
  }
  cards.Open();
  EXPECT_EQ(17, cards.RecordCount());  // no failed statement added a row
  cards.Close();
  // Both statements aimed at cis_nova failed, so neither may leave a dictionary entry.
  EXPECT_FALSE(engine::connection::sessionOf(*connection.Handle()).dictionary()->hasTable("cis_nova"));
}

TEST_F(SelectIntoTest, ANewDictionaryTableFollowsTheTransaction) {
  connectDictionary();
  store::Dictionary& dict = *engine::connection::sessionOf(*connection.Handle()).dictionary();
  const std::string dos = (exportDir() / "k118kaev.dbf").string();
  // Table creation belongs to the transaction like the rows do, so the rollback has to take back
  // the dictionary entry as well as the .adt and .adi files.
  connection.Execute("BEGIN TRANSACTION;\nSELECT KCIS AS kCis INTO cis_kar FROM \"" + dos +
                     "\";\nROLLBACK WORK;");
  EXPECT_FALSE(dict.hasTable("cis_kar"));
  EXPECT_FALSE(fs::exists(dict.adtPath("cis_kar")));
  EXPECT_FALSE(fs::exists(dict.adiPath("cis_kar")));

  // A statement that fails half-way through its rows leaves no table behind either.
  std::string message;
  // No transaction is open here, so the statement must undo its own work. The first SELECT gives
  // kCis its width and rows that fit; the literal in the second is too long for it.
  EXPECT_EQ(code::ValueTooLong,
            errorCode([&] {
              run("SELECT KCIS AS kCis INTO cis_kar FROM \"" + dos +
                  "\" UNION ALL SELECT 'príliš dlhé' FROM \"" + dos + "\"");
            }, &message))
      << message;
  EXPECT_FALSE(dict.hasTable("cis_kar"));
  EXPECT_FALSE(fs::exists(dict.adtPath("cis_kar")));
}

// Without a dictionary, DatabaseName is the directory where plain table names are looked up and
// created: kopia becomes kopia.dbf.
TEST_F(SelectIntoTest, DirectoryConnectionWritesANewDosTable) {
  TAdsQuery q;
  q.DatabaseName = exportDir().string();
  q.SQL.SetText("SELECT [ROK] as \"ROK\", [ROZ] as \"ROZ\", [INI] as \"POZNAMKA\"\n"
                " INTO \"kopia\"\n FROM \"k118crok.dbf\"");
  q.Open();
  EXPECT_EQ(1, q.RecordCount());
  EXPECT_TRUE(fs::exists(exportDir() / "kopia.dbf"));
  EXPECT_TRUE(fs::exists(exportDir() / "kopia.dbt"));  // the memo field's file
  TAdsTable copy, original;
  bindDos(copy, exportDir(), "kopia.dbf");
  bindDos(original, exportDir(), "k118crok.dbf");
  copy.Open();
  // Copied into a local vector before Close(), so the checks below do not need the open handle.
  const std::vector<FieldDef> fields = copy.Handle()->fields();
  copy.Close();
  ASSERT_EQ(3u, fields.size());
  EXPECT_EQ(FieldType::Numeric, fields[1].type);
  EXPECT_EQ(16, fields[1].length);
  EXPECT_EQ(8, fields[1].decimals);
  EXPECT_EQ(FieldType::Memo, fields[2].type);
  EXPECT_EQ(values(original, "ROZ"), values(copy, "ROZ"));
  EXPECT_EQ(values(original, "INI"), values(copy, "POZNAMKA"));

  // The same connection reads the new table by its name.
  q.SQL.SetText("SELECT COUNT(*) AS n FROM kopia");
  q.Open();
  EXPECT_EQ("1", q.FieldByName("n").AsString());

  // An existing DOS table is refused and stays as it was.
  q.SQL.SetText("SELECT KCIS AS ROK INTO kopia FROM k118kaev");
  std::string message;
  EXPECT_EQ(code::ObjectExists, errorCode([&] { q.Open(); }, &message));
  EXPECT_NE(std::string::npos, message.find("kopia")) << message;
  EXPECT_EQ(values(original, "ROK"), values(copy, "ROK"));

  // Filtered, with a parameter, into another directory by path.
  fs::create_directories(dir.path() / "OUT");
  q.SQL.SetText("SELECT [KCIS] AS KCIS INTO \"" + (dir.path() / "OUT" / "vyber.dbf").string() +
                "\" FROM k118kaev WHERE KCIS >= :od");
  q.ParamByName("od").SetAsString("00400");
  q.Open();
  TAdsTable chosen;
  bindDos(chosen, dir.path() / "OUT", "vyber.dbf");
  const std::string chosenKeys = values(chosen, "KCIS");
  // values() ends each key with one separator, so counting them counts the rows really in the new
  // file, to be matched with what the query reported.
  EXPECT_EQ(static_cast<int>(std::count(chosenKeys.begin(), chosenKeys.end(), '|')),
            q.RecordCount());
  EXPECT_EQ(0u, chosenKeys.find("00401|")) << chosenKeys;  // the first key at or after 00400
  // Together with the next check this shows that the filter worked: some of the 16 source records
  // were taken, but not the whole file.
  EXPECT_GT(q.RecordCount(), 0);
  EXPECT_LT(q.RecordCount(), 16);

  // Rows that cannot be written: the new table is removed again.
  q.SQL.SetText("SELECT KCIS AS KCIS INTO zle FROM k118kaev UNION ALL SELECT 'príliš dlhé'");
  EXPECT_EQ(code::ValueTooLong, errorCode([&] { q.Open(); }, &message)) << message;
  EXPECT_FALSE(fs::exists(exportDir() / "zle.dbf"));
}

}  // namespace
}  // namespace engine
