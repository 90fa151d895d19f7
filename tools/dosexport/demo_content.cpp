/*
 * Fills the tables of a DOS export with made-up canteen data and hands them to an ExportSink one
 * table at a time. generateExport() writes the catalogue, then for each organization its own
 * tables and, in ascending order, the tables of each year. A YearBuilder first simulates its year:
 * menus give consumption, consumption gives receipts and issues, and these move stock layers and
 * balances together; the gathered rows are written after that. The stock is shared by an
 * organization's builders, so one year's closing layers are the next year's opening ones. Amounts
 * stay whole numbers until a row is built.
 */
#include "tools/dosexport/demo_content.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>

#include "shared/run/dictionary_tables.h"
#include "tools/dosexport/dos_layouts.h"

namespace dosexport {
namespace {

using engine::Value;
using Milli = std::int64_t;  // quantities in thousandths
using Price = std::int64_t;  // prices in hundred-thousandths

Value qty(Milli m) { return static_cast<double>(m) / 1000.0; }
Value price(Price p) { return static_cast<double>(p) / 100000.0; }
Value integer(std::int64_t i) { return i; }

// Adding 100 and cutting the first character pads with a zero: 7 gives "107", then "07". n must be
// 0 to 99; four() works the same way for 0 to 9999.
std::string two(int n) { return std::to_string(n + 100).substr(1); }
std::string four(int n) { return std::to_string(n + 10000).substr(1); }
std::string dateText(int y, int m, int d) { return std::to_string(y) + two(m) + two(d); }

// Rounds a quotient half away from zero.
std::int64_t roundDiv(std::int64_t num, std::int64_t den) {
  // den must be positive. Division truncates towards zero, so for -5 / 2 q is -2 and r is -1; 2 *
  // 1 >= 2 holds and the result is -3. The direction comes from num because q can be 0, as for -1
  // / 2.
  const std::int64_t q = num / den, r = num % den;
  if (2 * (r < 0 ? -r : r) >= den) return q + (num < 0 ? -1 : 1);
  return q;
}

struct Card {
  const char* code;
  const char* name;
  const char* unit;
  const char* category;
  Price basePrice;
  Milli opening;  // opening stock of the first year
};
// A card's position here is its identity in the rest of the code: stock, needs and balances are
// indexed by it and monthPrice() computes with it, so moving a card changes prices and row order.
const Card kCards[] = {
    {"00101", "Mlieko polotučné", "l", "01", 62000, 40000},
    {"00102", "Maslo", "kg", "01", 680000, 3000},
    {"00105", "Tvaroh jemný", "kg", "01", 420000, 2000},
    {"00201", "Zemiaky", "kg", "02", 45000, 120000},
    {"00202", "Cibuľa žltá", "kg", "02", 60000, 15000},
    {"00203", "Mrkva", "kg", "02", 55000, 20000},
    {"00206", "Špenát mrazený", "kg", "02", 239990, 5000},
    {"00301", "Múka hladká", "kg", "03", 79000, 25000},
    {"00302", "Cukor kryštálový", "kg", "03", 52000, 20000},
    {"00304", "Olej slnečnicový", "l", "03", 149000, 10000},
    {"00305", "Ryža guľatozrnná extra kvalita", "kg", "03", 99000, 10000},
    {"00401", "Chlieb konzumný", "kg", "04", 129000, 0},
    {"00501", "Kuracie prsia", "kg", "05", 495000, 0},
    {"00502", "Bravčové stehno", "kg", "05", 535000, 0},
    {"00601", "Čaj ovocný", "kg", "06", 1150000, 1000},
    {"00602", "Džem jahodový", "kg", "06", 310000, 2000},
    {"00701", "Vajcia", "ks", "07", 15000, 300000},
};
constexpr int kCardCount = sizeof kCards / sizeof kCards[0];

// The callers use the result as an index at once, so each card code in a recipe must be listed in
// kCards.
int cardIndex(const std::string& code) {
  for (int i = 0; i < kCardCount; ++i)
    if (code == kCards[i].code) return i;
  return -1;
}

// gross is in thousandths of the card's unit: 120 of a card kept in kg is 0.12 kg, 1000 of one
// kept in ks is one piece.
struct Item {
  int por, pox;
  const char* card;  // "" for water
  Milli gross;       // per full portion
};
struct Recipe {
  const char* code;
  const char* allergens;
  std::vector<Item> items;
};
const std::vector<Recipe>& recipes() {
  // Built on the first call and kept for the program's life, so the reference recipe() returns
  // into it stays valid.
  static const std::vector<Recipe> r = {
      {"01.002", "1,7", {{1, 1, "00501", 120}, {2, 1, "00201", 200}, {3, 1, "00301", 20},
                         {4, 1, "00701", 1000}, {5, 1, "00102", 5}, {5, 2, "00304", 5}}},
      {"02.015", "7,9", {{1, 1, "00202", 20}, {2, 1, "00203", 30}, {3, 1, "00206", 40},
                         {4, 1, "00101", 50}}},
      {"03.001", "", {{1, 1, "", 250}, {2, 1, "00601", 2}, {3, 1, "00302", 10}}},
      {"04.010", "1,7", {{1, 1, "00401", 50}, {2, 1, "00102", 10}, {3, 1, "00602", 15}}},
      {"05.020", "7", {{1, 1, "00305", 60}, {2, 1, "00101", 150}, {3, 1, "00302", 10}}},
  };
  return r;
}
const Recipe& recipe(const std::string& code) {
  for (const auto& r : recipes())
    if (code == r.code) return r;
  throw std::logic_error("no recipe " + code);
}

struct Group {
  // Must be 'A' to 'D': dayConsumption() uses letter - 'A' as an index into four slots, and a menu
  // row has one column for each of the four letters.
  char letter;
  const char* name;
  int factorTenths;  // quantity factor of the age group
  int diners;        // usual count
};

struct Organization {
  std::string ico, por, name, manager, cook1, cook2;
  int firstMonth;
  bool kindergarten;
  std::vector<Group> groups;
  // meal code -> recipes of that meal
  std::vector<std::pair<std::string, std::vector<std::string>>> menu;
};

std::vector<Organization> organizations(int count) {
  std::vector<Organization> out;
  out.push_back({"12345678", "1", "Školská jedáleň Hviezdoslavova", "Mária Kováčová",
                 "Jana Hrubá", "Zuzana Šťastná", 9, false,
                 {{'A', "Žiaci 1. stupeň ZŠ", 8, 85}, {'B', "Žiaci 2. stupeň ZŠ", 10, 60},
                  {'C', "Dospelí stravníci", 12, 12}, {'D', "Cudzí stravníci", 12, 3}},
                 {{"3", {"02.015", "01.002", "03.001"}}}});
  out.push_back({"87654321", "2", "MŠ Ďumbierska", "Oľga Ďurišová", "Eva Čierna", "", 1, true,
                 {{'A', "Deti 3-6 rokov", 6, 22}, {'C', "Zamestnanci MŠ", 12, 4}},
                 {{"2", {"04.010", "03.001"}}, {"3", {"02.015", "01.002"}}, {"4", {"05.020"}}}});
  // Further organizations are copies of the first two with a new number and name: 3 takes out[1],
  // the kindergarten, and 4 takes out[0], the school.
  for (int i = 3; i <= count; ++i) {
    Organization o = out[i % 2];
    o.ico = std::to_string(30000000 + 1111 * i);
    o.por = std::to_string(i);
    o.name = (o.kindergarten ? "MŠ Ružová " : "ZŠ Lipová ") + std::to_string(i);
    out.push_back(o);
  }
  // Both templates are built whatever the count, so a count of 1 drops the second here.
  out.resize(count);
  return out;
}

int isoWeek(int y, int m, int d) {
  namespace ch = std::chrono;
  const ch::sys_days date{ch::year{y} / ch::month{static_cast<unsigned>(m)} /
                          ch::day{static_cast<unsigned>(d)}};
  const int wd = static_cast<int>(ch::weekday{date}.iso_encoding());  // 1 = Monday
  // An ISO week belongs to the year its Thursday falls in, so the weeks are counted from 1 January
  // of that year. For Wednesday 2019-01-16, wd is 3 and Thursday is the 17th, 16 days after 1
  // January; 16 / 7 + 1 gives week 3.
  const ch::sys_days thursday = date + ch::days{4 - wd};
  const ch::year_month_day t{thursday};
  const ch::sys_days jan1{t.year() / ch::January / 1};
  return static_cast<int>((thursday - jan1).count() / 7 + 1);
}

// The first and third Wednesday of a month.
std::vector<int> cookingDays(int y, int m) {
  namespace ch = std::chrono;
  std::vector<int> out;
  // Days 1 to 28 hold exactly four Wednesdays, so three are found in any month and out[2] exists.
  // The first falls on day 1 to 7, the third on 15 to 21.
  for (unsigned d = 1; d <= 28 && out.size() < 3; ++d) {
    const ch::sys_days date{ch::year{y} / ch::month{static_cast<unsigned>(m)} / ch::day{d}};
    if (ch::weekday{date} == ch::Wednesday) out.push_back(static_cast<int>(d));
  }
  return {out[0], out[2]};
}

// Stock of one card in price layers, oldest first.
struct Layer {
  Price price;
  Milli quantity;
};

// Per (card, price): opening quantity and monthly receipts and issues.
struct Balance {
  Milli opening = 0;
  // Indexed by month number, 1 to 12; slot 0 stays zero.
  Milli in[13] = {};
  Milli out[13] = {};
};

struct Line {
  std::string card;
  Price price;
  Milli quantity;
};

// The rows the demo writes into each table, by DOS code.
using TableContents = std::map<std::string, std::function<void()>>;

// Every table of `kind` the table of tables lists, in its order, named by `nameOf` its code;
// a table the demo has no rows for is written empty.
void writeTables(runmodel::DictionaryKind kind,
                 const std::function<std::string(const std::string&)>& nameOf,
                 const TableContents& contents, ExportSink& sink) {
  for (const auto& row : runmodel::importedTables(kind)) {
    const std::string code(row.dosCode);
    sink.beginTable(nameOf(code), code);
    // The function runs between beginTable() and endTable(), so it must do no more with the sink
    // than send rows.
    if (const auto it = contents.find(code); it != contents.end()) it->second();
    sink.endTable();
  }
}

// Simulates one organization's year, then writes its tables. The organization, the stock and the
// sink are held by reference and must outlive the builder. A builder is good for one run():
// balances and document numbers build up in it, and a second run would add opening stock again.
class YearBuilder {
 public:
  YearBuilder(const Organization& org, int year, int firstMonth, std::vector<std::vector<Layer>>& stock,
              long extraLines, ExportSink& sink)
      : org_(org), year_(year), firstMonth_(firstMonth), stock_(stock), extra_(extraLines),
        sink_(sink) {}

