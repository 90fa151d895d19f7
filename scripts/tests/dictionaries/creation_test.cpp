// The three kinds of dictionary as their scripts create them on the engine, and the year
// dictionary's creation as one transaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/base/text.h"
#include "engine/connection/session.h"
#include "engine/settings/settings.h"
#include "engine/store/dictionary.h"
#include "scripts/dictionary_creation.h"
#include "scripts/scripts.h"
#include "scripts/tests/dictionaries/dictionary_tree.h"
#include "scripts/year_script.h"

namespace scripts::testing {
namespace {

using engine::testing::readFile;

// name -> how many of each kind of dictionary object the administrator sees in the catalog.
std::string catalogCount(TAdsConnection& c, const std::string& table, const std::string& where = "1 = 1") {
  // The parts are pasted together as SQL, so the default "1 = 1" keeps the WHERE clause valid when
  // there is no condition. The count comes back as text, which is why the expected counts below
  // are strings.
  return scalar(c, "SELECT COUNT(*) FROM " + table + " WHERE " + where + ";");
}

TEST(YearScript, WrapsBothScriptsInOneTransaction) {
  const std::string combined = combinedYearScript();
  // The expected text holds every blank before a line end, because the comparison is exact.
  // Nothing is put between the two script texts, so this also requires each of them to bring its
  // own final line end and to get no second one.
  const std::string expected = "BEGIN TRANSACTION; \nTRY  \n" +
                               std::string(text("qRokCreate")) +
                               std::string(text("qRokDefault")) +
                               "  COMMIT WORK;  \nCATCH ALL  \n  ROLLBACK WORK;  \n  RAISE;  \n"
                               "END;  \n";
  EXPECT_EQ(combined, expected);
  // A part without a final line end still ends its own line.
  EXPECT_EQ(combinedYearScript("A;", "B;"),
            "BEGIN TRANSACTION; \nTRY  \nA;\nB;\n  COMMIT WORK;  \nCATCH ALL  \n"
            "  ROLLBACK WORK;  \n  RAISE;  \nEND;  \n");
}

TEST(YearScript, FirstPeriodTakesTheMonthOfTheEarliestPeriod) {
  struct Case {
    const char* year;
    const char* earliest;
    std::optional<std::string> expected;
  };
  for (const Case& c : {
           // The first case keeps the year "2019" and takes only the last two characters of
           // "201809", the "09", which gives "201909". The malformed ones yield no value: "2018 9"
           // has the right length but a blank in the month, and the others are too short.
           Case{"2019", "201809", "201909"},
           Case{"2018", "201809", "201809"},
           Case{"2017", "202009", "201709"},  // the period's own year does not matter
           Case{"2019", "201801", "201901"},
           Case{"2019", "2018 9", std::nullopt},
           Case{"2019", "20189", std::nullopt},
           Case{"2019", "2018", std::nullopt},
           Case{"2019", "", std::nullopt},
       }) {
    EXPECT_EQ(yearFirstPeriod(c.year, c.earliest), c.expected) << c.year << " " << c.earliest;
  }
}

TEST(DictionaryPaths, NamesThatWouldLeaveTheTreeAreRefused) {
  const std::filesystem::path root = "/data/BRVN-D10";
  EXPECT_EQ(yearDictionaryFile(root, "12345678", "2019"),
            root / "12345678" / "ROK-2019" / "bvicorok.add");
  // The number becomes exactly one directory below the root. An empty name or "." would stay at
  // the root, ".." would climb above it, and a separator would add a level. The backslash is
  // refused even where the platform treats it as an ordinary character.
  for (const char* ico : {"", ".", "..", "../x", "a/b", "a\\b"}) {
    // A plain try block is used instead of EXPECT_THROW because both the code and the message are
    // checked. The message must quote the refused value, so for the empty one it has to contain
    // two adjacent quotes.
    try {
      organizationDictionaryFile(root, ico);
      ADD_FAILURE() << "accepted '" << ico << "'";
    } catch (const EADSDatabaseError& e) {
      EXPECT_EQ(e.ACEErrorCode(), engine::code::UnusableArgument) << ico;
      EXPECT_NE(std::string(e.what()).find("'" + std::string(ico) + "'"), std::string::npos);
    }
  }
  // A year is four digits: "../1" has the right length and "20a9" nearly passes, so neither a
  // length check nor a look at the first characters would be enough.
  for (const char* year : {"", "19", "20190", "20a9", "../1"}) {
    EXPECT_THROW(yearDictionaryFile(root, "12345678", year), EADSDatabaseError) << year;
  }
}

TEST(CommonDictionary, AsCreatedAndUpdated) {
  useTestSettings();
  engine::testing::TempDir dir;
  const std::filesystem::path dataDir = dir.path() / "BRVN-D10";
  createCommonDictionary(dataDir);
  auto common = login(commonDictionaryFile(dataDir));
  EXPECT_EQ(query(*common, "SELECT name FROM _dd_tables ORDER BY name;"),
            (Rows{{"bvcom_rec"}, {"bvcom_ree"}, {"bvcom_ret"}, {"bvcom_sor"}, {"bvcom_upd"}}));
  for (const char* table : {"bvcom_sor", "bvcom_rec", "bvcom_ree", "bvcom_ret"})
    EXPECT_EQ(scalar(*common, std::string("SELECT COUNT(*) FROM ") + table + ";"), "0") << table;
  // A new dictionary already has one stamp row with both fields empty. An empty table would give
  // no rows here and fail the comparison.
  EXPECT_EQ(query(*common, "SELECT UpdateSor, UpdateRec FROM bvcom_upd;"), (Rows{{"", ""}}));
  EXPECT_EQ(query(*common, "SELECT name FROM _dd_users ORDER BY name;"),
            (Rows{{"AdsSys"}, {"public"}}));
  EXPECT_EQ(engine::connection::sessionOf(*common->Handle()).dictionary()->property("Max_Failed_Attempts"), "5");
  EXPECT_EQ(engine::connection::sessionOf(*common->Handle()).dictionary()->property("Verify_Access_Rights"), "True");

  // Each update replaces its rows and records the latest stamp; a second run adds nothing.
  for (const char* stamp : {"SOR-1", "SOR-2"}) runSortOrderUpdate(*common, stamp);
  for (const char* stamp : {"REC-1", "REC-2"}) runRecipeCatalogueUpdate(*common, stamp);
  // If the second run had kept the rows of the first beside its own, this would be 92.
  EXPECT_EQ(scalar(*common, "SELECT COUNT(*) FROM bvcom_sor;"), "46");
  EXPECT_EQ(query(*common, "SELECT TOP 1 Sub, Sup, Fie FROM bvcom_sor ORDER BY Sub, Sup;"),
            (Rows{{"cis_ale", "1", "rCis,rDas"}}));
  EXPECT_EQ(query(*common, "SELECT UpdateSor, UpdateRec FROM bvcom_upd;"),
            (Rows{{"SOR-2", "REC-2"}}));
  EXPECT_EQ(query(*common, "SELECT rNaz, Hma, Hmd, Mer FROM bvcom_rec WHERE rCis = '01.002';"),
            (Rows{{"Citronáda", "200", "250", "g"}}));
  EXPECT_EQ(scalar(*common, "SELECT COUNT(*) FROM bvcom_rec WHERE rCis = '01.002';"), "1");
  // The rows that belong to a recipe are replaced along with it: after two runs there are still
  // three, not six.
  EXPECT_EQ(scalar(*common, "SELECT COUNT(*) FROM bvcom_ret WHERE rCis = '01.002';"), "3");

  // A stamp wider than its field is refused and the rows stay as they were.
  EXPECT_THROW(runSortOrderUpdate(*common, "SOR-1234567890"), EADSDatabaseError);
  EXPECT_EQ(query(*common, "SELECT UpdateSor FROM bvcom_upd;"), (Rows{{"SOR-2"}}));
  EXPECT_EQ(scalar(*common, "SELECT COUNT(*) FROM bvcom_sor;"), "46");
}

TEST(OrganizationDictionary, AsCreated) {
  useTestSettings();
  engine::testing::TempDir dir;
  const std::filesystem::path dataDir = dir.path() / "BRVN-D10";
  createCommonDictionary(dataDir);
  auto common = login(commonDictionaryFile(dataDir));
  // The catalogue is filled only for the link check further down. Without it bvcom_rec would be
  // empty, as it is right after creation, and the lookup of '01.025' would find no row.
  runRecipeCatalogueUpdate(*common, "REC-I");
  createOrganizationDictionary(*common, dataDir, kIco);
  auto organization = login(organizationDictionaryFile(dataDir, kIco));

  EXPECT_EQ(query(*organization, "SELECT name FROM _dd_tables ORDER BY name;"),
            (Rows{{"cis_ico"}, {"cis_obd"}, {"cis_vyz"}, {"com_use"}}));
  // The line break inside Ini is a lone carriage return without a line feed, and the comparison
  // depends on that.
  EXPECT_EQ(query(*organization, "SELECT Sna, Ini FROM cis_ico;"),
            (Rows{{"", "[OPTIONS]\rJedEviMor=0"}}));
  // The uniqueness check below relies on this row: it inserts Aut 2, which differs from the 1
  // here, so that the name is what collides.
  EXPECT_EQ(query(*organization, "SELECT Aut, Usn, Pas, Evi, Acc, Ini FROM com_use;"),
            (Rows{{"1", "Admin", "", "1", "", "[OPTIONS]"}}));
  EXPECT_EQ(scalar(*organization, "SELECT COUNT(*) FROM cis_vyz;"), "24");
  EXPECT_EQ(query(*organization, "SELECT e01, e02, e05 FROM cis_vyz WHERE Vek = 'C' AND Str = 'X';"),
            (Rows{{"10500", "2500", "7.05"}}));
  // A fresh organization has no periods. createYearDictionary returns false in that state, so a
  // period must be added before a year can be created.
  EXPECT_EQ(scalar(*organization, "SELECT COUNT(*) FROM cis_obd;"), "0");
  EXPECT_EQ(query(*organization, "SELECT name FROM _dd_users ORDER BY name;"),
            (Rows{{"AdsSys"}, {"public"}}));
  // The link to the common dictionary logs in with the configured administrator password.
  EXPECT_EQ(scalar(*organization, "SELECT rNaz FROM LinkCom.bvcom_rec WHERE rCis = '01.025';"),
            "Stolová voda");
  // The unique user name ignores case; an allowance row needs its age group and meal.
  EXPECT_THROW(organization->Execute("INSERT INTO com_use ( Aut, Usn ) VALUES ( 2, 'ADMIN' );"),
               EADSDatabaseError);
  EXPECT_THROW(organization->Execute("INSERT INTO cis_vyz ( Vek, Str ) VALUES ( 'A', 'X' );"),
               EADSDatabaseError);
  EXPECT_THROW(organization->Execute("INSERT INTO cis_vyz ( Vek ) VALUES ( 'A' );"),
               EADSDatabaseError);
}

// Object kinds of the year dictionary as the catalog holds them.
TEST(YearDictionary, HoldsEveryObjectAndTheDefaultRows) {
  TreeCopy tree(TreeCopy::With::Year);
  auto year = login(tree.year());
  struct Case {
    const char* table;
    const char* where;
    const char* count;
  };
  // The "_dd_" cases count catalog objects and the others count data rows in ordinary tables, all
  // through the same query. The numbers are exact, so adding a table, trigger or function to the
  // creation script means changing its count here.
  for (const Case& c : {
           Case{"_dd_tables", "1 = 1", "21"},
           Case{"_dd_triggers", "1 = 1", "9"},
           Case{"_dd_routines", "kind = 'procedure'", "1"},
           Case{"_dd_routines", "kind = 'function'", "31"},
           Case{"_dd_views", "1 = 1", "3"},
           Case{"_dd_ri_rules", "1 = 1", "2"},
           Case{"_dd_links", "1 = 1", "2"},
           Case{"_dd_users", "name = 'public'", "1"},
           Case{"cis_rok", "1 = 1", "1"},
           Case{"cis_kat", "1 = 1", "22"},
           Case{"cis_kav", "1 = 1", "26"},
           Case{"cis_poh", "1 = 1", "2"},
           Case{"cis_odo", "1 = 1", "1"},
           Case{"cis_rec", "1 = 1", "0"},
           Case{"kar_evs", "1 = 1", "0"},
       }) {
    EXPECT_EQ(catalogCount(*year, c.table, c.where), c.count) << c.table << " " << c.where;
  }
  EXPECT_EQ(query(*year, "SELECT Rok, Roz, UpdateRec, Ini FROM cis_rok;"),
            (Rows{{"2019", "0", "", "[OPTIONS]"}}));
  // Selecting all columns also fixes their number and order, so a column added to the table fails
  // this check.
  EXPECT_EQ(query(*year, "SELECT * FROM cis_poh ORDER BY PohCis;"),
            (Rows{{"01", "Príjemka"}, {"51", "Výdajka"}}));
  EXPECT_EQ(query(*year, "SELECT * FROM cis_odo;"), (Rows{{"01", "Kuchyňa"}}));
  // One code may stand under several categories, here 18 and 20, so CpvCis alone does not identify
  // a row of cis_kav.
  EXPECT_EQ(query(*year, "SELECT KatCis, CpvCis FROM cis_kav WHERE CpvCis = '15612000-1' ORDER BY KatCis;"),
            (Rows{{"18", "15612000-1"}, {"20", "15612000-1"}}));
  // Ordering by alias puts LinkCom before LinkIco. The paths are relative, which matters because
  // TreeCopy copies the tree to another directory: an absolute path would still lead to the
  // prepared original.
  EXPECT_EQ(query(*year, "SELECT path FROM _dd_links ORDER BY alias;"),
            (Rows{{"...\\COMMON\\bvcom.add"}, {"..\\bvico.add"}}));

  // The organization gained the year's September, beside the periods it had.
  auto organization = login(tree.organization());
  // The first four periods were there before. The earliest, 201809, supplies the month 09, and
  // with the year 2019 that makes 201909.
  EXPECT_EQ(column(query(*organization, "SELECT Obd FROM cis_obd ORDER BY Obd;")),
            (std::vector<std::string>{"201809", "201810", "201811", "201812", "201909"}));
  // A period added by the script gets a lone apostrophe in each of its three text fields, not an
  // empty text.
  EXPECT_EQ(query(*organization, "SELECT * FROM cis_obd WHERE Obd = '201909';"),
            (Rows{{"201909", "'", "'", "'", "0", "0"}}));
  // The dictionary properties are one block in all three dictionaries; the administrator
  // password is no stored property (the login checks it against its hash).
  const std::string properties =
      "SELECT name, value FROM _dd_properties WHERE name <> '_catalog_version' ORDER BY name;";
  const Rows yearProperties = query(*year, properties);
  // The fixed size keeps the two comparisons after it from passing on empty results.
  EXPECT_EQ(yearProperties.size(), 23u);
  EXPECT_EQ(query(*organization, properties), yearProperties);
  // The temporary connection lives until the end of the full statement, so it is still open while
  // the query runs.
  EXPECT_EQ(query(*login(tree.common()), properties), yearProperties);
  for (const auto& row : yearProperties) {
    // The name is lowered first so that no spelling of it slips through, and the value is checked
    // as well in case the password were stored under another name.
    EXPECT_NE(engine::toLowerAscii(row[0]), "admin_password");
    EXPECT_NE(row[1], kAdminPassword);
  }
  // The year reaches both neighbours through its links.
  EXPECT_EQ(scalar(*year, "SELECT COUNT(*) FROM LinkIco.cis_obd;"), "5");
  EXPECT_EQ(scalar(*year, "SELECT COUNT(*) FROM LinkCom.bvcom_rec WHERE rCis = '01.002';"), "1");
}

TEST(YearDictionary, ScriptCopyHoldsTheCombinedScriptAndNoPassword) {
  TreeCopy tree(TreeCopy::With::Organization);
  auto common = login(tree.common());
  auto organization = login(tree.organization());
  const std::filesystem::path copy = tree.workDir() / "1.txt";
  {
    // The inner block closes the stream, so the old text is on disk before the creation starts.
    // The equality below then shows that the copy is overwritten and not appended to.
    std::ofstream earlier(copy);
    earlier << "an earlier year's script";
  }
  ASSERT_TRUE(createYearDictionary(*common, *organization, tree.dataDir(), kIco, kYear,
                                   tree.workDir()));
  const std::string written = readFile(copy);
  EXPECT_EQ(written, combinedYearScript());
  for (const char* secret : {kAdminPassword, kPublicPassword, "9062", "tamrok"})
    EXPECT_EQ(written.find(secret), std::string::npos) << secret;
  // The parameter's marker must still be in the copy, which shows that the script receives the
  // password as a parameter and not as text put into the statement.
  EXPECT_NE(written.find(":AdminPassword"), std::string::npos);
}

// nObd is the created year with the month of the earliest period, whichever year that is.
TEST(YearDictionary, PeriodIsTheYearWithTheMonthOfTheEarliestPeriod) {
  TreeCopy tree(TreeCopy::With::Organization);
  auto common = login(tree.common());
  auto organization = login(tree.organization());
  // One year lies before the existing periods and one after them. The first run makes 201709 the
  // earliest period, but its month is still 09, so the second run gives 202109.
  for (const char* year : {"2017", "2021"}) {
    ASSERT_TRUE(createYearDictionary(*common, *organization, tree.dataDir(), kIco, year,
                                     tree.workDir()))
        << year;
  }
  EXPECT_EQ(column(query(*organization, "SELECT Obd FROM cis_obd ORDER BY Obd;")),
            (std::vector<std::string>{"201709", "201809", "201810", "201811", "201812", "202109"}));
  auto y2017 = login(yearDictionaryFile(tree.dataDir(), kIco, "2017"));
  EXPECT_EQ(scalar(*y2017, "SELECT Rok FROM cis_rok;"), "2017");
  // A period the organization already has keeps its row.
  organization->Execute("UPDATE cis_obd SET Zod = 'kept' WHERE Obd = '201809';");
  ASSERT_TRUE(createYearDictionary(*common, *organization, tree.dataDir(), kIco, "2018",
                                   tree.workDir()));
  // Ku1 is empty here, while rows added by the script carry an apostrophe, so this too shows that
  // the script did not write the row.
  EXPECT_EQ(query(*organization, "SELECT Zod, Ku1 FROM cis_obd WHERE Obd = '201809';"),
            (Rows{{"kept", ""}}));
  // Four original periods plus 201709 and 202109; the run for 2018 added none.
  EXPECT_EQ(scalar(*organization, "SELECT COUNT(*) FROM cis_obd;"), "6");
}

TEST(YearDictionary, NoMonthInTheEarliestPeriodCreatesNothing) {
  TreeCopy tree(TreeCopy::With::Organization);
  auto common = login(tree.common());
  auto organization = login(tree.organization());
  struct Case {
    const char* name;
    const char* change;
  };
  // The cases share one tree and build on each other: after the first has deleted every period,
  // the row of the second is the only one.
  for (const Case& c : {Case{"no period", "DELETE FROM cis_obd;"},
                        Case{"one-digit month", "INSERT INTO cis_obd ( Obd ) VALUES ( '2017 9' );"}}) {
    organization->Execute(c.change);
    // A missing month is reported by the return value, not by an exception, and the checks after
    // it show that not even the year's directory was made.
    EXPECT_FALSE(createYearDictionary(*common, *organization, tree.dataDir(), kIco, kYear,
                                      tree.workDir()))
        << c.name;
    EXPECT_FALSE(std::filesystem::exists(tree.year().parent_path())) << c.name;
    EXPECT_FALSE(std::filesystem::exists(tree.workDir() / "1.txt")) << c.name;
  }
}

// A copy of the script that cannot be written stops the creation before the dictionary exists,
// so the next run is not stopped by a dictionary file without tables.
TEST(YearDictionary, UnwritableScriptCopyCreatesNothing) {
  TreeCopy tree(TreeCopy::With::Organization);
  auto common = login(tree.common());
  auto organization = login(tree.organization());
  const std::filesystem::path missing = tree.workDir() / "no such directory";
  std::string message;
  EXPECT_EQ(engine::testing::errorCode(
                [&] {
                  createYearDictionary(*common, *organization, tree.dataDir(), kIco, kYear,
                                       missing);
                },
                &message),
            engine::code::FileCannotBeOpened);
  EXPECT_NE(message.find((missing / "1.txt").string()), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(tree.year().parent_path()));
  EXPECT_EQ(scalar(*organization, "SELECT COUNT(*) FROM cis_obd;"), "4");
}

// A failing statement anywhere in the combined script leaves the new dictionary without
// tables and the organization's periods as they were.
TEST(YearDictionary, AFailureRollsBackBothScripts) {
  // The default rows already contain '01', so this insert violates the key. It runs last, after
  // all the other work of both scripts, so the rollback has everything to undo.
  const std::string failing = "INSERT INTO cis_poh ( PohCis, PohNaz ) VALUES ( '01', 'again' );\n";
  struct Case {
    const char* name;
    std::string createText;
    std::string defaultsText;
    int code;  // the failing statement's own error, raised again by the wrapper
  };
  for (const Case& c : {
           Case{"default rows", std::string(text("qRokCreate")),
                std::string(text("qRokDefault")) + failing, engine::code::KeyViolation},
           Case{"creation", std::string(text("qRokCreate")) + "CREATE TABLE cis_rok ( Rok Char(4) ) IN DATABASE;\n",
                std::string(text("qRokDefault")), engine::code::ObjectExists},
       }) {
    TreeCopy tree(TreeCopy::With::Organization);
    {
      auto common = login(tree.common());
      // Only the empty dictionary file is made here, because createYearDictionary takes no script
      // text and could not run the altered scripts.
      createDictionaryFile(*common, tree.year());
    }
    auto organization = login(tree.organization());
    const Rows periodsBefore = query(*organization, "SELECT * FROM cis_obd ORDER BY Obd;");
    {
      auto year = login(tree.year());
      // The code must be that of the failing statement. Without the RAISE after the rollback, the
      // script would end as if it had succeeded.
      EXPECT_EQ(engine::testing::errorCode([&] {
                  runYearScript(*year, combinedYearScript(c.createText, c.defaultsText),
                                "201909", kYear);
                }),
                c.code)
          << c.name;
    }
    // The failing session is closed by now, so this new login sees what was really left behind.
    auto year = login(tree.year());
    EXPECT_EQ(scalar(*year, "SELECT COUNT(*) FROM _dd_tables;"), "0") << c.name;
    EXPECT_EQ(scalar(*year, "SELECT COUNT(*) FROM _dd_routines;"), "0") << c.name;
    EXPECT_EQ(scalar(*year, "SELECT COUNT(*) FROM _dd_users WHERE name = 'public';"), "0")
        << c.name;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(tree.year().parent_path()))
      if (e.path().extension() == ".adt" || e.path().extension() == ".adi")
        files.push_back(e.path().filename().string());
    // Tables are files beside the dictionary, so the rollback must remove these too, not just the
    // catalog entries. Comparing with an empty list makes a failure print the names of the
    // leftovers.
    EXPECT_EQ(files, std::vector<std::string>{}) << c.name;
    EXPECT_EQ(query(*organization, "SELECT * FROM cis_obd ORDER BY Obd;"), periodsBefore)
        << c.name;
  }
}

}  // namespace
}  // namespace scripts::testing
