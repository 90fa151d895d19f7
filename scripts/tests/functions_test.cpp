// The 31 functions of a year dictionary as its script creates them, called through SQL on the
// dictionary: the date, text and rounding functions on their documented examples and on null,
// empty and boundary inputs; the functions that read the organization through LinkIco and the
// dictionary's own path; the norm, cost, stock and report functions on a small year of data.
#include <gtest/gtest.h>

#include <string>

#include "scripts/tests/year_fixture.h"

namespace scripts::testing {
namespace {

struct Case {
  const char* call;
  const char* expected;  // as valueText gives it: NULL, a number without trailing zeros, text
};

class FunctionsTest : public YearDictionaryTest {
 protected:
  std::string call(const std::string& expression) {
    return scalar("SELECT " + expression + " AS r;");
  }
  void expectAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(call(c.call), c.expected) << c.call;
  }
};

TEST_F(FunctionsTest, DatesAndPeriods) {
  expectAll({
      // Weeks are not wrapped into the neighbouring year.
      {"fDatumWeek( '20210101' )", "0"},
      {"fDatumWeek( '20210103' )", "0"},
      {"fDatumWeek( '20210104' )", "1"},
      {"fDatumWeek( '20191231' )", "53"},
      {"fDatumWeek( '20190101' )", "1"},
      {"fDatumWeek( '2019' )", "0"},
      {"fDatumWeek( NULL )", "0"},
      {"fDatumWeek( '20190230' )", "0"},
      {"fMonthAdd( '201201', -2 )", "201111"},
      {"fMonthAdd( '201912', 1 )", "202001"},
      {"fMonthAdd( '201901', -1 )", "201812"},
      {"fMonthAdd( '201905', 0 )", "201905"},
      {"fMonthAdd( '201905', 24 )", "202105"},
      {"fMonthAdd( '201913', 1 )", "000000"},
      {"fMonthAdd( '000001', 1 )", "000000"},
      {"fMonthAdd( '2019', 1 )", "000000"},
      {"fMonthAdd( NULL, 1 )", "000000"},
      {"fDatumLast( '202002' )", "2020-02-29"},
      {"fDatumLast( '210002' )", "2100-02-28"},
      {"fDatumLast( '201904' )", "2019-04-30"},
      {"fDatumLast( '201912' )", "2019-12-31"},
      {"fDatumLast( '201913' )", "NULL"},
      {"fDatumLast( '2019' )", "NULL"},
      {"fDatumLast( NULL )", "NULL"},
      {"fDatumDay( '20210104' )", "Pondelok"},
      {"fDatumDay( '20190105' )", "Sobota"},
      {"fDatumDay( '20190106' )", "Nedeľa"},
      {"fDatumDay( '20190230' )", ""},
      {"fDatumDay( '2021' )", ""},
      {"fDatumDay( NULL )", ""},
      {"fDayAdd( '20190228', 1 )", "20190301"},
      {"fDayAdd( '20200228', 1 )", "20200229"},
      {"fDayAdd( '20190101', -1 )", "20181231"},
      {"fDatumDif( '20190101', '20191231' )", "364"},
      {"fDatumDif( '20191231', '20190101' )", "-364"},
      {"fDatumDif( '20200301', '20200301' )", "0"},
  });
}

TEST_F(FunctionsTest, DateTextConversions) {
  expectAll({
      {"fDatumStrStr( '2019', 8 )", "20190101"},
      {"fDatumStrStr( '201903', 8 )", "20190301"},
      {"fDatumStrStr( '03.2019', 8 )", "20190301"},
      {"fDatumStrStr( '2019.03', 10 )", "01.03.2019"},
      {"fDatumStrStr( '20190315', 7 )", "03.2019"},
      {"fDatumStrStr( '15.03.2019', 77 )", "2019.03"},
      {"fDatumStrStr( '20190315', 6 )", "201903"},
      {"fDatumStrStr( '20190315', 4 )", "2019"},
      {"fDatumStrStr( '20190315', 5 )", ""},
      {"fDatumStrStr( '20190431', 8 )", ""},
      {"fDatumStrStr( '31.04.2019', 8 )", ""},
      {"fDatumStrStr( '201913', 8 )", ""},
      {"fDatumStrStr( '00000000', 8 )", ""},
      {"fDatumStrStr( '0000', 8 )", ""},
      {"fDatumStrStr( '', 8 )", ""},
      {"fDatumStrStr( NULL, 8 )", ""},
  });
}

TEST_F(FunctionsTest, NumbersTextsAndRounding) {
  expectAll({
      {"fRound( 1.2301, 'H', 2 )", "1.24"},
      {"fRound( -1.2301, 'H', 2 )", "-1.23"},
      {"fRound( 1.239, 'D', 2 )", "1.23"},
      {"fRound( -1.231, 'D', 2 )", "-1.24"},
      {"fRound( 1.23, 'H', 2 )", "1.23"},
      {"fRound( 2.5, 'H', 0 )", "3"},
      {"fRound( 2.5, 'D', -1 )", "2"},
      {"fRound( 1.2345, 'X', 3 )", "1.235"},
      {"fRound( NULL, 'H', 2 )", "NULL"},
      // The scaled value may exceed the width of the value itself.
      {"fRound( 12345.6789012, 'H', 6 )", "12345.678902"},
      {"fRound( -12345.6789012, 'D', 6 )", "-12345.678902"},
      {"fRound( 20000, 'H', 9 )", "20000"},
      {"fRound( 0.1234567891, 'H', 9 )", "0.12345679"},
      {"fNumChar( 1.2345, 5, 2 )", "    1.23"},
      {"fNumChar( -0.5, 3, 1 )", " -0.5"},
      {"fNumChar( 12, 4, 0 )", "  12"},
      {"fNumChar( 0, 1, 2 )", "0.00"},
      {"fNumChar( 123456, 3, 0 )", "123456"},
      {"fNumChar( NULL, 5, 2 )", ""},
      {"fLeftStrNul( 5, '42' )", "00042"},
      {"fLeftStrNul( 5, ' 42 ' )", "00042"},
      {"fLeftStrNul( 2, '42' )", "42"},
      {"fLeftStrNul( 2, '12345' )", "12345"},  // a longer text is neither cut nor padded
      {"fStrava( '1' )", "Raňajky"},
      {"fStrava( '6' )", "Večera2"},
      {"fStrava( 'X' )", "Celý deň"},
      {"fStrava( '9' )", ""},
      {"fStrava( NULL )", ""},
      {"fAleNaz( '7,1,7' )", "Obilniny,Mlieko"},
      {"fAleNaz( '14' )", "Mäkkýše"},
      {"fAleNaz( '1, 7,15,0' )", "Obilniny"},
      {"fAleNaz( '13,10' )", "Horčica,Vlčí bôb"},
      {"fAleNaz( '' )", ""},
      {"fAleNaz( NULL )", ""},
  });
}

// The three functions that stand on the dictionary's neighbours and its own path.
TEST_F(FunctionsTest, OrganizationPeriodsAndTheYearOfThePath) {
  // The organization's periods from its export, and September of the year the creation added.
  EXPECT_EQ(call("fObdFirst( )"), "201809");
  EXPECT_EQ(call("fObdLast( )"), "201909");
  EXPECT_EQ(call("fRok( )"), "2019");

  run("DELETE FROM LinkIco.cis_obd;");
  EXPECT_EQ(call("fObdFirst( )"), "");
  EXPECT_EQ(call("fObdLast( )"), "");
}

TEST_F(FunctionsTest, YearOfAPathWithoutRokIs2000) {
  std::filesystem::path other = tree().root / kIco / "ARCHIV" / "bvicorok.add";
  std::filesystem::copy(tree().year().parent_path(), other.parent_path(),
                        std::filesystem::copy_options::recursive);
  auto archive = administrator(other);
  EXPECT_EQ(testing::scalar(*archive, "SELECT fRok( ) AS r;"), "2000");
}

// A conversion error of the functions that do not catch reaches the caller, and so does a
// rounding to more decimals than the integer scale of fRound can hold.
TEST_F(FunctionsTest, ImpossibleInputsFailTheCallersStatement) {
  for (const char* expression : {"fDayAdd( '20190230', 1 )", "fDatumDif( '20190101', '20191332' )",
                                 "fMonthAdd( '20AB01', 1 )", "fRound( 1.5, 'H', 10 )"}) {
    EXPECT_NE(errorMessage([&] { call(expression); }), "") << expression;
  }
}

// A small year: norm sheets of 10 and 11 January, their norms for January, a menu entry with a
// recipe item, stock cards with movements and a norm sheet's consumption lines.
class YearFiguresTest : public FunctionsTest {
 protected:
  void SetUp() override {
    FunctionsTest::SetUp();
    run(R"(
UPDATE cis_rok SET Roz = 12.5;
INSERT INTO nor_evi VALUES ( '20190110', 'A', 'A', '1', 40, 0, 10, 0, 0, 0 );
INSERT INTO nor_evi VALUES ( '20190110', 'A', 'B', '1', 20, 0, -5, 0, 0, 0 );
INSERT INTO nor_evi VALUES ( '20190110', 'A', 'C', '1', 10, 0, 0, 0, 0, 0 );
INSERT INTO nor_evi VALUES ( '20190110', 'A', 'D', '1', 10, 0, 0, 0, 0, 0 );
INSERT INTO nor_evi VALUES ( '20190111', 'B', 'A', '1', 10, 0, 0, 0, 0, 0 );
INSERT INTO nor_evi VALUES ( '20190201', 'A', 'A', '1', 99, 0, 0, 0, 0, 0 );
INSERT INTO cis_nor VALUES ( '201901', 'A', '1', 'N', 0.5, 0.2, 1.2, 0, 0, 0 );
INSERT INTO cis_nor VALUES ( '201901', 'B', '1', 'N', 0.6, 0, 1.5, 0, 0, 0 );
INSERT INTO cis_nor VALUES ( '201901', 'C', '1', 'N', -1, 0, 0, 0, 0, 0 );
INSERT INTO cis_rec VALUES ( '99.001', 'I', 'Čaj', '200', '200', '200', '250', 'g', 0, '' );
INSERT INTO cis_ret VALUES ( '99.001', 'I', 1, '', 0, 'čaj', 12, 19, 19, 23, 12, 19, 19, 23, 0 );
INSERT INTO jed_evi VALUES ( '20190110', 'A', '1', 1, 2, '99.001', 'I', 'P', 'C', '', '' );
INSERT INTO kar_evi VALUES ( '00001', 'Mlieko', 'l', '16' );
INSERT INTO kar_evi VALUES ( '00002', 'Cukor', 'kg', '20' );
INSERT INTO kar_poh VALUES ( '20181231', '00001', 1.5, 1, 8 );
INSERT INTO pri_poh VALUES ( '0001', '20190402', 1, '00001', 1.5, 12 );
INSERT INTO pri_poh VALUES ( '0002', '20190501', 1, '00001', 2, 3 );
INSERT INTO vyd_poh VALUES ( '0001', '20190110', 'A', 1, '00001', 1.5, 2, 1 );
INSERT INTO vyd_poh VALUES ( '0001', '20190110', 'A', 2, '00002', 2, 1, 0 );
INSERT INTO vyd_poh VALUES ( '0002', '20190111', 'B', 1, '00001', 1.5, 4, 1 );
INSERT INTO nor_poh VALUES ( '20190110', 'A', '1', '99.001', 'I', 1, 1, 1, '00001', 0, 0, 0, 0, 6 );
INSERT INTO nor_poh VALUES ( '20190110', 'A', '1', '99.001', 'I', 1, 2, 1, '00001', 0, 0, 0, 0, 5 );
INSERT INTO nor_poh VALUES ( '20190110', 'A', '1', '99.001', 'I', 2, 1, 1, '00002', 0, 0, 0, 0, 1 );
INSERT INTO nor_poh VALUES ( '20190110', 'A', '1', '99.001', 'I', 2, 2, 1, '00002', 0, 0, 0, 0, 1 );
INSERT INTO nor_poh VALUES ( '20190110', 'A', '1', '99.001', 'I', 3, 1, 1, '', 0, 0, 0, 0, 500 );
INSERT INTO nor_poh VALUES ( '20190110', 'A', '1', '99.001', 'I', 4, 1, 1, '00003', 0, 0, 0, 0, 0 );
INSERT INTO nor_poh VALUES ( '20190110', 'A', '1', '99.001', 'I', 5, 1, 1, '00004', 0, 0, 0, 0, 1 );
)");
  }
};

// Norms: 10 Jan: A 40 x 0.5 + 10 x 1.2 = 32, B 20 x 0.6 = 12 (its negative lunch count, the
// negative norm of C and group D without a norm add nothing); 11 Jan: A 10 x 0.5 = 5; February
// has no norm.
// Cost: 2 x 1.5 on 10 Jan and 4 x 1.5 on 11 Jan (the line with Nak 0 does not count).
TEST_F(YearFiguresTest, NormsCostsAndTheirDifference) {
  expectAll({
      {"fNakNorD( '', '' )", "49"},
      {"fNakNorD( '20190110', '20190111' )", "49"},
      {"fNakNorD( '20190111', '20190111' )", "5"},
      {"fNakNorD( '', '20190110' )", "44"},
      {"fNakNorD( '20190111', '' )", "5"},
      {"fNakNorD( '20190112', '20190131' )", "0"},
      {"fNakNorR( '20190110', 'A', '20190110', 'A' )", "44"},
      {"fNakNorR( '20190110', 'B', '', '' )", "5"},
      {"fNakNorR( '', '', '20190111', 'A' )", "44"},
      {"fNakSkuD( '', '' )", "9"},
      {"fNakSkuD( '20190111', '' )", "6"},
      {"fNakSkuR( '20190110', 'A', '20190110', 'A' )", "3"},
      {"fNakSkuR( '20190110', 'B', '20190111', 'B' )", "6"},
      // The carried difference alone; the figures of a range alone; both.
      {"fNakRozD( '', '00000000' )", "12.5"},
      {"fNakRozD( '20190101', '20191231' )", "40"},
      {"fNakRozD( '', '20191231' )", "52.5"},
      {"fNakRozD( '00000000', '' )", "52.5"},
      {"fNakRozR( '', '', '00000000', '' )", "12.5"},
      {"fNakRozR( '20190110', 'A', '20190110', 'A' )", "41"},
  });
}

// Menu 10 Jan: group A half portions (40 breakfasts), group B full portions (20); the item
// weighs 12 (A) and 19 (B) per 100 portions: 12/100 x 40 x 0.5 = 2.4, 19/100 x 20 x 1 = 3.8.
TEST_F(YearFiguresTest, GrossQuantitiesAndEnergy) {
  expectAll({
      {"fBrutto( '20190110', 'A', '1', 'I', '99.001', 1, 1 )", "6.2"},
      {"fBrutto( '20190110', 'A', '1', 'I', '99.001', 1, 2 )", "0"},
      {"fBrutto( '20190110', 'A', '7', 'I', '99.001', 1, 1 )", "0"},
      {"fBrutto( '20190110', 'A', '1', 'I', '99.001', 9, 1 )", "0"},
      {"fBrutto( '20190111', 'B', '1', 'I', '99.001', 1, 1 )", "0"},
      {"fBruttoSV( '20190110', 'A', '1', 'I', '99.001', 1, 1, '1', 'A' )", "2.4"},
      {"fBruttoSV( '20190110', 'A', '1', 'I', '99.001', 1, 1, '1', 'B' )", "3.8"},
      {"fBruttoSV( '20190110', 'A', '1', 'I', '99.001', 1, 1, '1', 'C' )", "0"},
      {"fBruttoSV( '20190110', 'A', '1', 'I', '99.001', 1, 1, '3', 'A' )", "0"},
      {"fBruttoSV( '20190110', 'A', '1', 'I', '99.001', 1, 2, '1', 'A' )", "0"},
      {"fEneHod( 'A', 'P', 'C', 'C', 'C', 289, 0 )", "145"},
      {"fEneHod( 'A', 'P', 'C', 'C', 'C', 289, 1 )", "144.5"},
      {"fEneHod( 'B', 'P', 'C', 'C', 'C', 289, 0 )", "289"},
      {"fEneHod( 'B', 'P', 'X', 'C', 'C', 289, 0 )", "NULL"},
      {"fEneHod( 'E', 'C', 'C', 'C', 'C', 289, 0 )", "NULL"},
      {"fEneHod( 'A', 'C', 'C', 'C', 'C', 0, 0 )", "NULL"},
      {"fEneHod( 'A', 'C', 'C', 'C', 'C', NULL, 0 )", "NULL"},
  });
}

// Breakfast portions of 10 Jan: A 40, B 20, C 10, D 10.
TEST_F(YearFiguresTest, ConsumptionSplitAmongAgeGroups) {
  expectAll({
      // Weights A 40, B 20: B gets 20 x 10/60 rounded up, A (the largest) the remainder.
      {"fSpoABCD( '20190110', 'A', '1', 'B', 10, 1, 1, 0, 0 )", "3.334"},
      {"fSpoABCD( '20190110', 'A', '1', 'A', 10, 1, 1, 0, 0 )", "6.666"},
      // Equal weights A 40 = B 2 x 20: A absorbs.
      {"fSpoABCD( '20190110', 'A', '1', 'B', 1, 1, 2, 0, 0 )", "0.5"},
      {"fSpoABCD( '20190110', 'A', '1', 'A', 1, 1, 2, 0, 0 )", "0.5"},
      {"fSpoABCD( '20190110', 'A', '1', 'B', 0.011, 1, 2, 0, 0 )", "0.006"},
      {"fSpoABCD( '20190110', 'A', '1', 'A', 0.011, 1, 2, 0, 0 )", "0.005"},
      // A tiny quantity: the others' rounded-up shares exceed it.
      {"fSpoABCD( '20190110', 'A', '1', 'C', 0.001, 1, 1, 1, 1 )", "0.001"},
      {"fSpoABCD( '20190110', 'A', '1', 'A', 0.001, 1, 1, 1, 1 )", "-0.002"},
      // No portions of the group on the sheet, no quantity of the group, nothing to split.
      {"fSpoABCD( '20190111', 'B', '1', 'B', 10, 1, 1, 0, 0 )", "NULL"},
      {"fSpoABCD( '20190110', 'A', '1', 'C', 10, 1, 1, 0, 0 )", "NULL"},
      {"fSpoABCD( '20190110', 'A', '1', 'A', 0, 1, 1, 0, 0 )", "NULL"},
      {"fSpoABCD( '20190110', 'A', '1', 'A', NULL, 1, 1, 0, 0 )", "NULL"},
      {"fSpoABCD( '20190110', 'A', '1', 'E', 10, 1, 1, 1, 1 )", "NULL"},
      {"fSpoABCD( '20190110', 'A', '1', 'D', 10, NULL, NULL, NULL, 2 )", "10"},
  });
}

// Card 00001: opening 8 (1.5), receipts 12 on 2 Apr (1.5) and 3 on 1 May (2), issues 2 on
// 10 Jan and 4 on 11 Jan (1.5). Card 00002: an issue of 1 alone.
TEST_F(YearFiguresTest, StockTotalsOfACard) {
  expectAll({
      {"fKarPocPri( '00001', NULL, '', '' )", "23"},
      {"fKarPocPri( '00001', 1.5, '', '' )", "20"},
      {"fKarPocPri( '00001', 1.5, '00000000', NULL )", "20"},
      {"fKarPocPri( '00001', NULL, '20190101', '20191231' )", "15"},
      {"fKarPocPri( '00001', NULL, '20190402', '20190402' )", "12"},
      {"fKarPocPri( '00001', NULL, '20190403', '' )", "3"},
      {"fKarPocPri( '09999', NULL, '', '' )", "NULL"},
      {"fKarPocVyd( '00001', NULL, '', '20190110' )", "2"},
      {"fKarPocVyd( '00001', NULL, '', '' )", "6"},
      {"fKarPocVyd( '00001', 2, '', '' )", "NULL"},
      {"fKarPocZos( '00001', NULL, '' )", "17"},
      {"fKarPocZos( '00001', NULL, '00000000' )", "17"},
      {"fKarPocZos( '00001', NULL, NULL )", "17"},
      {"fKarPocZos( '00001', 1.5, '20190110' )", "6"},
      {"fKarPocZos( '00002', NULL, '' )", "-1"},
      {"fKarPocZos( '09999', NULL, '' )", "NULL"},
  });
}

TEST_F(YearFiguresTest, CardsANormSheetWouldOverdraw) {
  // 00001 needs 11 of its 17; 00002 needs 2 (two lines, counted once) of -1; 00004 needs 1 and
  // has no balance row; the line without a card and the line of 00003 with 0 do not count.
  EXPECT_EQ(call("fVydMinusCount( '20190110', 'A' )"), "2");
  EXPECT_EQ(call("fVydMinusCount( '20190110', 'B' )"), "0");
}

TEST_F(YearFiguresTest, TurnoverListKeysAndLineNumbers) {
  // Group digit, name in 30 characters, card in 5, price right-aligned in 10.
  EXPECT_EQ(call("fObrSupKod( 1, 'Mlieko', '00001', 1.5 )"),
            "1Mlieko" + std::string(24, ' ') + "00001" + "   1.50000");
  EXPECT_EQ(call("fObrSupKod( 2, NULL, NULL, 0 )"), "2" + std::string(38, ' ') + "0.00000");
  expectAll({
      // The null price is " .     ", right-aligned by its length, in which the engine does not
      // count trailing blanks: the point stands last in the price's ten places.
      {"LENGTH( RTRIM( fObrSupKod( 1, 'Mlieko', '00001', NULL ) ) )", "46"},
      // May: 00002 (balance -1 from January), 00001 at 1.5 (balance 14), 00001 at 2 (receipt).
      {"fObrSupRia( '05', 1, 'Cukor', '00002', 2 )", "1"},
      {"fObrSupRia( '05', 1, 'Mlieko', '00001', 1.5 )", "2"},
      {"fObrSupRia( '05', 1, 'Mlieko', '00001', 2 )", "3"},
      {"fObrSupRia( '05', 2, '', '', 0 )", "4"},
      // January: the lot at 2 has no value yet.
      {"fObrSupRia( '01', 2, '', '', 0 )", "3"},
      {"fObrSupRia( '13', 2, '', '', 0 )", "3"},
  });
}

}  // namespace
}  // namespace scripts::testing
