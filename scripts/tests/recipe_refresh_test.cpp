// The recipes of a year dictionary: the two integrity rules that bind nutritional values and
// items to their recipe, and the refresh qRokUpdate that replaces the year's recipes by the
// common catalogue's edition "I" (four sample recipes: 15 energy rows, 6 item lines).
#include <gtest/gtest.h>

#include <string>

#include "scripts/scripts.h"
#include "scripts/tests/year_fixture.h"

namespace scripts::testing {
namespace {

// Rows of the two child tables with every column that must not be empty.
std::string energyRow(const std::string& rCis, const std::string& rDas) {
  return "INSERT INTO cis_ree VALUES ( " + rCis + ", " + rDas +
         ", 'A', 289, 69, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 );";
}
std::string itemRow(const std::string& rCis, const std::string& rDas) {
  return "INSERT INTO cis_ret VALUES ( " + rCis + ", " + rDas +
         ", 1, '', 0, 'voda', 19, 19, 19, 23, 19, 19, 19, 23, 1 );";
}

class RecipesTest : public YearDictionaryTest {
 protected:
  void addRecipe(const std::string& rCis, const std::string& rDas) {
    run("INSERT INTO cis_rec VALUES ( :c, :d, 'Recept', '200', '200', '200', '250', 'g', 0, '' );" +
            energyRow(":c", ":d") + itemRow(":c", ":d"),
        {{"c", rCis}, {"d", rDas}});
  }
  void serve(const std::string& rCis, const std::string& rDas, int order) {
    run("INSERT INTO jed_evi ( jDat, jRoz, jStr, jOrd, jWee, rCis, rDas ) "
        "VALUES ( '20190110', 'A', '1', :o, 2, :c, :d );",
        {{"c", rCis}, {"d", rDas}, {"o", std::int64_t{order}}});
  }
  void refresh(const std::string& stamp) {
    run(std::string(scripts::text("qRokUpdate")), {{"UpdateRec", stamp}});
  }
  // "rCis/rDas" of every row of a recipe table, in key order.
  std::string recipes(const std::string& table, const std::string& extra = "") {
    std::string out;
    for (const auto& r : query("SELECT rCis, rDas" + extra + " FROM " + table +
                               " ORDER BY rCis, rDas" + extra + ";")) {
      out += (out.empty() ? "" : " ") + r[0] + "/" + r[1];
      for (std::size_t i = 2; i < r.size(); ++i) out += "/" + r[i];
    }
    return out;
  }
};

TEST_F(RecipesTest, ValuesAndItemsNeedTheirRecipe) {
  struct Orphan {
    std::string insert;
    const char* message;
  } orphans[] = {
      {energyRow("'01.002'", "'I'"),
       "Neexistuje záznam v nadriadenom súbore cis_rec (RI cis_ree<=cis_rec) !"},
      {itemRow("'01.002'", "'I'"),
       "Neexistuje záznam v nadriadenom súbore cis_rec (RI cis_ret<=cis_rec) !"},
  };
  for (const Orphan& o : orphans) {
    EXPECT_EQ(errorMessage([&] { run(o.insert); }), o.message);
  }
  // The same recipe number of another edition is no parent either, and a child cannot be moved
  // away from its recipe.
  addRecipe("01.002", "H");
  EXPECT_NE(errorMessage([&] { run(orphans[0].insert); }).find(orphans[0].message),
            std::string::npos);
  EXPECT_NE(errorMessage([&] { run("UPDATE cis_ret SET rDas = 'G';"); })
                .find("Neexistuje záznam v nadriadenom súbore cis_rec (RI cis_ret<=cis_rec) !"),
            std::string::npos);
  EXPECT_EQ(recipes("cis_ree") + " | " + recipes("cis_ret"), "01.002/H | 01.002/H");
}

TEST_F(RecipesTest, ChangingOrDeletingARecipeCarriesItsChildren) {
  addRecipe("01.002", "H");
  addRecipe("05.100", "H");
  run("UPDATE cis_rec SET rCis = '01.003', rDas = 'G' WHERE rCis = '01.002';");
  EXPECT_EQ(recipes("cis_ree"), "01.003/G 05.100/H");
  EXPECT_EQ(recipes("cis_ret"), "01.003/G 05.100/H");

  run("DELETE FROM cis_rec WHERE rCis = '05.100';");
  EXPECT_EQ(recipes("cis_rec") + " | " + recipes("cis_ree") + " | " + recipes("cis_ret"),
            "01.003/G | 01.003/G | 01.003/G");
}

// A cascade that cannot be carried out (here a trigger of the child table refuses every change)
// fails the parent's change with the rule's own message and leaves parent and children as they
// were.
TEST_F(RecipesTest, AFailedCascadeReportsTheRulesMessageAndChangesNothing) {
  addRecipe("01.002", "H");
  run("CREATE TRIGGER tStop ON cis_ree AFTER UPDATE BEGIN RAISE stop(1, 'zastavene'); END;");
  const std::string message = errorMessage(
      [&] { run("UPDATE cis_rec SET rCis = '01.003' WHERE rCis = '01.002';"); });
  EXPECT_EQ(message.substr(0, message.find('\n')), "Kaskádna chyba (RI cis_ree<=cis_rec) !")
      << message;
  EXPECT_EQ(recipes("cis_rec") + " | " + recipes("cis_ree") + " | " + recipes("cis_ret"),
            "01.002/H | 01.002/H | 01.002/H");
}

TEST_F(RecipesTest, RefreshReplacesTheRecipesByTheCatalogue) {
  addRecipe("01.002", "H");  // served: stays beside the new edition
  serve("01.002", "H", 1);
  addRecipe("05.100", "H");  // not served: goes with its values, items and allergens
  run("INSERT INTO cis_ale VALUES ( '01.002', 'H', '1,7' );"
      "INSERT INTO cis_ale VALUES ( '05.100', 'H', '7' );"
      "INSERT INTO cis_ale VALUES ( '99.999', 'H', '3' );"  // no longer in the catalogue
      "INSERT INTO cis_ale VALUES ( '16.054', 'G', '3' );");  // not the newest older edition
  refresh("2019-03-01");

  const std::string catalogue = "01.002/I 01.025/I 16.054/I 23.001/I";
  EXPECT_EQ(recipes("cis_rec"), "01.002/H " + catalogue);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM cis_ree;"), "16");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM cis_ret;"), "7");
  EXPECT_EQ(scalar("SELECT rNaz FROM cis_rec WHERE rCis = '01.025' AND rDas = 'I';"),
            "Stolová voda");
  EXPECT_EQ(recipes("cis_ale", ", Ale"), "01.002/H/1,7 01.002/I/1,7");
  EXPECT_EQ(scalar("SELECT UpdateRec FROM cis_rok;"), "2019-03-01");
}