  void run() {
    // Must come first, as it copies the stock before receipts and issues change it. The tables
    // come last because the rows of several of them grow side by side, month by month, while the
    // sink takes one table at a time.
    openingEntries();
    for (int m = firstMonth_; m <= 12; ++m) month(m);
    extraReceipts();
    writeTables(
        runmodel::DictionaryKind::Year, [&](const std::string& code) { return table(code); },
        tableContents(), sink_);
  }

 private:
  std::string table(const std::string& code) const { return yearTableName(org_.por, year_, code); }

  // Each layer with stock gives one kapo line, numbered on across all cards, and the opening
  // quantity of its balance. In the first year these are the opening amounts of kCards, later what
  // the year before left.
  void openingEntries() {
    const std::string date = dateText(year_, firstMonth_, 1);
    int line = 0;
    for (int c = 0; c < kCardCount; ++c)
      for (const Layer& l : stock_[c]) {
        if (l.quantity == 0) continue;
        opening_.push_back({date, kCards[c].code, l.price, ++line, l.quantity});
        balances_[{c, l.price}].opening += l.quantity;
      }
  }

  // The factor in tenths and the half portion share one division by 20, so the value is rounded
  // once. For 21 half portions of 5 at factor 6, 21 * 5 * 6 * 1 = 630 and 630 / 20 = 31.5, giving
  // 32; full portions double the product to 1260 and give 63.
  static Milli portionShare(int portions, Milli gross, int factorTenths, bool half) {
    // portions x gross x factor x (1 or 0.5), rounded to a thousandth.
    return roundDiv(std::int64_t{portions} * gross * factorTenths * (half ? 1 : 2), 20);
  }

