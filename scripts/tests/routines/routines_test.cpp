// The stored routines of the year script, run by the dialect's interpreter on a plain SQLite
// database: the stock bookkeeping of the triggers and sp_KarEvs_Change, case by case, and the
// functions on their documented examples and boundary inputs. The triggers are fired the way
// the engine's native triggers fire them, with the old and new row of the changed line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/script/interpreter.h"
#include "engine/script/tests/sqlite_test_host.h"
#include "scripts/scripts.h"

namespace {

using engine::script::Interpreter;
using engine::script::RowFrame;
using engine::script::testing::CollectingSink;
using engine::script::testing::SqliteTestHost;

std::string text(const engine::Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return "null";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    std::ostringstream out;
    out.precision(12);
    out << *d;
    return out.str();
  }
  std::string s = std::get<std::string>(v);
  // Trailing blanks carry no meaning in the dialect's texts.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class YearRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    in.setParameter("AdminPassword", std::string("a"));
    in.setParameter("PublicPassword", std::string("p"));
    in.runText(std::string(scripts::text("qRokCreate")), nullptr);
  }

  void sql(const std::string& s) { in.runText(s, nullptr); }

  RowFrame rowAt(const std::string& table, std::int64_t rowid) {
    CollectingSink sink;
    host.execute("SELECT * FROM " + table + " WHERE rowid = " + std::to_string(rowid), {}, &sink);
    RowFrame f;
    f.columns = sink.headers.at(0);
    f.values = sink.rows.at(0);
    return f;
  }
  std::int64_t rowid(const std::string& table, const std::string& where) {
    return std::get<std::int64_t>(host.scalar("SELECT rowid FROM " + table + " WHERE " + where));
  }
  const engine::script::TriggerDef& trigger(const std::string& name) {
    for (const auto& t : host.triggers)
      if (t.name == name) return t;
    throw std::runtime_error("no trigger " + name);
  }

  // A line added, changed or removed, followed by its trigger as the engine fires it.
  void insert(const std::string& table, const std::string& values, const std::string& trig) {
    sql("INSERT INTO " + table + " VALUES ( " + values + " );");
    RowFrame added = rowAt(table, std::get<std::int64_t>(host.scalar("SELECT last_insert_rowid()")));
    in.runTrigger(trigger(trig), nullptr, &added);
  }
  void update(const std::string& table, const std::string& where, const std::string& set,
              const std::string& trig) {
    std::int64_t id = rowid(table, where);
    RowFrame before = rowAt(table, id);
    sql("UPDATE " + table + " SET " + set + " WHERE rowid = " + std::to_string(id) + ";");
    RowFrame after = rowAt(table, id);
    in.runTrigger(trigger(trig), &before, &after);
  }
  void remove(const std::string& table, const std::string& where, const std::string& trig) {
    std::int64_t id = rowid(table, where);
    RowFrame before = rowAt(table, id);
    sql("DELETE FROM " + table + " WHERE rowid = " + std::to_string(id) + ";");
    in.runTrigger(trigger(trig), &before, nullptr);
  }

  // The non-null columns of a lot's balance row, "none" when the lot has no row.
  std::string lot(const std::string& kCis) {
    CollectingSink sink;
    host.execute("SELECT * FROM kar_evs WHERE kCis = '" + kCis + "'", {}, &sink);
    if (sink.rows.empty()) return "none";
    std::string out;
    for (std::size_t i = 2; i < sink.rows[0].size(); ++i) {
      if (std::holds_alternative<std::monostate>(sink.rows[0][i])) continue;
      out += (out.empty() ? "" : " ") + sink.headers[0][i] + "=" + text(sink.rows[0][i]);
    }
    return out;
  }
  static std::string months(const std::string& col, int from, int to, const std::string& value) {
    std::string out;
    for (int m = from; m <= to; ++m) {
      out += (out.empty() ? "" : " ") + col + (m < 10 ? "0" : "") + std::to_string(m) + "=" + value;
    }
    return out;
  }

  std::string eval(const std::string& expression) {
    CollectingSink sink;
    in.runText("DECLARE @r Memo; @r = " + expression + "; SELECT @r AS r;", &sink);
    return text(sink.rows.at(0).at(0));
  }

  SqliteTestHost host;
  Interpreter in{host};
};

