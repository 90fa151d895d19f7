// The trigger path of the dialect measured against plain SQLite.
//
// Both runs insert the same movement lines (card, quantity) into an in-memory table inside
// one transaction; an after-insert trigger books each line into the card's balance row.
//   baseline: a native trigger written in SQLite (INSERT OR IGNORE, then UPDATE by key);
//   dialect:  a stored trigger that calls the stored procedure sp_Book with the new row, run
//             by the interpreter through __run_trigger, the procedure's statements prepared
//             once and reused as the engine's connection does.
// The same pair runs again on a connection to a dictionary, as the programs run it (see
// runOnDictionary).
// Wall-clock and processor time are printed side by side; the dictionary lives in a work
// directory on disk unless --work names another. Each pair runs R times (default 3,
// interleaved) and the best time of each side counts.
//
// Usage: bench_trigger_path [--rows N] [--rounds R] [--work DIR]   (default 100000 rows)
#include <sqlite3.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "engine/base/error.h"
#include "engine/connection/session.h"
#include "engine/functions/environment.h"
#include "engine/functions/sqlite_functions.h"
#include "engine/script/host.h"
#include "engine/script/interpreter.h"
#include "engine/script/native_triggers.h"
#include "engine/store/dictionary.h"
#include "engine/store/sqlite.h"
#include "tools/bench_common/bench_run.h"

namespace {

using engine::script::Params;
using engine::script::RowSink;

// Just enough of a host for the trigger path: statements cached by their text.
class BenchHost : public engine::script::ScriptHost {
 public:
  BenchHost() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    engine::functions::registerScalarFunctions(db_, environment_);
  }
  // Statements are finalized first, since sqlite3_close refuses a connection that still has open
  // ones. The members, environment_ among them, are destroyed only after this body has closed the
  // connection.
  ~BenchHost() override {
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  sqlite3* db() const { return db_; }

  // Runs one statement to its end, passing column names and rows to the sink if there is one. The
  // SQL text is the cache key, so repeated calls with changing parameters skip the prepare. Calls
  // can nest, because a step may fire a trigger whose statements come back through this method.
  void execute(const std::string& sql, const Params& params, RowSink* sink) override {
    sqlite3_stmt* st = nullptr;
    bool cached = false;
    auto it = cache_.find(sql);
    // A cached statement that is still being stepped cannot be rebound, so a nested call with the
    // same text prepares its own copy. That copy stays out of the cache and is finalized at the
    // end of the call.
    if (it != cache_.end() && !sqlite3_stmt_busy(it->second)) {
      st = it->second;
      cached = true;
    } else {
      int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
      if (rc != SQLITE_OK) engine::store::throwSqlite(db_, rc);
      if (it == cache_.end()) {
        cache_[sql] = st;
        cached = true;
      }
    }
    for (const auto& [name, value] : params) {
      // Names carry their colon, as in ":k". For a name the statement does not use the index is 0,
      // and SQLite rejects that bind without touching the other parameters.
      int index = sqlite3_bind_parameter_index(st, name.c_str());
      if (const auto* i = std::get_if<std::int64_t>(&value)) {
        sqlite3_bind_int64(st, index, *i);
      } else if (const auto* d = std::get_if<double>(&value)) {
        sqlite3_bind_double(st, index, *d);
      } else if (const auto* s = std::get_if<std::string>(&value)) {
        sqlite3_bind_text(st, index, s->c_str(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
      } else {
        // Whatever is not an integer, a double or a string is bound as NULL.
        sqlite3_bind_null(st, index);
      }
    }
    int columns = sqlite3_column_count(st);
    // The sink learns the column names even when no row follows; a statement without result
    // columns, such as a plain INSERT, reports none.
    if (sink && columns > 0) {
      std::vector<std::string> names;
      for (int c = 0; c < columns; ++c) names.push_back(sqlite3_column_name(st, c));
      sink->columns(names);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      // Stepping goes on without a sink, because the statement's effects are complete only once it
      // reaches SQLITE_DONE.
      if (!sink) continue;
      std::vector<engine::Value> row;
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(st, c))); break;
          case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, c)); break;
          case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
          default: row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        }
      }
      sink->row(row);
    }
    // Message and code are taken before the reset and finalize below, since later SQLite calls may
    // overwrite the connection's error state. The text is copied because SQLite owns the buffer.
    std::string message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    int extended = sqlite3_extended_errcode(db_);
    // Resetting on failure as well as success makes the cached statement usable again, and
    // clearing the bindings keeps one call's values from leaking into the next.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (!cached) sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw engine::store::errorFromSqlite(extended, message);
  }
  void beginTransaction() override { engine::store::exec(db_, "BEGIN"); }
  void commit() override { engine::store::exec(db_, "COMMIT"); }
  void rollback() override { engine::store::exec(db_, "ROLLBACK"); }
  // SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK, so no separate
  // flag has to be kept.
  bool inTransaction() override { return sqlite3_get_autocommit(db_) == 0; }
  void createDatabase(const std::string&, const std::string&, bool) override { unsupported(); }
  void createTable(const engine::TableDef&) override { unsupported(); }
  void callSystemProcedure(const std::string&, const std::vector<engine::Value>&, RowSink*) override {
    unsupported();
  }
  // A later definition under the same name replaces the earlier one. Names are compared exactly,
  // including case.
  void createProcedure(const engine::script::RoutineDef& def) override { procedures_[def.name] = def; }
  void createFunction(const engine::script::RoutineDef&) override { unsupported(); }
  void createTrigger(const engine::script::TriggerDef&) override { unsupported(); }
  void createView(const engine::script::ViewDef&) override { unsupported(); }
  void grant(const engine::script::GrantDef&) override { unsupported(); }
  std::optional<engine::script::RoutineDef> findProcedure(const std::string& name) override {
    auto it = procedures_.find(name);
    if (it == procedures_.end()) return std::nullopt;
    return it->second;
  }
  // No stored functions exist here, as createFunction refuses them, so a lookup finds nothing.
  std::optional<engine::script::RoutineDef> findFunction(const std::string&) override {
    return std::nullopt;
  }
  const engine::functions::FunctionEnvironment& functionEnvironment() override {
    return environment_;
  }

 private:
  // Throws rather than doing nothing, so that a script needing more than this host offers cannot
  // pass as a valid measurement.
  [[noreturn]] static void unsupported() { throw std::logic_error("not needed by the benchmark"); }

  engine::functions::FunctionEnvironment environment_;
  sqlite3* db_ = nullptr;
  // Entries are added but never evicted; they live until the destructor. That suits a run with few
  // distinct texts, as values travel in parameters and not in the SQL.
  std::unordered_map<std::string, sqlite3_stmt*> cache_;  // as the engine's connection
  std::map<std::string, engine::script::RoutineDef> procedures_;
};