// A year that already holds the catalogue's edition gets it anew, once: its own rows of that
// edition go first, served or not, and its allergens of that edition stay.
TEST_F(RecipesTest, ASecondRefreshReplacesTheSameEdition) {
  refresh("R1");
  serve("01.025", "I", 1);
  run("UPDATE cis_rec SET rNaz = 'Voda' WHERE rCis = '01.025';"
      "INSERT INTO cis_ale VALUES ( '01.025', 'I', '1' );");
  refresh("R2");
  EXPECT_EQ(recipes("cis_rec"), "01.002/I 01.025/I 16.054/I 23.001/I");
  EXPECT_EQ(scalar("SELECT rNaz FROM cis_rec WHERE rCis = '01.025';"), "Stolová voda");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM cis_ree;"), "15");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM cis_ret;"), "6");
  EXPECT_EQ(recipes("cis_ale", ", Ale"), "01.025/I/1");
  EXPECT_EQ(scalar("SELECT UpdateRec FROM cis_rok;"), "R2");
}

TEST_F(RecipesTest, RefreshAfterAnImportWithoutRecipes) {
  // The import brings allergens and the menu, but no recipes: nothing to hand on.
  serve("01.002", "H", 1);
  run("INSERT INTO cis_ale VALUES ( '01.002', 'H', '1' );"
      "INSERT INTO cis_ale VALUES ( '05.100', 'H', '7' );");
  refresh("R1");
  EXPECT_EQ(recipes("cis_rec"), "01.002/I 01.025/I 16.054/I 23.001/I");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM cis_ree;"), "15");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM cis_ret;"), "6");
  EXPECT_EQ(recipes("cis_ale", ", Ale"), "01.002/H/1");
}

TEST_F(RecipesTest, AFailingRefreshChangesNothing) {
  addRecipe("01.002", "H");
  serve("01.002", "H", 1);
  addRecipe("05.100", "H");
  // The copy of the allergens to edition "I" collides with a row the year already has.
  run("INSERT INTO cis_ale VALUES ( '01.002', 'H', '1,7' );"
      "INSERT INTO cis_ale VALUES ( '01.002', 'I', '9' );");
  EXPECT_NE(errorMessage([&] { refresh("R2"); }), "");
  EXPECT_EQ(recipes("cis_rec") + " | " + recipes("cis_ree") + " | " + recipes("cis_ret"),
            "01.002/H 05.100/H | 01.002/H 05.100/H | 01.002/H 05.100/H");
  EXPECT_EQ(recipes("cis_ale", ", Ale"), "01.002/H/1,7 01.002/I/9");
  EXPECT_EQ(scalar("SELECT UpdateRec FROM cis_rok;"), "");
  // The connection is usable again, with no transaction left open.
  EXPECT_NO_THROW(run("BEGIN TRANSACTION; COMMIT WORK;"));
}

}  // namespace
}  // namespace scripts::testing
