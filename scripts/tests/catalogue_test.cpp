// The recipe catalogue spliced into qComUpdate2 follows the form a loader relies on: INSERTs of
// literal rows with fixed column lists, grouped by recipe (its row, its energy rows in the order
// of the age groups whose portion is not "-", its ingredient lines numbered from 1).
// Configured with another catalogue file (BRV_RECIPE_CATALOGUE), the same test checks a full
// edition before it ships.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A statement with three rows gives three of these, alike in table and columns. `line` is where
// the row's opening parenthesis stands, not its INSERT.
struct Insert {
  std::string table;
  std::string columns;
  std::vector<std::optional<std::string>> values;  // nullopt: NULL
  int line = 0;
};

// Compared as whole strings, so order and spacing count too. The positions serve as indexes
// further down: in bvcom_rec, 3 to 6 are the portions Hma to Hmd and 8 is War.
const std::map<std::string, std::string> kColumns = {
    {"bvcom_rec", "rCis, rDas, rNaz, Hma, Hmb, Hmc, Hmd, Mer, War, Vyr"},
    {"bvcom_ree",
     "rCis, rDas, Vek, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15"},
    {"bvcom_ret", "rCis, rDas, Por, Dop, Alt, Pot, Hra, Hrb, Hrc, Hrd, Cia, Cib, Cic, Cid, Wap"},
};

// Reads the rows of a catalogue file, one Insert per row in parentheses; throws
// std::runtime_error naming the line of the first statement that is not an INSERT of literals.
std::vector<Insert> readCatalogue(const std::string& text) {
  std::vector<Insert> out;
  // The lambdas below share `i` and `line`: each moves `i` past what it has read, and line feeds
  // passed among blanks or inside text literals raise `line`.
  std::size_t i = 0;
  int line = 1;
  auto fail = [&](const std::string& what) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
  };
  auto skipBlanks = [&] {
    // A tab is not a blank here, so one between tokens makes the next expectation fail.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r')) {
      if (text[i] == '\n') ++line;
      ++i;
    }
  };
  auto expect = [&](const std::string& word) {
    skipBlanks();
    if (text.compare(i, word.size(), word) != 0) fail("expected '" + word + "'");
    i += word.size();
  };
  auto literal = [&]() -> std::optional<std::string> {
    skipBlanks();
    if (i < text.size() && text[i] == '\'') {
      std::string value;
      // Has no end condition: it is left by the return at the closing quote or by the throw at the
      // end of the text.
      for (++i;; ++i) {
        if (i >= text.size()) fail("text literal not closed");
        if (text[i] == '\n') ++line;
        if (text[i] != '\'') {
          value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\'') {
          // Two quotes in a row stand for one: 'it''s' is read as it's. The extra step passes the
          // second quote, which would otherwise close the literal.
          value += '\'';
          ++i;
        } else {
          ++i;
          return value;
        }
      }
    }
    // Tested after the quote, so the text 'NULL' stays a text and only the bare word becomes
    // nullopt.
    if (text.compare(i, 4, "NULL") == 0) {
      i += 4;
      return std::nullopt;
    }
    std::size_t end = text.find_first_not_of("-0123456789.", i);
    // A number running to the end of the text is refused as well, since a closing parenthesis has
    // to follow. The number is kept as spelled, so "1.80" would not equal "1.8" in the tests.
    if (end == i || end == std::string::npos) fail("expected a literal");
    std::string number = text.substr(i, end - i);
    i = end;
    return number;
  };
  while (true) {
    skipBlanks();
    if (i >= text.size()) break;
    if (text.compare(i, 2, "//") == 0) {
      // Stops on the line feed, not behind it, so that skipBlanks counts the line.
      i = text.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    expect("INSERT INTO ");
    std::size_t open = text.find(" ( ", i);
    if (open == std::string::npos) fail("no column list");
    const std::string table = text.substr(i, open - i);
    i = open + 3;
    std::size_t close = text.find(" ) VALUES", i);
    if (close == std::string::npos) fail("no VALUES");
    const std::string columns = text.substr(i, close - i);
    // Nine is the length of " ) VALUES", as three above is that of " ( "; single spaces are part
    // of the form.
    i = close + 9;
    while (true) {
      expect("(");
      Insert row{table, columns, {}, line};
      while (true) {
        row.values.push_back(literal());
        skipBlanks();
        if (text.compare(i, 1, ",") != 0) break;
        ++i;
      }
      expect(")");
      out.push_back(std::move(row));
      skipBlanks();
      // Without a comma the statement has to end, which is why ( 'a' ) ( 'b' ) fails at the
      // semicolon check.
      if (text.compare(i, 1, ",") != 0) break;
      ++i;
    }
    expect(";");
  }
  return out;
}