// The primary key is what makes INSERT OR IGNORE skip a card that already has a balance row.
// Without it each line would add another row for its card.
const char* const kTables =
    "CREATE TABLE moves (kCis TEXT, Poc REAL);"
    "CREATE TABLE balance (kCis TEXT PRIMARY KEY, z REAL);";

// The same line inserted in both runs: 1,000 cards in turn.
void insertMoves(BenchHost& host, int rows) {
  host.beginTransaction();
  for (int i = 0; i < rows; ++i) {
    // Quantities run from 0.5 to 6.5 in whole steps, which doubles hold exactly, so the totals can
    // be compared as text. With 100000 rows there are 1000 cards and a total of 349995.
    host.execute("INSERT INTO moves VALUES (:k, :p)",
                 {{":k", "K" + std::to_string(i % 1000)}, {":p", 0.5 + (i % 7)}}, nullptr);
  }
  host.commit();
}

// Returns the time of the inserts including the commit. The check string, read after the clock has
// stopped, holds the number of balance rows and their total, and main compares it with the
// dialect's.
bench::Times runBaseline(int rows, std::string& check) {
  BenchHost host;
  engine::store::exec(host.db(), kTables);
  engine::store::exec(host.db(),
                      "CREATE TRIGGER moves_ai AFTER INSERT ON moves BEGIN "
                      "INSERT OR IGNORE INTO balance VALUES (NEW.kCis, 0); "
                      "UPDATE balance SET z = z + NEW.Poc WHERE kCis = NEW.kCis; END");
  const bench::Stopwatch watch;
  insertMoves(host, rows);
  const bench::Times s = watch.elapsed();
  engine::store::Statement sum(host.db(), "SELECT COUNT(*) || '/' || SUM(z) FROM balance");
  sum.step();
  check = sum.columnText(0);
  return s;
}