  void month(int m) {
    const auto days = cookingDays(year_, m);
    // What the month's cooking needs, to buy it at the month's start.
    std::map<int, Milli> needs;
    for (int d : days) {
      const std::string date = dateText(year_, m, d);
      std::map<int, Milli> perCard;
      dayConsumption(date, m, d, perCard);
      for (auto [c, q] : perCard) needs[c] += q;
      dayNeeds_.push_back({date, perCard});
    }
    // Must come before the issues: it raises each card to at least the need of both days, and
    // issue() relies on finding that much in the layers.
    receipt(m, needs);
    for (auto& [date, perCard] : dayNeeds_) issue(date, m, perCard);
    // Holds one month's days; left uncleared, the next month would issue them again.
    dayNeeds_.clear();
  }

  void dayConsumption(const std::string& date, int m, int d, std::map<int, Milli>& perCard) {
    // Diner counts vary a little from day to day.
    std::map<char, int> diners;
    // The remainder 0 to 4 less 2 shifts the count by -2 to 2, the same way on each run. On
    // 2018-01-03 group 'A' (65) gives (3 + 1 + 65) % 5 - 2 = 2, so 22 children become 24. The
    // smallest usual count is 3, so no group drops to zero.
    for (const auto& g : org_.groups) diners[g.letter] = g.diners + (d + m + g.letter) % 5 - 2;
    for (const auto& g : org_.groups) {
      std::vector<Value> row = {date, "1", std::string(1, g.letter), "1"};
      // The noev layout has six count fields in meal order, so a meal the menu lacks still needs
      // its 0.
      for (const char* meal : {"1", "2", "3", "4", "5", "6"}) {
        bool served = false;
        for (const auto& [code, dishes] : org_.menu) served = served || code == meal;
        row.push_back(integer(served ? diners[g.letter] : 0));
      }
      noev_.push_back(std::move(row));
    }
    for (const auto& [meal, dishes] : org_.menu) {
      int order = 0;
      for (const auto& dish : dishes) {
        ++order;
        // The youngest eat a half portion of the lunch main course twice a year.
        const bool halfForA = org_.kindergarten && dish == "01.002" && (m == 3 || m == 10) &&
                              d <= 7;
        std::vector<Value> menuRow = {date, "1", meal, integer(order),
                                      integer(isoWeek(year_, m, d)), dish, "I"};
        // All four columns are filled: empty text for a letter the organization lacks, P for the
        // half portion, C otherwise.
        for (char letter : {'A', 'B', 'C', 'D'}) {
          bool eats = false;
          for (const auto& g : org_.groups) eats = eats || g.letter == letter;
          menuRow.push_back(std::string(!eats ? "" : (letter == 'A' && halfForA) ? "P" : "C"));
        }
        jeev_.push_back(std::move(menuRow));
        for (const Item& item : recipe(dish).items) {
          Milli byGroup[4] = {0, 0, 0, 0};
          for (const auto& g : org_.groups)
            byGroup[g.letter - 'A'] =
                portionShare(diners[g.letter], item.gross, g.factorTenths,
                             g.letter == 'A' && halfForA);
          // Summed from the rounded shares, not rounded from the whole, so the group columns add
          // up to the total exactly. Potatoes at 200 for 24 diners of 'A' (factor 6) and 3 of 'C'
          // (factor 12) give 2880 + 720 = 3600, or 3.6 kg.
          const Milli total = byGroup[0] + byGroup[1] + byGroup[2] + byGroup[3];
          nopo_.push_back({date, "1", meal, dish, "I", integer(item.por), integer(item.pox),
                           qty(total), item.card, qty(byGroup[0]), qty(byGroup[1]),
                           qty(byGroup[2]), qty(byGroup[3]), qty(total)});
          // Water has a nopo row but no card, so it is neither bought nor issued. A card used by
          // several dishes of the day is summed, which gives issue() one quantity per card.
          if (*item.card) perCard[cardIndex(item.card)] += total;
        }
      }
    }
  }