TEST_F(YearRoutines, ReceiptsAndIssuesKeepTheMonthlyBalances) {
  sql("INSERT INTO cis_rok VALUES ( '2018', 0, '', '[OPTIONS]' );");
  insert("pri_poh", "'0001', '20180315', 1, '00001', 1.5, 10", "pri_poh_AfterInsert");
  EXPECT_EQ(lot("00001"), "p03=10 " + months("z", 3, 12, "10"));

  insert("pri_poh", "'0002', '20180110', 1, '00001', 1.5, 5", "pri_poh_AfterInsert");
  EXPECT_EQ(lot("00001"), "p01=5 z01=5 z02=5 p03=10 " + months("z", 3, 12, "15"));

  insert("vyd_poh", "'0001', '20180605', 'A', 1, '00001', 1.5, 4, 1", "vyd_poh_After_Insert");
  EXPECT_EQ(lot("00001"), "p01=5 z01=5 z02=5 p03=10 z03=15 z04=15 z05=15 v06=4 " +
                              months("z", 6, 12, "11"));

  // The only January receipt back to zero: its month keeps the true sum 0 while the line
  // exists, and has no value once the line is gone; months before the first active one lose
  // their balance.
  update("pri_poh", "dCis = '0002'", "Poc = 0", "pri_poh_After_Update");
  EXPECT_EQ(lot("00001"), "p01=0 z01=0 z02=0 p03=10 z03=10 z04=10 z05=10 v06=4 " +
                              months("z", 6, 12, "6"));
  remove("pri_poh", "dCis = '0002'", "pri_poh_AfterDelete");
  EXPECT_EQ(lot("00001"), "p03=10 z03=10 z04=10 z05=10 v06=4 " + months("z", 6, 12, "6"));
}

// A change of a line whose running value passes through zero must not count the new values
// twice; moving a line to another month books it out of one and into the other.
TEST_F(YearRoutines, UpdatesOfALineAreBookedOnce) {
  sql("INSERT INTO cis_rok VALUES ( '2018', 0, '', '' );");
  insert("pri_poh", "'0001', '20180315', 1, '00001', 1.5, 10", "pri_poh_AfterInsert");
  update("pri_poh", "dCis = '0001'", "Poc = 12", "pri_poh_After_Update");
  EXPECT_EQ(lot("00001"), "p03=12 " + months("z", 3, 12, "12"));

  update("pri_poh", "dCis = '0001'", "dDat = '20180402'", "pri_poh_After_Update");
  EXPECT_EQ(lot("00001"), "p04=12 " + months("z", 4, 12, "12"));

  insert("vyd_poh", "'0001', '20180505', 'A', 1, '00001', 1.5, 5, 1", "vyd_poh_After_Insert");
  update("vyd_poh", "dCis = '0001'", "Poc = 2", "vyd_poh_After_Update");
  EXPECT_EQ(lot("00001"), "p04=12 z04=12 v05=2 " + months("z", 5, 12, "10"));

  insert("kar_poh", "'20171231', '00002', 2, 1, 8", "kar_poh_After_Insert");
  update("kar_poh", "kCis = '00002'", "Poc = 3, dDat = '20171130'", "kar_poh_After_Update");
  EXPECT_EQ(lot("00002"), "z00=3 " + months("z", 1, 12, "3"));
}