// Sets up the same tables and lines as runBaseline, but the booking goes through the interpreter.
// The procedure and trigger are defined before the clock starts, while the first preparation of
// the statements they run falls inside the measured time.
bench::Times runDialect(int rows, std::string& check) {
  BenchHost host;
  engine::store::exec(host.db(), kTables);
  engine::script::Interpreter interpreter(host);
  interpreter.runText(R"(
CREATE PROCEDURE sp_Book ( kCis Char(5), Poc Numeric(9,3) )
BEGIN
  INSERT OR IGNORE INTO balance VALUES (:kCis, 0);
  UPDATE balance SET z = z + :Poc WHERE kCis = :kCis;
END;
)",
                      nullptr);
  // Filled in by hand because BenchHost has no createTrigger. The definition has to be complete
  // before nativeTriggerSql reads it below.
  auto stored = std::make_shared<engine::script::StoredTrigger>();
  engine::script::StoredTrigger& trigger = *stored;
  trigger.def.name = "moves_After_Insert";
  trigger.def.table = "moves";
  trigger.def.body =
      "BEGIN\n"
      "  EXECUTE PROCEDURE sp_Book(__new.kCis, __new.Poc);\n"
      "END";
  // Named in the order of the moves table's columns; the same list goes into the generated
  // trigger.
  trigger.columns = {"kCis", "Poc"};
  // The lookup ignores the name it is asked for, there being just one trigger. It captures stored
  // by reference, so inserts into moves have to happen while this function is still running.
  engine::script::registerTriggerFunction(host.db(), interpreter,
                                          [&](const std::string&) { return stored; });
  engine::store::exec(host.db(), engine::script::nativeTriggerSql({trigger.def}, trigger.columns));
  const bench::Stopwatch watch;
  insertMoves(host, rows);
  const bench::Times s = watch.elapsed();
  engine::store::Statement sum(host.db(), "SELECT COUNT(*) || '/' || SUM(z) FROM balance");
  sum.step();
  check = sum.columnText(0);
  return s;
}

// The same two runs on a connection to a dictionary, as the programs run them: dictionary
// tables (whose rows the store checks and normalises), the connection's rights and links guard
// on every statement, and the procedure and trigger read from the catalog. The native trigger
// is created on the same dictionary tables, so both runs carry the store's own costs.
bench::Times runOnDictionary(const std::filesystem::path& work, int rows, bool dialect,
                             std::string& check) {
  // Each side gets its own directory, cleared first, so neither sees tables left by the other or
  // by an interrupted run.
  std::filesystem::path dir = work / (dialect ? "dialect" : "native");
  std::filesystem::remove_all(dir);
  // Removes the directory on normal return and on an exception alike. The error_code overload
  // keeps the destructor from throwing.
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup{dir};
  bench::Times seconds;
  {
    // The session lives in this inner block, so it is gone before cleanup deletes the files under
    // it.
    engine::store::Dictionary::create(dir / "bench.add", "bench", false);
    auto c = engine::connection::Session::toDictionary(dir / "bench.add", "AdsSys", "bench");
    // The index gives the UPDATE in both triggers a key by which to find the card's balance row.
    c->runScript(R"(
CREATE TABLE moves ( kCis Char(5), Poc Numeric(9,3) ) IN DATABASE;
CREATE TABLE balance ( kCis Char(5), z Numeric(12,3) ) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'balance', 'balance.adi', '[KCIS]', 'kCis', '', 2051, 512, '' );
)",
                 {}, nullptr);
    if (dialect) {
      c->runScript(R"(
CREATE PROCEDURE sp_Book ( kCis Char(5), Poc Numeric(9,3) )
BEGIN
  INSERT OR IGNORE INTO balance VALUES (:kCis, 0);
  UPDATE balance SET z = z + :Poc WHERE kCis = :kCis;
END;
CREATE TRIGGER moves_After_Insert ON moves AFTER INSERT
BEGIN
  EXECUTE PROCEDURE sp_Book(__new.kCis, __new.Poc);
END NO MEMOS NO TRANSACTION PRIORITY 1;
)",
                   {}, nullptr);
    } else {
      // Created directly on the SQLite connection, with the same body as in runBaseline, so the
      // booking itself bypasses the interpreter.
      engine::store::exec(c->db(),
                          "CREATE TRIGGER moves_ai AFTER INSERT ON moves BEGIN "
                          "INSERT OR IGNORE INTO balance VALUES (NEW.kCis, 0); "
                          "UPDATE balance SET z = z + NEW.Poc WHERE kCis = NEW.kCis; END");
    }
    const bench::Stopwatch watch;
    c->beginTransaction();
    for (int i = 0; i < rows; ++i) {
      // The longest card, K999, fits Char(5), and the single decimal of the quantities fits
      // Numeric(9,3), so the columns lose nothing of the values.
      c->execute("INSERT INTO moves VALUES (:k, :p)",
                 {{":k", "K" + std::to_string(i % 1000)}, {":p", 0.5 + (i % 7)}}, nullptr);
    }
    c->commit();
    seconds = watch.elapsed();
    engine::store::Statement sum(c->db(), "SELECT COUNT(*) || '/' || SUM(z) FROM balance");
    sum.step();
    check = sum.columnText(0);
  }
  return seconds;
}

}  // namespace