  // Adds 0, 3 or 6 percent, repeating every three months. Card 0 with base 62000 costs 62000 in
  // month 3, 62000 + 62000 * 3 * 1 / 100 = 63860 in month 1 and 65720 in month 2. These changes
  // are what splits a card's stock into several layers.
  static Price monthPrice(int card, int m) {
    const Price base = kCards[card].basePrice;
    return base + base * 3 * ((m + card) % 3) / 100;
  }

  Milli onHand(int c) const {
    Milli sum = 0;
    for (const Layer& l : stock_[c]) sum += l.quantity;
    return sum;
  }

  // Keeps one layer per card and price: an equal price adds to the layer where it stands, which
  // keeps its age, and a new price goes to the back as the newest. Opening lines and balances need
  // this, as card and price form their key.
  void addToStock(int c, Price p, Milli q) {
    for (Layer& l : stock_[c])
      if (l.price == p) {
        l.quantity += q;
        return;
      }
    stock_[c].push_back({p, q});
  }

  void receipt(int m, const std::map<int, Milli>& needs) {
    std::vector<Line> lines;
    for (auto [c, need] : needs) {
      const Milli missing = need - onHand(c);
      if (missing <= 0) continue;
      // Cutting to whole units and adding two leaves 1.001 to 2.000 units over: 3600 missing gives
      // (3 + 2) * 1000 = 5000, and 1000 missing gives 3000.
      const Milli buy = (missing / 1000 + 2) * 1000;  // whole units, a little to spare
      lines.push_back({kCards[c].code, monthPrice(c, m), buy});
    }
    // A month fully covered by stock makes no document and uses up no receipt number.
    if (lines.empty()) return;
    addReceipt(dateText(year_, m, 2), m, lines);
  }

