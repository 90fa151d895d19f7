// The user "public" of each dictionary, logged in with the configured password: what its
// rights let it read and change, and what they refuse.
#include <gtest/gtest.h>

#include "scripts/tests/dictionaries/dictionary_tree.h"

namespace scripts::testing {
namespace {

enum class Dict { Common, Organization, Year };

struct Case {
  Dict dictionary;
  const char* statement;
  int refusedWith;  // 0: allowed
};

constexpr int kNoRight = 7501;

const Case kCases[] = {
    // The common dictionary grants nothing: its readers are the links, as the administrator.
    {Dict::Common, "SELECT * FROM bvcom_rec;", kNoRight},
    {Dict::Common, "SELECT UpdateRec FROM bvcom_upd;", kNoRight},
    {Dict::Common, "UPDATE bvcom_upd SET UpdateRec = 'x';", kNoRight},
    // The organization: everything but the module's passwords is readable; only the options
    // texts may change.
    {Dict::Organization, "SELECT Sna, Ini FROM cis_ico;", 0},
    {Dict::Organization, "UPDATE cis_ico SET Ini = 'x';", 0},
    {Dict::Organization, "UPDATE cis_ico SET Sna = 'x';", kNoRight},
    {Dict::Organization, "SELECT Aut, Usn, Evi, Ini, Acc FROM com_use;", 0},
    {Dict::Organization, "UPDATE com_use SET Ini = 'x';", 0},
    {Dict::Organization, "SELECT Pas FROM com_use;", kNoRight},
    {Dict::Organization, "SELECT * FROM com_use;", kNoRight},
    {Dict::Organization, "UPDATE com_use SET Usn = 'x';", kNoRight},
    {Dict::Organization, "SELECT * FROM cis_vyz;", 0},
    {Dict::Organization, "UPDATE cis_vyz SET e01 = 1;", kNoRight},
    {Dict::Organization, "SELECT * FROM cis_obd;", 0},
    {Dict::Organization, "INSERT INTO cis_obd ( Obd ) VALUES ( '209901' );", kNoRight},
    {Dict::Organization, "DELETE FROM cis_obd;", kNoRight},
    // The year: every table readable, only the year's settings text changeable; no view,
    // function or procedure.
    {Dict::Year, "SELECT * FROM cis_rok;", 0},
    {Dict::Year, "UPDATE cis_rok SET Ini = 'x';", 0},
    {Dict::Year, "UPDATE cis_rok SET Rok = '2000';", kNoRight},
    {Dict::Year, "SELECT * FROM kar_evs;", 0},
    {Dict::Year, "UPDATE kar_evs SET z00 = 1;", kNoRight},
    {Dict::Year, "SELECT * FROM vyd_poh;", 0},
    {Dict::Year, "INSERT INTO cis_poh ( PohCis, PohNaz ) VALUES ( '02', 'x' );", kNoRight},
    {Dict::Year, "DELETE FROM cis_kat;", kNoRight},
    {Dict::Year, "SELECT * FROM wPoh_KPV;", kNoRight},
    {Dict::Year, "SELECT fRok() FROM cis_rok;", kNoRight},
    {Dict::Year, "EXECUTE PROCEDURE sp_KarEvs_Change( 'P', 'I', '00001', 1, 1, '201909' );",
     kNoRight},
};

TEST(PublicUser, RightsInEachDictionary) {
  TreeCopy tree(TreeCopy::With::Year);
  auto file = [&](Dict d) {
    return d == Dict::Common ? tree.common()
           : d == Dict::Organization ? tree.organization()
                                     : tree.year();
  };
  for (Dict d : {Dict::Common, Dict::Organization, Dict::Year}) {
    auto user = login(file(d), "public", kPublicPassword);
    for (const Case& c : kCases) {
      if (c.dictionary != d) continue;
      int code = engine::testing::errorCode([&] { query(*user, c.statement); });
      EXPECT_EQ(code, c.refusedWith) << file(d).filename() << ": " << c.statement;
    }
  }
  // The refused changes changed nothing.
  auto year = login(tree.year());
  EXPECT_EQ(query(*year, "SELECT Rok, Ini FROM cis_rok;"), (Rows{{"2019", "x"}}));
  EXPECT_EQ(scalar(*year, "SELECT COUNT(*) FROM cis_kat;"), "22");
  auto organization = login(tree.organization());
  EXPECT_EQ(query(*organization, "SELECT Usn, Ini FROM com_use;"), (Rows{{"Admin", "x"}}));
  EXPECT_EQ(scalar(*organization, "SELECT COUNT(*) FROM cis_obd;"), "5");
}

// "public" logs in with the configured password; the shipped default does not open it.
TEST(PublicUser, LogsInWithTheConfiguredPasswordOnly) {
  TreeCopy tree(TreeCopy::With::Year);
  for (const auto& f : {tree.common(), tree.organization(), tree.year()}) {
    EXPECT_EQ(engine::testing::errorCode([&] { login(f, "public", kPublicPassword); }), 0) << f;
    EXPECT_EQ(engine::testing::errorCode([&] { login(f, "public", "tamrok"); }),
              engine::code::LoginFailed)
        << f;
    EXPECT_EQ(engine::testing::errorCode([&] { login(f, "AdsSys", "9062"); }),
              engine::code::LoginFailed)
        << f;
  }
}

}  // namespace
}  // namespace scripts::testing
