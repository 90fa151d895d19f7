// The embedded scripts are the files' bytes, and no script carries a password.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>

#include "scripts/scripts.h"

namespace {

// Binary mode keeps line endings as they are on disk, which the byte comparison with the embedded
// text depends on. EXPECT_TRUE is not fatal: a file that does not open is reported, and the caller
// then goes on with an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fileOf(std::string_view name) {
  return readFile(std::string(BRV_SCRIPTS_DIR) + "/" + std::string(name) + ".sql");
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
  return r;
}

// Counts matches that do not overlap by walking a regex iterator to its end. The iterator refers
// to both arguments, so they must live through the call; temporaries passed by the tests do.
std::size_t count(const std::string& text, const std::regex& re) {
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

TEST(Scripts, AllSevenQueriesAreEmbeddedUnderTheirNames) {
  const std::vector<std::string_view> expected = {"qComCreate", "qComUpdate1", "qComUpdate2",
                                                  "qIcoCreate", "qRokCreate",  "qRokDefault",
                                                  "qRokUpdate"};
  auto names = scripts::names();
  // Compares order as well as content, so a new script must be entered at the place where names()
  // lists it.
  EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()), expected);
  // Differs from a real name only in the case of one letter, which proves that the lookup is
  // case-sensitive.
  EXPECT_THROW(scripts::text("qRokcreate"), std::out_of_range);
  EXPECT_THROW(scripts::text(""), std::out_of_range);
}

TEST(Scripts, EmbeddedTextIsTheFileByteForByte) {
  for (auto name : scripts::names()) {
    // The embedded text of this script is not its file alone: the recipe catalogue replaces a
    // marker line in it. The next test covers it.
    if (name == "qComUpdate2") continue;
    const std::string file = fileOf(name);
    // An unreadable file arrives here as an empty string. ASSERT leaves the whole test, so the
    // names after it are not compared.
    ASSERT_FALSE(file.empty()) << name;
    EXPECT_EQ(scripts::text(name), file) << name;
  }
}

TEST(Scripts, RecipeCatalogueStandsInPlaceOfItsMarkerLine) {
  const std::string file = fileOf("qComUpdate2");
  // The newline belongs to the marker, so the whole line goes and the catalogue brings its own
  // line end.
  const std::string marker = "// @catalogue\n";
  const auto at = file.find(marker);
  // This has to be fatal. With at equal to npos, at + marker.size() would wrap round to 13, and
  // the code below would build a wrong expected text without any error.
  ASSERT_NE(at, std::string::npos);
  const std::string expected =
      file.substr(0, at) + readFile(BRV_RECIPE_CATALOGUE) + file.substr(at + marker.size());
  EXPECT_EQ(scripts::text("qComUpdate2"), expected);
  // Only the first marker is replaced in the expected text, so this check catches a second one, or
  // one inside the catalogue itself.
  EXPECT_EQ(scripts::text("qComUpdate2").find("@catalogue"), std::string_view::npos);
}

TEST(Scripts, NoScriptHoldsAPassword) {
  for (auto name : scripts::names()) {
    // Lowering the text finds a word in any mix of cases, provided the strings searched for are
    // themselves in lower case. The search ignores word limits, so a longer number or name
    // containing one of them fails too.
    const std::string text = lower(scripts::text(name));
    EXPECT_EQ(text.find("9062"), std::string::npos) << name;
    EXPECT_EQ(text.find("tamrok"), std::string::npos) << name;
  }
}

// Every place that needs a password takes it from the parameters; a literal or an empty
// password in any of them would be a secret in the clear or a dictionary anyone can open.
TEST(Scripts, PasswordsComeFromParameters) {
  // The expected number of calls of each kind in one script; 0 links means that sp_CreateLink must
  // not occur at all.
  struct Case {
    std::string_view script;
    std::size_t adminProperty, links, users;
  };
  for (const Case& c : {Case{"qComCreate", 1, 0, 1}, Case{"qIcoCreate", 1, 1, 1},
                        Case{"qRokCreate", 1, 2, 1}}) {
    const std::string text(scripts::text(c.script));
    EXPECT_EQ(count(text, std::regex(R"(sp_ModifyDatabase\( 'ADMIN_PASSWORD', :AdminPassword \))")),
              c.adminProperty)
        << c.script;
    // [^;]* cannot cross a semicolon, so the start of one call is never matched with the end of a
    // later one.
    EXPECT_EQ(count(text, std::regex(R"(sp_CreateLink\([^;]*'AdsSys', :AdminPassword \))")), c.links)
        << c.script;
    // Counts the calls whatever their arguments. Equal to the count above, it shows that no link
    // takes its password from elsewhere: in qRokCreate, 2 calls with the parameter and 2 in total.
    // The two sp_CreateUser checks work as the same pair.
    EXPECT_EQ(count(text, std::regex(R"(sp_CreateLink)")), c.links) << c.script;
    EXPECT_EQ(count(text, std::regex(R"(sp_CreateUser\( 'public', :PublicPassword, '' \))")), c.users)
        << c.script;
    EXPECT_EQ(count(text, std::regex(R"(sp_CreateUser)")), c.users) << c.script;
  }
}

