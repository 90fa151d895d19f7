// The default rows of a new year and their guards: each block fills only what is empty.
#include <gtest/gtest.h>

#include "engine/components/ads_query.h"
#include "scripts/scripts.h"
#include "scripts/tests/dictionaries/dictionary_tree.h"

namespace scripts::testing {
namespace {

// The six places the default rows go to, each as its rows.
std::vector<Rows> snapshot(TAdsConnection& year) {
  std::vector<Rows> all;
  for (const char* sql : {"SELECT * FROM LinkIco.cis_obd ORDER BY Obd;", "SELECT * FROM cis_rok;",
                          "SELECT * FROM cis_kat ORDER BY KatCis;",
                          "SELECT * FROM cis_kav ORDER BY KatCis, CpvCis;",
                          "SELECT * FROM cis_poh ORDER BY PohCis;",
                          "SELECT * FROM cis_odo ORDER BY OdoCis;"})
    all.push_back(query(year, sql));
  return all;
}

void runDefaultRows(TAdsConnection& year, const std::string& period, const std::string& yearText) {
  TAdsQuery q(&year);
  q.SQL.SetText(std::string(text("qRokDefault")));
  q.ParamByName("nObd").SetAsString(period);
  q.ParamByName("nRok").SetAsString(yearText);
  q.ParamByName("Roz").SetAsString("0");
  q.ExecSQL();
}

TEST(DefaultRows, ASecondRunAddsNothing) {
  TreeCopy tree(TreeCopy::With::Year);
  auto year = login(tree.year());
  const std::vector<Rows> before = snapshot(*year);
  ASSERT_EQ(before[2].size(), 22u);
  runDefaultRows(*year, "201909", kYear);
  EXPECT_EQ(snapshot(*year), before);
}

// What each guard fills after some places were emptied or changed.
TEST(DefaultRows, EachGuardFillsOnlyItsEmptyPlace) {
  struct Case {
    const char* name;
    std::vector<const char*> changes;
    const char* period;
    // Rows after the run: cis_obd, cis_rok, cis_kat, cis_kav, cis_poh, cis_odo.
    std::vector<std::size_t> counts;
  };
  for (const Case& c : {
           Case{"categories without codes", {"DELETE FROM cis_kav;"}, "201909", {5, 1, 22, 0, 2, 1}},
           Case{"codes without categories", {"DELETE FROM cis_kat;"}, "201909", {5, 1, 0, 26, 2, 1}},
           Case{"both lists empty",
                {"DELETE FROM cis_kat;", "DELETE FROM cis_kav;"}, "201909", {5, 1, 22, 26, 2, 1}},
           Case{"movement types and recipients", {"DELETE FROM cis_poh;", "DELETE FROM cis_odo;"},
                "201909", {5, 1, 22, 26, 2, 1}},
           Case{"one movement type left", {"DELETE FROM cis_poh WHERE PohCis = '51';"}, "201909",
                {5, 1, 22, 26, 1, 1}},
           Case{"a missing period", {}, "201910", {6, 1, 22, 26, 2, 1}},
           Case{"no year record", {"DELETE FROM cis_rok;"}, "201909", {5, 1, 22, 26, 2, 1}},
       }) {
    TreeCopy tree(TreeCopy::With::Year);
    auto year = login(tree.year());
    for (const char* change : c.changes) year->Execute(change);
    runDefaultRows(*year, c.period, kYear);
    std::vector<std::size_t> counts;
    for (const Rows& rows : snapshot(*year)) counts.push_back(rows.size());
    EXPECT_EQ(counts, c.counts) << c.name;
  }
}

// A period the organization already has keeps its texts; a refilled year record and the
// refilled lists hold the default values.
TEST(DefaultRows, ExistingRowsStayAndRefilledRowsHoldTheDefaults) {
  TreeCopy tree(TreeCopy::With::Year);
  auto year = login(tree.year());
  year->Execute("UPDATE LinkIco.cis_obd SET Zod = 'own text', PocZia = 7 WHERE Obd = '201909';");
  year->Execute("DELETE FROM cis_rok;");
  year->Execute("DELETE FROM cis_odo;");
  runDefaultRows(*year, "201909", "2019");
  EXPECT_EQ(query(*year, "SELECT Zod, Ku1, PocZia FROM LinkIco.cis_obd WHERE Obd = '201909';"),
            (Rows{{"own text", "'", "7"}}));
  EXPECT_EQ(query(*year, "SELECT * FROM cis_rok;"), (Rows{{"2019", "0", "", "[OPTIONS]"}}));
  EXPECT_EQ(query(*year, "SELECT * FROM cis_odo;"), (Rows{{"01", "Kuchyňa"}}));
  EXPECT_EQ(query(*year, "SELECT KatNaz, KatPop FROM cis_kat WHERE KatCis = '20';"),
            (Rows{{"Rôzne potravinárske výrobky",
                   "cukor, med, kakao, cestoviny, čaj, koreniny a pochutiny, ocot, ..."}}));
}

}  // namespace
}  // namespace scripts::testing
