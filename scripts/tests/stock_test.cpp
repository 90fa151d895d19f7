// The stock bookkeeping of a year dictionary as its script creates it: lines of kar_poh, pri_poh
// and vyd_poh written through SQL, the native triggers calling sp_KarEvs_Change, and the balance
// row of the lot in kar_evs read back column by column. The year is 2019.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "scripts/tests/year_fixture.h"

namespace scripts::testing {
namespace {

class StockTest : public YearDictionaryTest {
 protected:
  // The non-null columns of the lot's balance row after kCis and Cen, in table order, as
  // "name=value" separated by blanks; "none" when the lot has no row.
  std::string lot(const std::string& kCis, double cen = 1.5) {
    std::vector<std::string> names = columnNames();
    TextRows rows = query("SELECT * FROM kar_evs WHERE kCis = :k AND Cen = :c;",
                          {{"k", kCis}, {"c", cen}});
    if (rows.empty()) return "none";
    std::string out;
    for (std::size_t i = 2; i < rows[0].size(); ++i) {
      if (rows[0][i] == "NULL") continue;
      out += (out.empty() ? "" : " ") + names.at(i) + "=" + rows[0][i];
    }
    return out;
  }
  std::vector<std::string> columnNames() {
    std::vector<std::string> names = {"kCis", "Cen", "z00"};
    for (int m = 1; m <= 12; ++m) {
      std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
      for (const char* c : {"p", "v", "z"}) names.push_back(c + mm);
    }
    return names;
  }

  void receipt(const std::string& dCis, const std::string& date, const std::string& kCis,
               double poc, double cen = 1.5) {
    run("INSERT INTO pri_poh ( dCis, dDat, dPor, kCis, Cen, Poc ) VALUES ( :d, :t, 1, :k, :c, :q );",
        {{"d", dCis}, {"t", date}, {"k", kCis}, {"c", cen}, {"q", poc}});
  }
  void issue(const std::string& dCis, const std::string& date, const std::string& kCis,
             double poc, double cen = 1.5) {
    run("INSERT INTO vyd_poh ( dCis, dDat, dRoz, dPor, kCis, Cen, Poc, Nak ) "
        "VALUES ( :d, :t, 'A', 1, :k, :c, :q, 1 );",
        {{"d", dCis}, {"t", date}, {"k", kCis}, {"c", cen}, {"q", poc}});
  }
  void opening(const std::string& date, const std::string& kCis, double poc, double cen = 1.5) {
    run("INSERT INTO kar_poh ( dDat, kCis, Cen, dPor, Poc ) VALUES ( :t, :k, :c, 1, :q );",
        {{"t", date}, {"k", kCis}, {"c", cen}, {"q", poc}});
  }
  void triggers(bool on) {
    run(on ? "EXECUTE PROCEDURE sp_EnableTriggers( NULL, NULL, TRUE, 0 );"
           : "EXECUTE PROCEDURE sp_DisableTriggers( NULL, NULL, TRUE, 0 );");
  }