std::string readFile(const std::string& path) {
  // Binary mode keeps line ends as they are in the file. A file that cannot be opened gives "",
  // which parses to no rows without throwing; the check for an empty catalogue in the grouping
  // test catches that.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds complete rows, key columns included, in file order, with NULL turned into the text "NULL".
struct Recipe {
  std::vector<std::string> row;
  std::vector<std::vector<std::string>> energy, lines;
};

std::size_t servedGroups(const Recipe& r) {
  std::size_t n = 0;
  // Portions "200", "-", "200", "250" count as 3.
  for (std::size_t g = 0; g < 4; ++g) n += r.row[3 + g] != "-";
  return n;
}

// The catalogue grouped by recipe, each group checked for its form.
std::map<std::string, Recipe> recipes(const std::vector<Insert>& inserts) {
  std::map<std::string, Recipe> out;
  // Points into the map; it stays valid while recipes are added, because std::map does not move
  // its elements.
  Recipe* current = nullptr;
  std::string key;
  std::size_t nextGroup = 0;
  for (const Insert& ins : inserts) {
    SCOPED_TRACE("statement at line " + std::to_string(ins.line));
    auto known = kColumns.find(ins.table);
    EXPECT_NE(known, kColumns.end()) << ins.table;
    // EXPECT only records the failure, and ASSERT cannot be used in a function that returns a
    // value, so the loop skips the row itself before `known` is dereferenced.
    if (known == kColumns.end()) continue;
    EXPECT_EQ(ins.columns, known->second);
    std::vector<std::string> v;
    for (const auto& value : ins.values) v.push_back(value.value_or("NULL"));
    // One more than the commas: nine in bvcom_rec make ten columns. Rows of another size are
    // skipped, which keeps the fixed indexes below in range.
    const auto columns = static_cast<std::size_t>(
        std::count(known->second.begin(), known->second.end(), ',') + 1);
    EXPECT_EQ(v.size(), columns);
    if (v.size() != columns) continue;
    const std::string thisKey = v[0] + "/" + v[1];
    if (ins.table == "bvcom_rec") {
      EXPECT_EQ(out.count(thisKey), 0u) << thisKey << " appears twice";
      key = thisKey;
      current = &out[key];
      current->row = v;
      nextGroup = 0;
      continue;
    }
    EXPECT_NE(current, nullptr) << "a row before any recipe";
    if (!current) continue;
    EXPECT_EQ(thisKey, key) << "a row of another recipe inside " << key;
    if (ins.table == "bvcom_ree") {
      EXPECT_TRUE(current->lines.empty()) << key << ": energy rows after ingredient lines";
      // Energy rows follow the groups A to D, leaving out those whose portion is "-".
      while (nextGroup < 4 && current->row[3 + nextGroup] == "-") ++nextGroup;
      EXPECT_LT(nextGroup, 4u) << key << ": more energy rows than served groups";
      // With portions "-", "200", "200", "250" the first energy row skips group A and must be 'B',
      // the next 'C', then 'D'.
      EXPECT_EQ(v[2], std::string(1, static_cast<char>('A' + nextGroup))) << key;
      ++nextGroup;
      current->energy.push_back(v);
    } else {
      // The size is taken before the row is added, so the first line must carry "1".
      EXPECT_EQ(v[2], std::to_string(current->lines.size() + 1)) << key << ": lines out of order";
      current->lines.push_back(v);
    }
  }
  // The checks in the loop find wrong or surplus energy rows; a missing last one shows only in
  // this count.
  for (const auto& [k, r] : out) {
    EXPECT_EQ(r.energy.size(), servedGroups(r)) << k << ": one energy row per served group";
  }
  return out;
}

TEST(Catalogue, EveryStatementIsAnInsertOfLiterals) {
  EXPECT_NO_THROW(readCatalogue(readFile(BRV_RECIPE_CATALOGUE)));
  // In turn: an expression instead of a literal, an unclosed text, a missing comma between rows,
  // and a statement other than INSERT.
  for (const char* bad : {"INSERT INTO bvcom_rec ( rCis ) VALUES ( 'a' || 'b' );",
                          "INSERT INTO bvcom_rec ( rCis ) VALUES ( 'open );",
                          "INSERT INTO bvcom_rec ( rCis ) VALUES ( 'a' ) ( 'b' );",
                          "DELETE FROM bvcom_rec;"}) {
    EXPECT_THROW(readCatalogue(bad), std::runtime_error) << bad;
  }
  const auto read = readCatalogue(
      "// note\nINSERT INTO bvcom_rec ( rCis ) VALUES\n  ( 'it''s\nok', NULL, -1.5 ),\n  ( 'b' );");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].values[0], "it's\nok");
  EXPECT_EQ(read[0].values[1], std::nullopt);
  EXPECT_EQ(read[0].values[2], "-1.5");
  EXPECT_EQ(read[1].values[0], "b");
  EXPECT_EQ(read[1].line, 5);
}

