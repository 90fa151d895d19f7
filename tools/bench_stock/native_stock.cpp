/*
 * Books receipt and issue lines into per-lot yearly balances with SQLite triggers alone, and times
 * that work. A run starts from an empty file, installs the tables and a generated insert trigger
 * for each of the two line tables, stores the year, and then inserts the lines in one transaction.
 * The C++ code computes no balance itself: an insert fires a trigger that maintains the lot's row
 * in kar_evs, and the rows are read back once the clock has stopped.
 */
#include "tools/bench_stock/native_stock.h"

#include <sqlite3.h>

#include <stdexcept>

#include "engine/base/sqlite_value.h"
#include "engine/store/collation.h"
#include "scripts/tests/support/dictionary_tree.h"
#include "tools/bench_common/bare_loader.h"
#include "tools/bench_stock/stock_lines.h"

namespace bench::stock {

namespace {

namespace fs = std::filesystem;

// Runs one or more statements. SQLite allocates the message, so it is copied and freed before the
// throw; the SQL is cut because the schema script is long.
void exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw std::runtime_error("native side: " + text + " in: " + sql.substr(0, 200));
  }
}

// Two digits make text order equal month order, which the trigger's comparisons rely on: '09' <
// '10' holds, '9' < '10' would not.
std::string month(int m) { return digits(m, 2); }

// The tables, indexes and views the bookkeeping touches, as the year dictionary declares them:
// character fields in the dictionary's collation, numbers as reals, every index unique, the
// fields the dictionary holds non-null NOT NULL.
std::string schemaSql() {
  const std::string text = std::string(" TEXT COLLATE ") + engine::kCharCollation;
  std::string balances = "CREATE TABLE kar_evs (kCis" + text + " NOT NULL, Cen REAL NOT NULL, z00 REAL";
  // The month columns stay nullable because NULL has a meaning here: no movement in that month, or
  // no balance yet before the lot's first activity.
  for (int m = 1; m <= 12; ++m)
    balances += ", p" + month(m) + " REAL, v" + month(m) + " REAL, z" + month(m) + " REAL";
  balances += ");\n";
  // Card and price together identify a lot, hence the unique (kCis, Cen) index. Zos is the signed
  // effect on stock: an issue of 3 counts as -3.
  return "CREATE TABLE cis_rok (Rok" + text + " NOT NULL, Roz REAL NOT NULL, UpdateRec" + text +
         ", Ini TEXT);\n" + balances +
         "CREATE UNIQUE INDEX \"kar_evs$KCIS_CEN\" ON kar_evs (kCis, Cen);\n"
         "CREATE TABLE kar_poh (dDat" + text + ", kCis" + text + ", Cen REAL, dPor INTEGER, Poc REAL);\n"
         "CREATE UNIQUE INDEX \"kar_poh$KCIS_CEN\" ON kar_poh (kCis, Cen);\n"
         "CREATE UNIQUE INDEX \"kar_poh$KCIS_DPOR\" ON kar_poh (kCis, dPor);\n"
         "CREATE TABLE pri_poh (dCis" + text + " NOT NULL, dDat" + text + " NOT NULL, dPor INTEGER "
         "NOT NULL, kCis" + text + " NOT NULL, Cen REAL NOT NULL, Poc REAL NOT NULL);\n"
         "CREATE UNIQUE INDEX \"pri_poh$DCIS_KCIS_CEN\" ON pri_poh (dCis, kCis, Cen);\n"
         "CREATE UNIQUE INDEX \"pri_poh$DCIS_DPOR\" ON pri_poh (dCis, dPor);\n"
         "CREATE TABLE vyd_poh (dCis" + text + " NOT NULL, dDat" + text + " NOT NULL, dRoz" + text +
         " NOT NULL, dPor INTEGER NOT NULL, kCis" + text + " NOT NULL, Cen REAL NOT NULL, Poc REAL "
         "NOT NULL, Nak INTEGER NOT NULL);\n"
         "CREATE UNIQUE INDEX \"vyd_poh$DCIS_DPOR\" ON vyd_poh (dCis, dPor);\n"
         "CREATE UNIQUE INDEX \"vyd_poh$DCIS_KCIS_CEN\" ON vyd_poh (dCis, kCis, Cen);\n"
         "CREATE VIEW wPoh_KP AS\n"
         "  SELECT 'K' AS KPV, '0000' AS dCis, dPor, dDat, kCis, Cen, Poc FROM kar_poh\n"
         "  UNION ALL SELECT 'P' AS KPV, dCis, dPor, dDat, kCis, Cen, Poc FROM pri_poh;\n"
         "CREATE VIEW wPoh_KPV AS\n"
         "  SELECT 'K' AS KPV, '0000' AS dCis, dPor, dDat, kCis, Cen, Poc, Poc AS Zos FROM kar_poh\n"
         "  UNION ALL SELECT 'P' AS KPV, dCis, dPor, dDat, kCis, Cen, Poc, Poc AS Zos FROM pri_poh\n"
         "  UNION ALL SELECT 'V' AS KPV, dCis, dPor, dDat, kCis, Cen, Poc, 0 - Poc AS Zos "
         "FROM vyd_poh;\n";
}