TEST_F(YearRoutines, OpeningBalanceAndUnexpectedRemovals) {
  // Without a year record every movement belongs to the opening balance.
  insert("pri_poh", "'0001', '20180315', 1, '00001', 1.5, 10", "pri_poh_AfterInsert");
  EXPECT_EQ(lot("00001"), "z00=10 " + months("z", 1, 12, "10"));
  remove("pri_poh", "dCis = '0001'", "pri_poh_AfterDelete");
  EXPECT_EQ(lot("00001"), "none");

  sql("INSERT INTO cis_rok VALUES ( '2018', 0, '', '' );");
  insert("kar_poh", "'20171231', '00002', 2, 1, 8", "kar_poh_After_Insert");
  EXPECT_EQ(lot("00002"), "z00=8 " + months("z", 1, 12, "8"));
  remove("kar_poh", "kCis = '00002'", "kar_poh_After_Delete");
  EXPECT_EQ(lot("00002"), "none");

  // A later year books into the columns of its month.
  insert("pri_poh", "'0003', '20190220', 1, '00004', 1, 6", "pri_poh_AfterInsert");
  EXPECT_EQ(lot("00004"), "p02=6 " + months("z", 2, 12, "6"));

  // An issue line removed from a lot without a balance row starts one with negative issues.
  sql("INSERT INTO vyd_poh VALUES ( '0009', '20180405', 'A', 1, '00003', 1, 3, 1 );");
  remove("vyd_poh", "dCis = '0009'", "vyd_poh_After_Delete");
  EXPECT_EQ(lot("00003"), "v04=-3 " + months("z", 4, 12, "3"));

  // An issue added and removed again leaves a row of balances, not a deleted row.
  insert("vyd_poh", "'0001', '20180605', 'A', 1, '00005', 1, 4, 1", "vyd_poh_After_Insert");
  remove("vyd_poh", "dCis = '0001'", "vyd_poh_After_Delete");
  EXPECT_EQ(lot("00005"), months("z", 1, 12, "0"));
}

TEST_F(YearRoutines, DateTextAndRoundingFunctions) {
  struct Case {
    const char* call;
    const char* expected;
  };
  for (const Case& c : {
           Case{"fRound( 1.2301, 'H', 2 )", "1.240000000000000"},
           Case{"fRound( -1.2301, 'H', 2 )", "-1.230000000000000"},
           Case{"fRound( 1.239, 'D', 2 )", "1.230000000000000"},
           Case{"fRound( 0.07, 'H', 2 )", "0.070000000000000"},
           Case{"fDatumWeek( '20210101' )", "0"},
           Case{"fDatumWeek( '20210104' )", "1"},
           Case{"fDatumWeek( '20191231' )", "53"},
           Case{"fDatumWeek( '20190101' )", "1"},
           Case{"fDatumWeek( '2019' )", "0"},
           Case{"fMonthAdd( '201201', -2 )", "201111"},
           Case{"fMonthAdd( '201912', 1 )", "202001"},
           Case{"fMonthAdd( '201901', -1 )", "201812"},
           Case{"fMonthAdd( '201913', 1 )", "000000"},
           Case{"fDatumStrStr( '03.2019', 8 )", "20190301"},
           Case{"fDatumStrStr( '20190431', 8 )", ""},
           Case{"fDatumStrStr( '2019.03', 10 )", "01.03.2019"},
           Case{"fDatumStrStr( NULL, 8 )", ""},
           Case{"fDatumLast( '202002' )", "2020-02-29"},
           Case{"fDatumLast( '210002' )", "2100-02-28"},
           Case{"fDatumLast( '201913' )", "null"},
           Case{"fNumChar( 1.2345, 5, 2 )", "    1.23"},
           Case{"fNumChar( -0.5, 3, 1 )", " -0.5"},
           Case{"fNumChar( 12, 4, 0 )", "  12"},
           Case{"fLeftStrNul( 5, '42' )", "00042"},
           Case{"fAleNaz( '7,1,7' )", "Obilniny,Mlieko"},
           Case{"fAleNaz( '1, 7,15' )", "Obilniny"},
           Case{"fStrava( 'X' )", "Celý deň"},
           Case{"fStrava( '9' )", ""},
           Case{"fDatumDay( '20210104' )", "Pondelok"},
           Case{"fDatumDay( '2021' )", ""},
           Case{"fEneHod( 'A', 'P', 'C', 'C', 'C', 289, 0 )", "145.000"},
           Case{"fEneHod( 'B', 'P', 'X', 'C', 'C', 289, 0 )", "null"},
           Case{"fObrSupKod( 1, 'Mlieko', '00001', 1.5 )",
                "1Mlieko                        00001   1.50000"},
       }) {
    EXPECT_EQ(eval(c.call), c.expected) << c.call;
  }
}