// The 24 dictionary properties are the same block, value for value, in all three create scripts.
TEST(Scripts, DictionaryPropertiesAreOneBlock) {
  // Matches one whole statement up to its semicolon, so the comparison below covers the values and
  // the spacing, not just the property names. A property name with a digit or a value with a
  // semicolon would not match.
  const std::regex prop(R"(EXECUTE PROCEDURE sp_ModifyDatabase\( '[A-Za-z_]+', [^;]*\);)");
  std::vector<std::vector<std::string>> blocks;
  for (auto name : {"qComCreate", "qIcoCreate", "qRokCreate"}) {
    const std::string text(scripts::text(name));
    std::vector<std::string> block;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), prop); it != std::sregex_iterator(); ++it)
      block.push_back(it->str());
    EXPECT_EQ(block.size(), 24u) << name;
    blocks.push_back(block);
  }
  // Vector equality also requires the same order. Two comparisons with the first block are enough
  // to make all three equal.
  EXPECT_EQ(blocks[0], blocks[1]);
  EXPECT_EQ(blocks[0], blocks[2]);
}

// The objects a year dictionary must hold, counted in its script.
TEST(Scripts, YearScriptDeclaresEveryObject) {
  const std::string text(scripts::text("qRokCreate"));
  struct Case {
    const char* what;
    const char* pattern;
    std::size_t expected;
  };
  // A pattern that begins with \n counts only at the start of a line, which leaves out the same
  // words in the middle of one. The newline put before the text below lets the first line count
  // too. Trigger options must reach the same 9 as the triggers, and the sections' [b-h] spans
  // seven letters for the expected 7.
  for (const Case& c : {
           Case{"tables", R"(\nCREATE TABLE )", 21},
           Case{"triggers", R"(\nCREATE TRIGGER )", 9},
           Case{"trigger options", R"(\nNO MEMOS\nNO TRANSACTION\nPRIORITY 1;)", 9},
           Case{"procedures", R"(\nCREATE PROCEDURE )", 1},
           Case{"functions", R"(\nCREATE FUNCTION )", 31},
           Case{"views", R"(\nCREATE VIEW )", 3},
           Case{"integrity rules", R"(sp_CreateReferentialIntegrity\()", 2},
           Case{"grants", R"(\nGRANT )", 23},
           Case{"sections", R"(\n// brvn_3[b-h]_ico-rok_)", 7},
       }) {
    EXPECT_EQ(count("\n" + text, std::regex(c.pattern)), c.expected) << c.what;
  }
}

// Collects, in text order, the name that follows the keyword at the start of a line. The keyword
// goes into the pattern unescaped, so it must hold no regex special characters.
std::vector<std::string> namesAfter(const std::string& text, const std::string& keyword) {
  std::vector<std::string> names;
  const std::regex re("\n" + keyword + " ([A-Za-z0-9_]+)");
  // Needs a variable of its own, because the iterators point into it for the whole loop.
  const std::string all = "\n" + text;
  for (auto it = std::sregex_iterator(all.begin(), all.end(), re); it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1]);
  return names;
}