  // "col01=v col02=v ..." for the months from..to.
  static std::string months(const std::string& col, int from, int to, const std::string& value) {
    std::string out;
    for (int m = from; m <= to; ++m)
      out += (out.empty() ? "" : " ") + col + (m < 10 ? "0" : "") + std::to_string(m) + "=" + value;
    return out;
  }
};

TEST_F(StockTest, ReceiptsAndAnIssueKeepTheMonthlyBalances) {
  receipt("0001", "20190315", "00001", 10);
  EXPECT_EQ(lot("00001"), "p03=10 " + months("z", 3, 12, "10"));

  receipt("0002", "20190110", "00001", 5);
  EXPECT_EQ(lot("00001"), "p01=5 z01=5 z02=5 p03=10 " + months("z", 3, 12, "15"));

  issue("0001", "20190605", "00001", 4);
  EXPECT_EQ(lot("00001"), "p01=5 z01=5 z02=5 p03=10 z03=15 z04=15 z05=15 v06=4 " +
                              months("z", 6, 12, "11"));

  // Another price of the same card is a lot of its own.
  receipt("0003", "20190110", "00001", 2, 1.75);
  EXPECT_EQ(lot("00001", 1.75), "p01=2 " + months("z", 1, 12, "2"));
  EXPECT_EQ(lot("00001"), "p01=5 z01=5 z02=5 p03=10 z03=15 z04=15 z05=15 v06=4 " +
                              months("z", 6, 12, "11"));
}

TEST_F(StockTest, MovementsOutsideTheYear) {
  // Before the year: the opening balance, no receipt or issue column.
  opening("20181231", "00002", 7);
  EXPECT_EQ(lot("00002"), "z00=7 " + months("z", 1, 12, "7"));
  // An opening entry dated in the year is booked as a receipt of its month.
  opening("20190201", "00003", 4);
  EXPECT_EQ(lot("00003"), "p02=4 " + months("z", 2, 12, "4"));
  // A later year books into the columns of its month.
  receipt("0001", "20200415", "00004", 3);
  EXPECT_EQ(lot("00004"), "p04=3 " + months("z", 4, 12, "3"));
  // A receipt of an earlier year adds to the opening balance of an existing lot.
  receipt("0002", "20171120", "00002", 1);
  EXPECT_EQ(lot("00002"), "z00=8 " + months("z", 1, 12, "8"));
}

// The opening balance back at zero is recomputed from every movement before 1 January of the
// dictionary's year. Bounded by the year of the movement that brought it to zero (2018), the
// sum would leave out that year's receipt and issue and give 7.
TEST_F(StockTest, AnOpeningBalanceAtZeroCountsEveryEarlierYear) {
  opening("20171231", "00001", 7);
  receipt("0001", "20180601", "00001", 3);
  EXPECT_EQ(lot("00001"), "z00=10 " + months("z", 1, 12, "10"));
  issue("0001", "20180915", "00001", 10);
  EXPECT_EQ(lot("00001"), "z00=0 " + months("z", 1, 12, "0"));
  receipt("0002", "20190110", "00001", 4);
  EXPECT_EQ(lot("00001"), "z00=0 p01=4 " + months("z", 1, 12, "4"));
}

TEST_F(StockTest, WithoutAYearRecordEveryMovementIsOpeningBalance) {
  run("DELETE FROM cis_rok;");
  receipt("0001", "20190315", "00001", 10);
  EXPECT_EQ(lot("00001"), "z00=10 " + months("z", 1, 12, "10"));
  issue("0001", "20190605", "00001", 4);
  EXPECT_EQ(lot("00001"), "z00=6 " + months("z", 1, 12, "6"));
}

TEST_F(StockTest, RemovingTheLastMovementDeletesTheLot) {
  receipt("0001", "20190315", "00001", 10);
  run("DELETE FROM pri_poh WHERE dCis = '0001';");
  EXPECT_EQ(lot("00001"), "none");

  opening("20181231", "00002", 7);
  run("DELETE FROM kar_poh WHERE kCis = '00002';");
  EXPECT_EQ(lot("00002"), "none");
}

TEST_F(StockTest, AMonthBackAtZeroIsNullOrItsTrueSum) {
  // The March receipt goes: March has no receipt left, and the balances before the first
  // active month (January) stay null.
  receipt("0001", "20190110", "00001", 5);
  receipt("0002", "20190315", "00001", 10);
  run("DELETE FROM pri_poh WHERE dCis = '0002';");
  EXPECT_EQ(lot("00001"), "p01=5 " + months("z", 1, 12, "5"));

  // A line of quantity 0 remains in March: its true sum 0, not null.
  receipt("0003", "20190320", "00001", 0);
  receipt("0004", "20190321", "00001", 10);
  run("DELETE FROM pri_poh WHERE dCis = '0004';");
  EXPECT_EQ(lot("00001"), "p01=5 z01=5 z02=5 p03=0 " + months("z", 3, 12, "5"));

  // A line written while the triggers were off is not in the running value; when that value
  // reaches zero the month is recomputed from the lines and finds it.
  triggers(false);
  receipt("0005", "20190510", "00005", 4);
  triggers(true);
  receipt("0006", "20190511", "00005", 6);
  EXPECT_EQ(lot("00005"), "p05=6 " + months("z", 5, 12, "6"));
  run("DELETE FROM pri_poh WHERE dCis = '0006';");
  EXPECT_EQ(lot("00005"), "p05=4 " + months("z", 5, 12, "0"));
}

TEST_F(StockTest, IssueSideWithoutABalanceRow) {
  // Removing an issue line of a lot without a balance row starts the row.
  triggers(false);
  issue("0009", "20190405", "00003", 3);
  triggers(true);
  run("DELETE FROM vyd_poh WHERE dCis = '0009';");
  EXPECT_EQ(lot("00003"), "v04=-3 " + months("z", 4, 12, "3"));

  // An issue from a lot that has no row leaves negative balances; removing it again keeps the
  // row with numbers in all twelve month-end balances.
  issue("0001", "20190605", "00005", 4);
  EXPECT_EQ(lot("00005"), "v06=4 " + months("z", 6, 12, "-4"));
  run("DELETE FROM vyd_poh WHERE dCis = '0001';");
  EXPECT_EQ(lot("00005"), months("z", 1, 12, "0"));
}

// A change of a line is booked once. Removing the old values first would bring the month to
// zero, recompute it from the lines that already hold the new values, and add those again.
TEST_F(StockTest, AChangedLineIsBookedOnce) {
  receipt("0001", "20190315", "00001", 10);
  run("UPDATE pri_poh SET Poc = 7 WHERE dCis = '0001';");
  EXPECT_EQ(lot("00001"), "p03=7 " + months("z", 3, 12, "7"));  // a double count gives p03=14

  issue("0001", "20190605", "00001", 4);
  run("UPDATE vyd_poh SET Poc = 3 WHERE dCis = '0001';");
  EXPECT_EQ(lot("00001"), "p03=7 z03=7 z04=7 z05=7 v06=3 " + months("z", 6, 12, "4"));

  opening("20181231", "00002", 7);
  run("UPDATE kar_poh SET Poc = 9 WHERE kCis = '00002';");
  EXPECT_EQ(lot("00002"), "z00=9 " + months("z", 1, 12, "9"));
  // Another date before the year is the same column: still one opening balance.
  run("UPDATE kar_poh SET dDat = '20171130' WHERE kCis = '00002';");
  EXPECT_EQ(lot("00002"), "z00=9 " + months("z", 1, 12, "9"));

  // Into another month: out of March, into May; the months before May lose their balance.
  run("UPDATE pri_poh SET dDat = '20190502' WHERE dCis = '0001';");
  EXPECT_EQ(lot("00001"), "p05=7 z05=7 v06=3 " + months("z", 6, 12, "4"));

  // Into another lot: the old lot keeps only its issue, the new lot starts.
  run("UPDATE pri_poh SET Cen = 2 WHERE dCis = '0001';");
  EXPECT_EQ(lot("00001", 2), "p05=7 " + months("z", 5, 12, "7"));
  EXPECT_EQ(lot("00001"), "v06=3 " + months("z", 6, 12, "-3"));
}

// A failure inside the bookkeeping fails the statement that wrote the line; neither the line
// nor any balance is stored.
TEST_F(StockTest, AFailingBookingRefusesTheLine) {
  receipt("0001", "20190315", "00001", 99999);
  std::string message = errorMessage([&] { receipt("0002", "20190316", "00001", 99999); });
  EXPECT_NE(message.find("does not fit Numeric(9,3)"), std::string::npos) << message;
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pri_poh;"), "1");
  EXPECT_EQ(lot("00001"), "p03=99999 " + months("z", 3, 12, "99999"));
}

// Two connections never book into one lot at the same time: the store lets one writer in at a
// time, so a line written while another connection's transaction holds the year is refused
// (after the store's wait, shortened here), and both lines count once the first has committed.
TEST_F(StockTest, TwoConnectionsBookOneAfterTheOther) {
  auto other = administrator(tree().year());
  sqlite3_busy_timeout(other->db(), 0);
  run("BEGIN TRANSACTION;");
  receipt("0001", "20190315", "00001", 10);
  const std::string line =
      "INSERT INTO pri_poh VALUES ( '0002', '20190316', 1, '00001', 1.5, 5 );";
  std::string refused = errorMessage([&] { testing::run(*other, line); });
  EXPECT_NE(refused.find("locked"), std::string::npos) << refused;
  run("COMMIT WORK;");
  testing::run(*other, line);
  EXPECT_EQ(lot("00001"), "p03=15 " + months("z", 3, 12, "15"));
}

// The movement views as the bookkeeping and the stock functions read them: every line of the
// tables they unite, with its kind, "0000" as the document of an opening entry, and the
// line's effect on the stock.
TEST_F(StockTest, MovementViewsUniteTheLines) {
  opening("20181231", "00001", 8);
  receipt("0001", "20190402", "00001", 12);
  receipt("0002", "20190402", "00001", 12, 2);
  issue("0001", "20190110", "00001", 2);
  const std::string order = " ORDER BY KPV, dCis, kCis, Cen;";
  TextRows k = {{"K", "0000", "1", "20181231", "00001", "1.5", "8"}};
  TextRows p = {{"P", "0001", "1", "20190402", "00001", "1.5", "12"},
                {"P", "0002", "1", "20190402", "00001", "2", "12"}};
  TextRows kp = k;
  kp.insert(kp.end(), p.begin(), p.end());
  EXPECT_EQ(query("SELECT * FROM wPoh_KP" + order), kp);

  auto withZos = [](TextRows rows, const char* sign) {
    for (auto& r : rows) r.push_back(sign + r.back());
    return rows;
  };
  TextRows v = withZos({{"V", "0001", "1", "20190110", "00001", "1.5", "2"}}, "-");
  TextRows kpv = withZos(kp, "");
  kpv.insert(kpv.end(), v.begin(), v.end());
  EXPECT_EQ(query("SELECT * FROM wPoh_KPV" + order), kpv);
  TextRows pv = withZos(p, "");
  pv.insert(pv.end(), v.begin(), v.end());
  EXPECT_EQ(query("SELECT * FROM wPoh_PV" + order), pv);
}

}  // namespace
}  // namespace scripts::testing