TEST_F(YearRoutines, NormCostAndStockFunctions) {
  sql("INSERT INTO cis_rok VALUES ( '2018', 0, '', '' );");
  // Group A: 40 breakfasts at 0.5 and 10 lunches at 1.2; group B: 20 breakfasts at 0.6, and a
  // negative lunch count that does not count.
  sql("INSERT INTO nor_evi VALUES ( '20180110', 'A', 'A', '1', 40, 0, 10, 0, 0, 0 );");
  sql("INSERT INTO nor_evi VALUES ( '20180110', 'A', 'B', '1', 20, 0, -5, 0, 0, 0 );");
  sql("INSERT INTO cis_nor VALUES ( '201801', 'A', '1', 'N', 0.5, 0.2, 1.2, 0, 0, 0 );");
  sql("INSERT INTO cis_nor VALUES ( '201801', 'B', '1', 'N', 0.6, 0, 1.5, 0, 0, 0 );");
  insert("pri_poh", "'0001', '20180402', 1, '00001', 1.5, 12", "pri_poh_AfterInsert");
  insert("vyd_poh", "'0001', '20180505', 'A', 1, '00001', 1.5, 2, 1", "vyd_poh_After_Insert");
  // Menu: group A half portions, group B full; 12 (A) and 19 (B) per 100 portions.
  sql("INSERT INTO jed_evi VALUES ( '20180110', 'A', '1', 1, 2, '01.002', 'I', 'P', 'C', '', '' );");
  sql("INSERT INTO cis_ret VALUES ( '01.002', 'I', 1, '', 0, 'voda', 12, 19, 19, 23, 12, 19, 19, 23, 1 );");
  sql("INSERT INTO nor_poh VALUES ( '20180110', 'A', '1', '01.002', 'I', 1, 1, 1, '00001', 0, 0, 0, 0, 6 );");
  sql("INSERT INTO nor_poh VALUES ( '20180110', 'A', '1', '01.002', 'I', 1, 2, 1, '00001', 0, 0, 0, 0, 5 );");
  sql("INSERT INTO nor_poh VALUES ( '20180110', 'A', '1', '01.002', 'I', 2, 1, 1, '', 0, 0, 0, 0, 500 );");
  struct Case {
    const char* call;
    const char* expected;
  };
  for (const Case& c : {
           Case{"fNakNorD( '', '' )", "44.00"},
           Case{"fNakNorR( '20180110', 'A', '20180110', 'A' )", "44.00"},
           Case{"fNakNorR( '20180110', 'B', '', '' )", "0.00"},
           Case{"fNakSkuD( '', '' )", "3.00000000"},
           Case{"fNakRozD( '', '00000000' )", "0.00000000"},
           Case{"fNakRozD( '20180101', '20181231' )", "41.00000000"},
           Case{"fBrutto( '20180110', 'A', '1', 'I', '01.002', 1, 1 )", "6.200"},
           Case{"fBrutto( '20180110', 'A', '1', 'I', '01.002', 1, 2 )", "0.000"},
           Case{"fBruttoSV( '20180110', 'A', '1', 'I', '01.002', 1, 1, '1', 'A' )", "2.400"},
           // Equal weights: A takes the remainder, B its rounded-up share.
           Case{"fSpoABCD( '20180110', 'A', '1', 'A', 10, 1, 2, 0, 0 )", "5.000"},
           Case{"fSpoABCD( '20180110', 'A', '1', 'B', 10, 1, 2, 0, 0 )", "5.000"},
           Case{"fSpoABCD( '20180110', 'A', '1', 'C', 10, 1, 2, 5, 0 )", "null"},
           Case{"fKarPocZos( '00001', NULL, '' )", "10.000"},
           Case{"fKarPocZos( '09999', NULL, '' )", "null"},
           Case{"fKarPocPri( '00001', 1.5, '00000000', NULL )", "12.000"},
           Case{"fKarPocVyd( '00001', NULL, '', '20180430' )", "null"},
           Case{"fVydMinusCount( '20180110', 'A' )", "1"},
       }) {
    EXPECT_EQ(eval(c.call), c.expected) << c.call;
  }
}

}  // namespace