  void addReceipt(const std::string& date, int m, const std::vector<Line>& lines) {
    static const char* kSuppliers[][2] = {{"31411801", "Mliečna farma Hrušov s.r.o."},
                                         {"36222114", "Mäsiarstvo Ďurčo s.r.o."},
                                         {"45111227", "Zelovoc Šťastný"},
                                         {"35718620", "Veľkoobchod Gazdovka a.s."}};
    const std::string doc = four(++receiptCount_);
    std::int64_t exact = 0;  // in 1e-8
    int n = 0;
    for (const Line& l : lines) {
      const int c = cardIndex(l.card);
      // Stock and balance must change by the same quantity, or the closing balance in kaes would
      // differ from the layers carried into the next year.
      addToStock(c, l.price, l.quantity);
      balances_[{c, l.price}].in[m] += l.quantity;
      exact += l.quantity * l.price;
      prpo_.push_back({doc, date, integer(++n), l.card, price(l.price), qty(l.quantity)});
    }
    // A quantity in 1e-3 times a price in 1e-5 is in 1e-8, so a cent is 1000000 of these units.
    // 2000 at 63860 gives 127720000, which rounds to 128 cents, and the rounding is 280000,
    // written as 0.0028. The exact sum is the rounded total less the rounding.
    const std::int64_t cents = roundDiv(exact, 1000000);
    const std::int64_t rounding = cents * 1000000 - exact;
    const auto supplier = kSuppliers[receiptCount_ % 4];
    prev_.push_back({doc, date, "01", supplier[0], "01", org_.manager,
                     "DL " + std::to_string(year_ % 100) + "/" + four(receiptCount_ * 7 % 10000),
                     date, static_cast<double>(cents) / 100.0,
                     static_cast<double>(rounding) / 1e8});
  }

  // A quantity that spans layers gives one line per layer, each with that layer's price. With
  // layers of 3000 and 5000, a want of 3600 takes 3000 from the first, which is then erased, and
  // 600 from the second.
  void issue(const std::string& date, int m, const std::map<int, Milli>& perCard) {
    const std::string doc = four(++issueCount_);
    int n = 0;
    for (auto [c, want] : perCard) {
      Milli left = want;
      auto& layers = stock_[c];
      // The oldest layer first; an emptied layer goes.
      while (left > 0) {
        Layer& l = layers.front();
        const Milli take = std::min(left, l.quantity);
        vypo_.push_back({doc, date, "1", integer(++n), kCards[c].code, price(l.price), qty(take),
                         integer(1)});
        balances_[{c, l.price}].out[m] += take;
        l.quantity -= take;
        left -= take;
        // Must stay the last step, since erase() invalidates l. An empty layer left in front would
        // make take 0, and the loop would not end.
        if (l.quantity == 0) layers.erase(layers.begin());
      }
    }
    vyev_.push_back({doc, date, "1", "10", "01",
                     org_.kindergarten ? "Strava - desiata až olovrant" : "Strava - obedy",
                     date, org_.manager, integer(1)});
  }