// Objects are created in their fixed order, under their exact names (the trigger names differ in
// form on purpose).
TEST(Scripts, YearObjectsStandInTheirOrder) {
  const std::string text(scripts::text("qRokCreate"));
  EXPECT_EQ(namesAfter(text, "CREATE TABLE"),
            (std::vector<std::string>{"cis_rok", "cis_poh", "cis_dod", "cis_odo", "cis_nor",
                                      "cis_kat", "cis_kav", "cis_rec", "cis_ree", "cis_ret",
                                      "cis_ale", "kar_evi", "kar_evs", "kar_poh", "jed_evi",
                                      "nor_evi", "nor_poh", "pri_evi", "pri_poh", "vyd_evi",
                                      "vyd_poh"}));
  EXPECT_EQ(namesAfter(text, "CREATE TRIGGER"),
            (std::vector<std::string>{"kar_poh_After_Insert", "kar_poh_After_Update",
                                      "kar_poh_After_Delete", "pri_poh_AfterInsert",
                                      "pri_poh_AfterDelete", "pri_poh_After_Update",
                                      "vyd_poh_After_Insert", "vyd_poh_After_Update",
                                      "vyd_poh_After_Delete"}));
  EXPECT_EQ(namesAfter(text, "CREATE FUNCTION"),
            (std::vector<std::string>{
                "fObdLast", "fDatumDay", "fDatumLast", "fDatumWeek", "fObdFirst", "fDayAdd",
                "fRok", "fDatumDif", "fMonthAdd", "fDatumStrStr", "fNumChar", "fLeftStrNul",
                "fRound", "fNakNorR", "fBrutto", "fBruttoSV", "fNakSkuD", "fNakSkuR", "fNakRozR",
                "fNakRozD", "fKarPocPri", "fKarPocVyd", "fKarPocZos", "fStrava", "fAleNaz",
                "fNakNorD", "fEneHod", "fSpoABCD", "fVydMinusCount", "fObrSupKod",
                "fObrSupRia"}));
  EXPECT_EQ(namesAfter(text, "CREATE VIEW"),
            (std::vector<std::string>{"wPoh_KP", "wPoh_KPV", "wPoh_PV"}));
  // Each trigger group stands right behind its table, before the next table.
  for (const char* table : {"kar_poh", "pri_poh", "vyd_poh"}) {
    // The blank after the name keeps a longer table name with the same beginning from matching.
    const auto created = text.find(std::string("CREATE TABLE ") + table + " ");
    // Searching from created + 1 skips the table's own statement. For vyd_poh, the last table, the
    // result is npos, which is larger than any position, so the check below still holds.
    const auto next = text.find("CREATE TABLE ", created + 1);
    const auto trigger = text.find(std::string("CREATE TRIGGER ") + table + "_");
    EXPECT_LT(created, trigger) << table;
    EXPECT_LT(trigger, next) << table;
  }
  // Links, then the procedure; then functions, views, rules and the user.
  const auto linkIco = text.find("sp_CreateLink( 'LinkIco', '..\\bvico.add'");
  const auto linkCom = text.find("sp_CreateLink( 'LinkCom', '...\\COMMON\\bvcom.add'");
  // A string that is not found gives npos, and "linkIco before linkCom" would then pass with the
  // second link absent; hence both are asserted first.
  ASSERT_NE(linkIco, std::string::npos);
  ASSERT_NE(linkCom, std::string::npos);
  EXPECT_LT(linkIco, linkCom);
  EXPECT_LT(linkCom, text.find("CREATE PROCEDURE sp_KarEvs_Change"));
  EXPECT_LT(text.find("CREATE PROCEDURE"), text.find("CREATE FUNCTION"));
  // Takes the last function of the list above against the first view, so the whole group of
  // functions is known to come first. The next line does the same with the last view.
  EXPECT_LT(text.find("CREATE FUNCTION fObrSupRia"), text.find("CREATE VIEW"));
  EXPECT_LT(text.find("CREATE VIEW wPoh_PV"), text.find("sp_CreateReferentialIntegrity"));
  EXPECT_LT(text.find("sp_CreateReferentialIntegrity"), text.find("sp_CreateUser"));
}

// The default rows: one period, one year record, 22 categories, 26 procurement codes, two
// movement types and one recipient, each block behind its guard; nObd stands exactly twice.
TEST(Scripts, DefaultRowsScriptFillsEachListOnce) {
  const std::string text(scripts::text("qRokDefault"));
  struct Case {
    const char* table;
    std::size_t rows;
  };
  for (const Case& c : {Case{"LinkIco.cis_obd", 1}, Case{"cis_rok", 1}, Case{"cis_kat", 22},
                        Case{"cis_kav", 26}, Case{"cis_poh", 2}, Case{"cis_odo", 1}}) {
    EXPECT_EQ(count(text, std::regex(std::string("INSERT INTO ") + c.table + " ")), c.rows) << c.table;
  }
  // The \b stops a longer parameter name that begins with nObd from being counted.
  EXPECT_EQ(count(text, std::regex(":nObd\\b")), 2u);
  // Only an IF at the start of a line counts, so one that is indented or follows other text does
  // not.
  EXPECT_EQ(count(text, std::regex("\nIF \\(")), 5u);
}

TEST(Scripts, SortOrderScriptHoldsTheFortySixRows) {
  const std::string text(scripts::text("qComUpdate1"));
  EXPECT_EQ(count(text, std::regex("INSERT INTO bvcom_sor ")), 46u);
  // Rows inserted before the DELETE would be lost again. A script without the DELETE fails here as
  // well, since npos is not less than any position.
  EXPECT_LT(text.find("DELETE FROM bvcom_sor;"), text.find("INSERT INTO bvcom_sor"));
}

}  // namespace