// Returns 2 for unusable options, 1 when a run throws or the two sides of a pair disagree, and 0
// otherwise.
int main(int argc, char** argv) {
  bench::Options options;
  options.rows = {100000};
  options.work = bench::defaultWorkDirectory("bench-trigger-path");
  if (!bench::parseOptions(argc, argv, options,
                           "bench_trigger_path [--rows N] [--rounds R] [--work DIR]"))
    return 2;
  const int rows = static_cast<int>(options.rows.front());
  try {
    bench::Times base, dialect, nativeDict, dialectDict;
    std::string baseCheck, dialectCheck, nativeDictCheck, dialectDictCheck;
    // All four measurements take turns within a round, so a slow spell of the machine does not
    // fall on one side only. The check strings are overwritten each time, so the last round's are
    // the ones compared.
    for (int round = 0; round < options.rounds; ++round) {
      base.keepBest(runBaseline(rows, baseCheck));
      dialect.keepBest(runDialect(rows, dialectCheck));
      nativeDict.keepBest(runOnDictionary(options.work, rows, false, nativeDictCheck));
      dialectDict.keepBest(runOnDictionary(options.work, rows, true, dialectDictCheck));
    }
    // The dictionary runs delete just their own subdirectories; this removes the directory around
    // them.
    std::filesystem::remove_all(options.work);
    std::printf("rows %d, work directory %s, best of %d rounds (wall clock, processor)\n", rows,
                options.work.c_str(), options.rounds);
    auto line = [&](const char* what, const bench::Times& t) {
      std::printf("%-26s %7.3f s %7.3f s  %.0f rows/s\n", what, t.wall, t.cpu, rows / t.wall);
    };
    std::printf("in memory:\n");
    line("native SQLite trigger", base);
    line("dialect trigger + proc.", dialect);
    std::printf("ratio (dialect / native) %.2f wall clock, %.2f processor\n",
                dialect.wall / base.wall, dialect.cpu / base.cpu);
    // Times are comparable only if both triggers did the same work, so a difference in card count
    // or total fails the benchmark.
    if (baseCheck != dialectCheck) {
      std::fprintf(stderr, "balances differ: native %s, dialect %s\n", baseCheck.c_str(),
                   dialectCheck.c_str());
      return 1;
    }
    std::printf("balances agree           %s (cards/total)\n", baseCheck.c_str());
    std::printf("on a dictionary connection (checked tables, rights guard, catalog routines):\n");
    line("native SQLite trigger", nativeDict);
    line("dialect trigger + proc.", dialectDict);
    std::printf("ratio (dialect / native) %.2f wall clock, %.2f processor  (target: at most 1.30)\n",
                dialectDict.wall / nativeDict.wall, dialectDict.cpu / nativeDict.cpu);
    // Returning here keeps printResult from reporting a ratio for runs that disagree.
    if (nativeDictCheck != dialectDictCheck) {
      std::fprintf(stderr, "dictionary balances differ: native %s, dialect %s\n",
                   nativeDictCheck.c_str(), dialectDictCheck.c_str());
      return 1;
    }
    // Only the dictionary pair is held to the 1.3 target; the in-memory ratio is printed above for
    // information.
    bench::printResult("dialect trigger + procedure / native trigger (dictionary)", dialectDict,
                       nativeDict, 1.3);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_trigger_path: %s\n", e.what());
    return 1;
  }
  return 0;
}