  // Large exports: many more receipt lines, at the year's end so the issues stay as they are.
  void extraReceipts() {
    if (extra_ <= 0) return;
    const std::string date = dateText(year_, 12, 31);
    constexpr long kLinesPerDocument = 200;
    // 450 extra lines make documents of 200, 200 and 50 lines.
    for (long done = 0; done < extra_;) {
      std::vector<Line> lines;
      for (long i = 0; i < kLinesPerDocument && done < extra_; ++i, ++done) {
        const int c = static_cast<int>(done % kCardCount);
        // A card that comes round again in the same document takes a price one unit higher:
        // a receipt line is unique by document, card and price.
        const Price again = static_cast<Price>(i / kCardCount);
        // Any 17 consecutive values of done cover each card once, so i / kCardCount counts the
        // rounds even when a document starts in the middle of kCards. At i = 17 the price rises by
        // 0.00001. Quantities run from 1000 to 2500 in steps of 250.
        lines.push_back({kCards[c].code, monthPrice(c, 12) + again, 1000 + (done % 7) * 250});
      }
      // Goes into stock like any receipt, so the next year opens with these quantities and may
      // need to buy less.
      addReceipt(date, 12, lines);
    }
  }

  // The rows of each year table the demo fills, by DOS code.
  TableContents tableContents() {
    // The functions read the builder's members when writeTables() calls them, so they see the
    // finished year, and the map must not outlive the builder. Values stand in the field order of
    // the layouts in dos_layouts.cpp.
    return {
        {"cale", [&] {
          for (const auto& r : recipes()) sink_.row({r.code, "I", r.allergens});
        }},
        {"cdod", [&] {
          sink_.row({"31411801", "Mliečna farma Hrušov s.r.o.", "01"});
          sink_.row({"35718620", "Veľkoobchod Gazdovka a.s.", "02"});
          sink_.row({"36222114", "Mäsiarstvo Ďurčo s.r.o.", "01"});
          sink_.row({"45111227", "Zelovoc Šťastný", "01"});
        }},
        {"cnor", [&] {
          const std::string period = std::to_string(year_) + two(firstMonth_);
          for (const auto& g : org_.groups) {
            std::vector<Value> row = {period, std::string(1, g.letter), "1", g.name};
            for (const char* meal : {"1", "2", "3", "4", "5", "6"}) {
              bool served = false;
              for (const auto& [code, dishes] : org_.menu) served = served || code == meal;
              // Factor 8 and meal 3 give 8 * 12 + 5 * 3 = 111, written as 1.11, which fits the two
              // decimals of the field.
              const int hundredths = g.factorTenths * 12 + 5 * (meal[0] - '0');
              row.push_back(served ? static_cast<double>(hundredths) / 100.0 : 0.0);
            }
            sink_.row(std::move(row));
          }
        }},
        {"codo", [&] {
          sink_.row({"01", "Kuchyňa"});
          sink_.row({"02", org_.kindergarten ? "Trieda Lienky" : "Školský bufet"});
          sink_.row({"03", "Zamestnanci"});
          sink_.row({"04", "Cudzí stravníci"});
        }},
        {"cpoh", [&] {
          sink_.row({"01", "Nákup"});
          sink_.row({"02", "Vrátenie dodávateľov"});
          sink_.row({"10", "Výdaj do kuchyne"});
          sink_.row({"11", "Výdaj mimo kuchyne"});
          sink_.row({"12", "Manko a škody"});
        }},
        {"crok", [&] {
          const std::string ini = "[Jedáleň]\r\nNázov=" + org_.name +
                                  "\r\nVedúca=" + org_.manager +
                                  "\r\n[Ceny]\r\nZaokrúhľovanie=2\r\n"
                                  "Poznámka=Ceny potravín sú s DPH.\r\n";
          // The four year digits and the nine fixed ones fill the 13 characters of UPDATEREC, and
          // the number uses all eight decimals of ROZ.
          sink_.row({std::to_string(year_), 0.12345678, std::to_string(year_) + "123115304", ini});
        }},
        {"jeev", [&] { rows(jeev_); }},
        {"kaev", [&] {
          for (const Card& c : kCards) sink_.row({c.code, c.name, c.unit, c.category});
        }},
        {"kapo", [&] {
          for (const auto& o : opening_)
            sink_.row({o.date, o.card, price(o.price), integer(o.line), qty(o.quantity)});
        }},
        {"kaes", [&] {
          // One row per card and price, ordered by card position and then price. Layers used up
          // during the year are included, because nothing is removed from balances_.
          for (const auto& [key, b] : balances_) {
            std::vector<Value> row = {kCards[key.first].code, price(key.second), qty(b.opening)};
            Milli z = b.opening;
            for (int m = 1; m <= 12; ++m) {
              // Months before the start get zeros in all three fields, the closing one too, while
              // Z00 still shows the opening quantity.
              if (m < firstMonth_) {
                row.insert(row.end(), {qty(0), qty(0), qty(0)});
                continue;
              }
              // Opening 3000, receipts of 5000 and issues of 3600 close the month at 4400. After
              // December z equals what is left in the layer.
              z += b.in[m] - b.out[m];
              row.insert(row.end(), {qty(b.in[m]), qty(b.out[m]), qty(z)});
            }
            sink_.row(std::move(row));
          }
        }},
        {"noev", [&] { rows(noev_); }},
        {"nopo", [&] { rows(nopo_); }},
        {"prev", [&] { rows(prev_); }},
        {"prpo", [&] { rows(prpo_); }},
        {"vyev", [&] { rows(vyev_); }},
        {"vypo", [&] { rows(vypo_); }},
    };
  }