// sp_KarEvs_Change for an inserted line, as three statements of an AFTER INSERT trigger: the
// target month's movement (or the opening balance) of an existing lot, then that lot's
// month-end balances from its first active month on, then the row of a new lot. The first two
// touch only a lot that existed before the line, the third only one that did not.
// The procedure's deletion of a lot left without any movement cannot happen on an insert: the
// first statement has just given the target month a value.
std::string insertTriggerSql(bool receipt) {
  const std::string table = receipt ? "pri_poh" : "vyd_poh";
  const std::string moves = receipt ? "p" : "v";
  const std::string key = "kCis = NEW.kCis AND Cen = NEW.Cen";
  const std::string rok = "(SELECT Rok FROM cis_rok LIMIT 1)";
  const std::string year = "substr(NEW.dDat, 1, 4)";
  // A line dated before the dictionary's year, or any line while the year is missing, belongs
  // to the opening balance.
  const std::string mes = "(CASE WHEN " + year + " >= " + rok + " THEN substr(NEW.dDat, 5, 2) ELSE '00' END)";
  const std::string stock = receipt ? "NEW.Poc" : "(0 - NEW.Poc)";  // d: the stock's change
  const std::string movement = "NEW.Poc";                           // c: the movement's change

  // A result of 0 is recomputed from the stored lines, so that lines cancelling out (0) stay
  // distinct from no lines at all (NULL). The trigger runs after the insert, so the new line is
  // already part of that sum.
  std::string months =
      "UPDATE kar_evs SET z00 = CASE WHEN " + mes + " = '00' THEN CASE WHEN IFNULL(z00, 0) + " +
      stock + " = 0 THEN (SELECT SUM(Zos) FROM wPoh_KPV WHERE " + key + " AND (" + rok +
      " IS NULL OR dDat < (" + rok + " || '0101'))) ELSE IFNULL(z00, 0) + " + stock +
      " END ELSE z00 END";
  // Tests the months in calendar order, so the first match is the earliest. An opening balance
  // yields '00', which sorts below every month, and then no balance is cleared.
  std::string first = "CASE WHEN z00 IS NOT NULL THEN '00'";
  std::string balances = "UPDATE kar_evs SET ";
  std::string newLot = "INSERT INTO kar_evs (" + std::string(kBalanceColumns) +
                       ") SELECT NEW.kCis, NEW.Cen, CASE WHEN " + mes + " = '00' THEN " + stock +
                       " END";
  for (int m = 1; m <= 12; ++m) {
    const std::string mm = "'" + month(m) + "'";
    const std::string column = moves + month(m), z = "z" + month(m);
    const std::string source = receipt ? "SUM(Poc) FROM wPoh_KP" : "SUM(Poc) FROM vyd_poh";
    // Dates compare as yyyymmdd text, so '31' serves as the upper bound of short months too:
    // 20190228 sorts below 20190231.
    months += ", " + column + " = CASE WHEN " + mes + " = " + mm + " THEN CASE WHEN IFNULL(" +
              column + ", 0) + " + movement + " = 0 THEN (SELECT " + source + " WHERE " + key +
              " AND dDat >= (" + year + " || " + mm + " || '01') AND dDat <= (" + year + " || " +
              mm + " || '31')) ELSE IFNULL(" + column + ", 0) + " + movement + " END ELSE " +
              column + " END";
    first += " WHEN p" + month(m) + " IS NOT NULL OR v" + month(m) + " IS NOT NULL THEN " + mm;
    // Example: a lot received 10 in May and now gets an issue of 3 dated March. Its first active
    // month becomes '03', so z01 and z02 are NULL, z03 and z04 become -3, and z05 to z12 drop from
    // 10 to 7.
    balances += std::string(m > 1 ? ", " : "") + z + " = CASE WHEN " + mm +
                " < lot.First THEN NULL WHEN " + mes + " <= " + mm + " THEN IFNULL(" + z +
                ", 0) + " + stock + " ELSE IFNULL(" + z + ", 0) END";
    const std::string booked = "CASE WHEN " + mes + " = " + mm + " THEN " + movement + " END";
    // Must follow the p, v, z order of kBalanceColumns. A CASE without ELSE gives NULL: a first
    // receipt of 10 in April sets p04 and z04 to z12 to 10 and leaves the other amounts NULL.
    newLot += std::string(", ") + (receipt ? booked : "NULL") + ", " +
              (receipt ? "NULL" : booked) + ", CASE WHEN " + mes + " <= " + mm + " THEN " +
              stock + " END";
  }
  months += " WHERE " + key + ";\n";
  first += " ELSE '' END";
  balances += " FROM (SELECT " + first + " AS First FROM kar_evs WHERE " + key +
              ") AS lot WHERE kar_evs.kCis = NEW.kCis AND kar_evs.Cen = NEW.Cen;\n";
  newLot += " WHERE NOT EXISTS (SELECT 1 FROM kar_evs WHERE " + key + ");\n";
  // The order matters. The balances statement looks for the first active month after the movement
  // is booked, and a new lot inserted any earlier would be found by the updates and booked twice.
  return "CREATE TRIGGER " + table + "_native_insert AFTER INSERT ON " + table + " BEGIN\n" +
         months + balances + newLot + "END;\n";
}