TEST(Catalogue, RecipesAreGroupedWithTheirEnergyRowsAndLines) {
  const auto all = recipes(readCatalogue(readFile(BRV_RECIPE_CATALOGUE)));
  EXPECT_FALSE(all.empty());
  std::size_t water = 0;
  for (const auto& [key, recipe] : all) {
    EXPECT_FALSE(recipe.lines.empty()) << key;
    EXPECT_LE(recipe.lines.size(), 20u) << key;
    if (recipe.row[8] == "1") ++water;
  }
  EXPECT_EQ(water, 1u) << "exactly one recipe is water";
}

// The recipes whose values the catalogue description gives.
TEST(Catalogue, SampleHoldsTheDescribedRecipes) {
  auto all = recipes(readCatalogue(readFile(BRV_RECIPE_CATALOGUE)));
  // Asserted before the lookup, since operator[] would add an empty recipe for a missing key and
  // the indexing after it would run out of range.
  ASSERT_EQ(all.count("01.002/I"), 1u);
  const Recipe& citronada = all["01.002/I"];
  // Columns 2 to 8, rNaz to War; the end iterator is exclusive.
  EXPECT_EQ(std::vector<std::string>(citronada.row.begin() + 2, citronada.row.begin() + 9),
            (std::vector<std::string>{"Citronáda", "200", "200", "200", "250", "g", "0"}));
  ASSERT_EQ(citronada.energy.size(), 4u);
  // Groups A to C share their e01 and e02 values; D, at index 3, has its own.
  for (std::size_t g = 0; g < 3; ++g) {
    EXPECT_EQ(citronada.energy[g][3], "289");
    EXPECT_EQ(citronada.energy[g][4], "69");
  }
  EXPECT_EQ(citronada.energy[3][3], "325");
  EXPECT_EQ(citronada.energy[3][4], "78");
  struct Line {
    const char* pot;
    std::vector<std::string> quantities;  // Hra to Hrd, Cia to Cid
    const char* wap;
  };
  const std::vector<Line> lines = {
      {"voda", {"19", "19", "19", "23", "19", "19", "19", "23"}, "1"},
      {"citróny", {"1.8", "1.8", "1.8", "2", "0.7", "0.7", "0.7", "0.8"}, "0"},
      {"cukor kryštálový", {"1.6", "1.6", "1.6", "1.8", "1.6", "1.6", "1.6", "1.8"}, "0"},
  };
  ASSERT_EQ(citronada.lines.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(citronada.lines[i][5], lines[i].pot);
    EXPECT_EQ(std::vector<std::string>(citronada.lines[i].begin() + 6, citronada.lines[i].begin() + 14),
              lines[i].quantities);
    EXPECT_EQ(citronada.lines[i][14], lines[i].wap);
  }

  ASSERT_EQ(all.count("01.025/I"), 1u);
  EXPECT_EQ(all["01.025/I"].row[2], "Stolová voda");
  EXPECT_EQ(all["01.025/I"].row[8], "1");

  ASSERT_EQ(all.count("23.001/I"), 1u);
  EXPECT_EQ(all["23.001/I"].row[7], "ks");
  EXPECT_EQ(all["23.001/I"].row[3], "1");

  ASSERT_EQ(all.count("16.054/I"), 1u);
  // The loop checks only lines named "vajcia" and would pass if there were none, so the flag makes
  // their absence a failure.
  bool eggs = false;
  for (const auto& l : all["16.054/I"].lines) {
    if (l[5] != "vajcia") continue;
    eggs = true;
    EXPECT_EQ(std::vector<std::string>(l.begin() + 6, l.begin() + 14),
              (std::vector<std::string>{"8", "10", "12", "14", "0.4", "0.5", "0.6", "0.7"}));
  }
  EXPECT_TRUE(eggs);
}

}  // namespace