  // Moves the rows out, so each list can be written once.
  void rows(std::vector<std::vector<Value>>& list) {
    for (auto& r : list) sink_.row(std::move(r));
    list.clear();
  }

  struct Opening {
    std::string date, card;
    Price price;
    int line;
    Milli quantity;
  };

  const Organization& org_;
  int year_;
  int firstMonth_;
  std::vector<std::vector<Layer>>& stock_;
  long extra_;
  ExportSink& sink_;
  int receiptCount_ = 0, issueCount_ = 0;
  std::vector<Opening> opening_;
  std::map<std::pair<int, Price>, Balance> balances_;
  std::vector<std::pair<std::string, std::map<int, Milli>>> dayNeeds_;
  std::vector<std::vector<Value>> noev_, nopo_, jeev_, prev_, prpo_, vyev_, vypo_;
};

}  // namespace

void generateExport(const ExportOptions& options, ExportSink& sink) {
  // All checks come before the first sink call, so a refused request writes nothing.
  if (options.organizations < 1 || options.organizations > 9)
    throw std::invalid_argument("the number of organizations must be 1 to 9");
  if (options.years.empty()) throw std::invalid_argument("at least one year is needed");
  // The range spans one hundred years, so the two-digit year in yearTableName() stays unique: 1990
  // gives 90 and 2089 gives 89.
  for (int y : options.years)
    if (y < 1990 || y > 2089) throw std::invalid_argument("year " + std::to_string(y) + " is out of range");
  std::vector<int> years = options.years;
  // Stock passes from year to year, so the years must be built in ascending order whatever order
  // the caller gave.
  std::sort(years.begin(), years.end());
  const auto orgs = organizations(options.organizations);

  sink.beginTable(catalogueName(), "corg");
  for (const auto& o : orgs)
    for (int y : years) sink.row({o.ico, o.por, o.name, std::to_string(y)});
  sink.endTable();

  for (const auto& o : orgs) {
    const TableContents contents = {
        {"cobd", [&] {
          // The first year starts at the organization's first month: with firstMonth 9 it gets 4
          // rows, and each later year 12.
          for (std::size_t i = 0; i < years.size(); ++i)
            for (int m = i == 0 ? o.firstMonth : 1; m <= 12; ++m)
              sink.row({std::to_string(years[i]) + two(m), o.manager, o.cook1, o.cook2,
                        integer(o.kindergarten ? 24 : 145 + m % 4),
                        integer(o.kindergarten ? 4 : 12)});
        }},
    };
    writeTables(runmodel::DictionaryKind::Organization,
                [&](const std::string& code) { return organizationTableName(o.por, code); },
                contents, sink);

    // Fresh for each organization, then handed to its builders in turn. A card with opening stock
    // starts with one layer at the base price, the others with none.
    std::vector<std::vector<Layer>> stock(kCardCount);
    for (int c = 0; c < kCardCount; ++c)
      if (kCards[c].opening) stock[c].push_back({kCards[c].basePrice, kCards[c].opening});
    for (std::size_t i = 0; i < years.size(); ++i)
      YearBuilder(o, years[i], i == 0 ? o.firstMonth : 1, stock, options.extraReceiptLines, sink)
          .run();
  }
}

}  // namespace dosexport