// Owns one prepared statement. A failed prepare leaves the handle null, so throwing from the
// constructor leaks nothing.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &handle, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("native side: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(handle); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
};

// Must outlive the statements prepared on it, because sqlite3_close refuses to close a connection
// that still has unfinalized ones.
struct Database {
  sqlite3* handle;
  explicit Database(const fs::path& file) : handle(openBareDatabase(file)) {}
  ~Database() { sqlite3_close(handle); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
};

// Receipts go first, and line i of both kinds names the same card and price, so an issue finds its
// lot already there. An odd count is rounded down: 7 gives 3 receipts and 3 issues.
void insertLines(sqlite3* db, int lines) {
  Statement receipt(db, "INSERT INTO pri_poh (dCis, dDat, dPor, kCis, Cen, Poc) VALUES (?, ?, ?, ?, ?, ?)");
  Statement issue(db, "INSERT INTO vyd_poh (dCis, dDat, dRoz, dPor, kCis, Cen, Poc, Nak) "
                      "VALUES (?, ?, 'A', ?, ?, ?, ?, 1)");
  exec(db, "BEGIN");
  for (const bool isReceipt : {true, false}) {
    // Both statements take the same six parameters in the same order, the issue's extra columns
    // being literals, so one set of binds serves both.
    sqlite3_stmt* insert = (isReceipt ? receipt : issue).handle;
    for (int i = 0; i < lines / 2; ++i) {
      const Line l = line(i, isReceipt);
      sqlite3_bind_text(insert, 1, l.dCis.data(), static_cast<int>(l.dCis.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, l.dDat.data(), static_cast<int>(l.dDat.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 3, l.dPor);
      sqlite3_bind_text(insert, 4, l.kCis.data(), static_cast<int>(l.kCis.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 5, l.cen);
      sqlite3_bind_double(insert, 6, l.poc);
      // The step also runs the trigger, so a failure inside the bookkeeping surfaces here, before
      // anything is committed.
      if (sqlite3_step(insert) != SQLITE_DONE)
        throw std::runtime_error(std::string("native side: ") + sqlite3_errmsg(db));
      sqlite3_reset(insert);
    }
  }
  exec(db, "COMMIT");
}

// The sort key is unique, which fixes the row order and lets two results be compared row by row.
BalanceRows balances(sqlite3* db) {
  Statement select(db, std::string("SELECT ") + kBalanceColumns + " FROM kar_evs ORDER BY kCis, Cen");
  BalanceRows rows;
  while (sqlite3_step(select.handle) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(select.handle); ++c)
      row.push_back(scripts::testing::valueText(engine::sqlite::columnValue(select.handle, c)));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

NativeRun runNative(const fs::path& file, int lines, const std::string& rok) {
  // A leftover file would make the CREATE TABLE statements fail.
  fs::remove(file);
  Database db(file);
  exec(db.handle, schemaSql() + insertTriggerSql(true) + insertTriggerSql(false));
  // Has to precede the lines: without a year the triggers would book everything into the opening
  // balance.
  Statement year(db.handle, "INSERT INTO cis_rok (Rok, Roz) VALUES (?, 0)");
  sqlite3_bind_text(year.handle, 1, rok.data(), static_cast<int>(rok.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(year.handle) != SQLITE_DONE)
    throw std::runtime_error(std::string("native side: ") + sqlite3_errmsg(db.handle));
  NativeRun run;
  // Times the preparing, inserting and committing of the lines, but neither the schema nor the
  // reading back.
  const Stopwatch watch;
  insertLines(db.handle, lines);
  run.seconds = watch.elapsed();
  run.balances = balances(db.handle);
  return run;
}

}  // namespace bench::stock
