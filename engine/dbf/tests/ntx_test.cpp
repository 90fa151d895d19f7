/*
 * Compares index reading, checking, building and key evaluation with fixture files, generated
 * tables and damaged copies. The read tests pair an index with its table, take the key expression
 * from the index header and hand all three to checkIndex; tree walks and cursors are compared with
 * order lists kept as text. The build tests go the other way: they build from table, expression
 * and collation, then compare bytes or record order with the stored index. The damage tests edit
 * the bytes of a temporary copy before opening it and expect the message for the rule that was
 * broken.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/base/error.h"
#include "engine/dbf/ntx_build.h"
#include "engine/dbf/ntx_check.h"
#include "engine/dbf/tests/fixture_support.h"

namespace {

using namespace engine::dbf;
using platform::CodePage;

const auto kExport = dbf_test::fixtures() / "EXPORT";

// The table an index of the fixtures belongs to.
std::string tableOf(const std::string& ntxStem) {
  // These two indexes do not carry their table's name, so no rule on the stem could find it.
  if (ntxStem == "k118pzao") return "k118prev";
  if (ntxStem == "k118nopk") return "k118nopo";
  // A nine-character stem ending in 2 is a further index of the eight-character table: k118kaev2
  // belongs to k118kaev.
  if (ntxStem.size() == 9 && ntxStem.back() == '2') return ntxStem.substr(0, 8);
  return ntxStem;
}

struct OrderLine {
  std::uint32_t recno;
  std::string keyText;
};

std::vector<OrderLine> expectedOrder(const std::string& file) {
  std::vector<OrderLine> out;
  for (const auto& line : dbf_test::readLines(dbf_test::fixtures() / "expected" / file)) {
    // The record number stands between the first two bars and the key between the second and the
    // last, so a key may itself contain a bar. With only two bars c equals b, the length wraps to
    // npos and the key is the rest of the line.
    const auto a = line.find('|'), b = line.find('|', a + 1), c = line.rfind('|');
    out.push_back({static_cast<std::uint32_t>(std::stoul(line.substr(a + 1, b - a - 1))),
                   line.substr(b + 1, c - b - 1)});
  }
  return out;
}

std::vector<NtxEntry> walked(NtxFile& index) {
  std::vector<NtxEntry> out;
  // The key is copied into an owned string, so the entries do not depend on the view passed to the
  // callback.
  index.walk([&](std::string_view k, std::uint32_t r) { out.push_back({std::string(k), r}); });
  return out;
}

std::vector<std::uint32_t> recnos(const std::vector<NtxEntry>& entries) {
  std::vector<std::uint32_t> out;
  for (const auto& e : entries) out.push_back(e.recno);
  return out;
}
std::vector<std::uint32_t> recnos(const std::vector<OrderLine>& lines) {
  std::vector<std::uint32_t> out;
  for (const auto& l : lines) out.push_back(l.recno);
  return out;
}

TEST(NtxRead, EveryExportIndexMatchesItsTable) {
  int indexes = 0;
  for (const auto& e : std::filesystem::directory_iterator(kExport)) {
    if (e.path().extension() != ".ntx") continue;
    const std::string stem = e.path().stem().string();
    SCOPED_TRACE(stem);
    DosTable table(kExport / (tableOf(stem) + ".dbf"), false, CodePage::Cp852);
    NtxFile index(e.path());
    KeyExpression expr(index.header().expression, table.fields(), table.codePage());
    const auto verdict = checkIndex(index, expr, table);
    // The streamed text is evaluated only when the expectation fails, which is exactly when the
    // optional holds a value to dereference.
    EXPECT_FALSE(verdict.problem.has_value()) << *verdict.problem;
    // Only the name indexes hold Slovak letters that tell their order.
    const bool names = stem.ends_with("kaev2");
    EXPECT_EQ(verdict.collation, names ? KeyCollation::Slovak : KeyCollation::Binary);
    ++indexes;
  }
  // The fixed count keeps the test from passing on an empty or incomplete directory, where the
  // loop would check little or nothing.
  EXPECT_EQ(indexes, 54);
}

TEST(NtxRead, TraversalFollowsTheExpectedOrders) {
  const std::vector<std::pair<std::string, std::filesystem::path>> cases = {
      {"k118kaev.ntx.order.txt", kExport / "k118kaev.ntx"},
      {"k118kaev2.ntx.order.txt", kExport / "k118kaev2.ntx"},
      {"k218kaev2.ntx.order.txt", kExport / "k218kaev2.ntx"},
      {"k118nopo.ntx.order.txt", kExport / "k118nopo.ntx"},
      {"k118nopk.ntx.order.txt", kExport / "k118nopk.ntx"},
      {"k118pzao.ntx.order.txt", kExport / "k118pzao.ntx"},
      {"COLLATION_kaev2sk.ntx.order.txt", dbf_test::fixtures() / "COLLATION/kaev2sk.ntx"},
      {"COLLATION_kaev2skc.ntx.order.txt", dbf_test::fixtures() / "COLLATION/kaev2skc.ntx"},
      {"COLLATION_kaev2bin.ntx.order.txt", dbf_test::fixtures() / "COLLATION/kaev2bin.ntx"},
  };
  for (const auto& [order, ntx] : cases) {
    SCOPED_TRACE(order);
    const auto expected = expectedOrder(order);
    NtxFile index(ntx);
    const auto entries = walked(index);
    // Must be an ASSERT: equal record lists also mean equal lengths, which keeps expected[i] in
    // range in the loop below.
    ASSERT_EQ(recnos(entries), recnos(expected));
    // For k118pzao only the record order is compared, not the key text.
    if (order != "k118pzao.ntx.order.txt") {
      for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(platform::oemToUtf8(entries[i].key, CodePage::Cp852), expected[i].keyText);
    }

    // The cursor walks the same way, forwards and backwards.
    NtxFile::Cursor c(index);
    std::vector<std::uint32_t> forward, backward;
    for (c.first(); c.valid(); c.next()) forward.push_back(c.recno());
    // Each record goes in at the front, so a correct backward walk yields the same list as the
    // forward one and can be compared with the same expectation.
    for (c.last(); c.valid(); c.prior()) backward.insert(backward.begin(), c.recno());
    EXPECT_EQ(forward, recnos(expected));
    EXPECT_EQ(backward, recnos(expected));
  }
}

// A negative number is stored as its zero-padded digits with each digit d replaced by the
// character d places below the comma: 0 is ',', 1 is '+', 2 is '*', 3 is ')'. So -12 at width 5
// goes from 00012 to ",,,+*". The decimal point stays as it is.
TEST(NtxRead, NumericKeysUseTheIndexEncoding) {
  EXPECT_EQ(numericKey(-0.003, 16, 8), ",,,,,,,.,,),,,,,");
  EXPECT_EQ(numericKey(-0.0014, 16, 8), ",,,,,,,.,,+(,,,,");
  EXPECT_EQ(numericKey(0, 16, 8), "0000000.00000000");
  EXPECT_EQ(numericKey(0.0045, 16, 8), "0000000.00450000");
  EXPECT_EQ(numericKey(-12, 5, 0), ",,,+*");
  // Plain byte order must equal numeric order. -12 gives ",,,+*" and -3 gives ",,,,)"; they first
  // differ at the fourth character, where '+' is below ','. Every replaced digit is below '0', so
  // negatives precede 4, stored as "00004".
  EXPECT_LT(numericKey(-12, 5, 0), numericKey(-3, 5, 0));
  EXPECT_LT(numericKey(-3, 5, 0), numericKey(4, 5, 0));
}

TEST(NtxRead, SeekFindsTheFirstKeyNotBelow) {
  NtxFile index(kExport / "k118nopk.ntx");  // two levels
  const auto entries = walked(index);
  // Returns the sign of stored against search, looking only at as many bytes as the search text
  // has. A short search therefore equals every key that starts with it, while a full key has to
  // match completely.
  const auto binaryPrefix = [](std::string_view stored, std::string_view search) {
    return stored.substr(0, search.size()).compare(search);
  };
  NtxFile::Cursor c(index);
  // Seeks each stored key, duplicates included. Equal keys are adjacent in walk order, so stepping
  // back from i to the first equal one gives the record the cursor must land on, even if its twin
  // sits on another page.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ASSERT_TRUE(c.seek(entries[i].key, binaryPrefix));
    // The first entry with that key, wherever in the tree it lies.
    std::size_t firstEqual = i;
    while (firstEqual > 0 && entries[firstEqual - 1].key == entries[i].key) --firstEqual;
    EXPECT_EQ(c.recno(), entries[firstEqual].recno);
  }
  ASSERT_TRUE(c.seek("003", binaryPrefix));
  EXPECT_TRUE(std::string(c.key()).starts_with("003"));
  // string_view compares bytes as unsigned, so 0xFF is above any digit or letter; with no key at
  // or above it, seek has to report failure.
  EXPECT_FALSE(c.seek("\xFF", binaryPrefix));
}

TEST(NtxBuild, SortedBuildReproducesTheBulkBuiltFixtures) {
  // "bulk" indexes of the fixtures: INDEX ON after all rows were appended. Single-page ones
  // come out byte for byte; of the two-level k118nopk the header and the tree's shape do
  // (the other writer leaves stale bytes in unused slots, which carry no meaning).
  int compared = 0;
  for (const auto& e : std::filesystem::directory_iterator(kExport)) {
    const std::string stem = e.path().stem().string();
    if (e.path().extension() != ".ntx") continue;
    // The part after the four-character prefix decides whether an index is compared: k118kaev2
    // gives kaev2.
    const std::string code = stem.substr(4);
    // The search is for the whole code within the list, so kaev2 is not found and is compared,
    // while nopo is found and skipped. Several skipped codes appear in the next test as indexes
    // grown by page splits; there only the record order is compared, not the bytes.
    if (std::string("prev prpo vyev vypo jeev noev nopo pzao").find(code) != std::string::npos &&
        stem != "k118nopk")
      continue;
    SCOPED_TRACE(stem);
    DosTable table(kExport / (tableOf(stem) + ".dbf"), false, CodePage::Cp852);
    NtxFile index(e.path());
    KeyExpression expr(index.header().expression, table.fields(), table.codePage());
    // The collation is taken from the stored index, because a build in another order could place
    // the same keys differently and the bytes would not match.
    const KeyCollation order = checkIndex(index, expr, table).collation;
    const std::string built = buildIndex(table, expr, order);
    const std::string original = dbf_test::readText(e.path());
    if (stem != "k118nopk") {
      // A bare comparison instead of EXPECT_EQ, so a failure does not print two binary files.
      EXPECT_TRUE(built == original);
    } else {
      // Equal sizes are required first, so that every page offset in the loop below exists in both
      // strings.
      ASSERT_EQ(built.size(), original.size());
      EXPECT_TRUE(built.substr(0, 1024) == original.substr(0, 1024));
      // The first page is the header, compared whole above. Each later page starts with its
      // two-byte key count, and equal counts on every page show that the keys were spread over the
      // tree in the same way.
      for (std::size_t page = 1024; page < built.size(); page += 1024)
        EXPECT_EQ(built.substr(page, 2), original.substr(page, 2)) << "key count of page " << page;
      platform::testing::TempDir dir;
      // The stream is a temporary, closed at the end of this statement, so the whole file is
      // written before NtxFile opens it.
      std::ofstream(dir.path() / "rebuilt.ntx", std::ios::binary) << built;
      NtxFile rebuilt(dir.path() / "rebuilt.ntx");
      EXPECT_EQ(recnos(walked(rebuilt)), recnos(walked(index)));
    }
    ++compared;
  }
  // Guards against a filter or directory change that leaves the loop with hardly anything to
  // compare.
  EXPECT_GE(compared, 30);
}

TEST(NtxBuild, RebuiltOrderEqualsTheIndexesGrownByPageSplits) {
  for (const char* stem : {"k118nopo", "k218nopo", "k118vypo", "k118pzao", "k218jeev"}) {
    SCOPED_TRACE(stem);
    DosTable table(kExport / (tableOf(stem) + ".dbf"), false, CodePage::Cp852);
    NtxFile index(kExport / (std::string(stem) + ".ntx"));
    KeyExpression expr(index.header().expression, table.fields(), table.codePage());
    // Key size and decimals come from the index header, so the keys are cut and padded to the
    // width of the stored ones before sorting.
    const auto rebuilt = sortedKeys(table, expr, index.header().keySize,
                                    index.header().keyDecimals, KeyCollation::Binary);
    EXPECT_EQ(recnos(rebuilt), recnos(walked(index)));
  }
}

TEST(NtxCollation, EachBuildOrderIsToldAndRebuiltAlike) {
  const auto dir = dbf_test::fixtures() / "COLLATION";
  DosTable table(dir / "k118kaev.dbf", false, CodePage::Cp852);
  const std::vector<std::tuple<std::string, KeyCollation>> cases = {
      {"kaev2sk", KeyCollation::Slovak},
      {"kaev2skc", KeyCollation::SlovakNoDigraphs},
      {"kaev2bin", KeyCollation::Binary},
  };
  for (const auto& [stem, collation] : cases) {
    SCOPED_TRACE(stem);
    NtxFile index(dir / (stem + ".ntx"));
    KeyExpression expr(index.header().expression, table.fields(), table.codePage());
    const auto verdict = checkIndex(index, expr, table);
    ASSERT_FALSE(verdict.problem.has_value());
    EXPECT_EQ(verdict.collation, collation);
    // Here the collation is found from the index file, its key type and the code page, without the
    // table; it has to agree with the verdict of checkIndex above.
    EXPECT_EQ(rebuildCollationOf(dir / (stem + ".ntx"), 'C', CodePage::Cp852), collation);
    // The same table gives three different orders, so each collation is checked against its own
    // list; ignoring the argument would fail at least one case.
    EXPECT_EQ(recnos(sortedKeys(table, expr, 30, 0, collation)),
              recnos(expectedOrder("COLLATION_" + stem + ".ntx.order.txt")));
    EXPECT_TRUE(buildIndex(table, expr, collation) == dbf_test::readText(dir / (stem + ".ntx")));
  }
}

TEST(NtxCollation, SlovakLettersAndDigraphs) {
  const auto cp = CodePage::Cp852;
  auto oem = [&](const char* s) { return platform::utf8ToOem(s, cp); };
  // In the Slovak order Č is a letter of its own after C, so Cukor precedes Čaj although u comes
  // after a. Ch is one letter after H: Hrach precedes Chlieb, and Cibuľa does too. Without
  // digraphs Chlieb is read as C, h and comes before Cibuľa because h precedes i. In binary order
  // Z (0x5A) is below Č, which CP852 places above 0x7F.
  struct Case {
    const char* a;
    const char* b;
    KeyCollation c;
  };
  // Each pair in its order: a sorts before b.
  const Case cases[] = {
      {"Cukor", "Čaj", KeyCollation::Slovak},
      {"Hrach", "Chlieb", KeyCollation::Slovak},
      {"Chlieb", "Cibuľa", KeyCollation::SlovakNoDigraphs},
      {"Cibuľa", "Chlieb", KeyCollation::Slovak},
      {"Ďatelina", "Dzem", KeyCollation::Slovak},
      {"Dzem", "Džem", KeyCollation::Slovak},
      {"Džem", "Ema", KeyCollation::Slovak},
      {"Sova", "Šťava", KeyCollation::SlovakNoDigraphs},
      {"Šťava", "Tok", KeyCollation::SlovakNoDigraphs},
      {"Zemiaky", "Žemľa", KeyCollation::Slovak},
      {"Žemľa", "ananás", KeyCollation::Slovak},  // upper case before lower case
      {"Mrkva", "Mrkva karotka", KeyCollation::Slovak},
      {"00201", "00209", KeyCollation::Slovak},
      {"Zemiaky", "Čaj", KeyCollation::Binary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " < " + c.b + " in " + std::string(collationName(c.c)));
    // Both directions are tested, since a comparison that gave the same sign for either argument
    // order would pass just one of them.
    EXPECT_LT(compareKeys(oem(c.a), oem(c.b), c.c, cp), 0);
    EXPECT_GT(compareKeys(oem(c.b), oem(c.a), c.c, cp), 0);
  }
  // The same letters at Kamenický's bytes sort the same way.
  EXPECT_LT(compareKeys(platform::utf8ToOem("Cukor", CodePage::Kamenicky),
                        platform::utf8ToOem("Čaj", CodePage::Kamenicky), KeyCollation::Slovak,
                        CodePage::Kamenicky),
            0);
}

TEST(KeyExpressionTest, EvaluatesTheSubsetIndexesUse) {
  // The last number of each field is its offset in the record. Offsets start at 1 because byte 0
  // is the deletion flag: KCIS fills 1 to 5, CEN 6 to 15, DAT 16 to 23 and NAZ 24 to 31.
  std::vector<DbfField> fields = {{"KCIS", 'C', 5, 0, 1}, {"CEN", 'N', 10, 5, 6},
                                  {"DAT", 'D', 8, 0, 16}, {"NAZ", 'C', 8, 0, 24}};
  const std::string raw = " 00502   5.35000" "20181017" "Čaj     ";
  // The offsets count code page bytes. In UTF-8 Č takes two bytes, so NAZ would be nine bytes
  // long; after the conversion it has its eight.
  const std::string rec = platform::utf8ToOem(raw, CodePage::Cp852);
  struct Case {
    const char* expression;
    const char* key;
  };
  // Names of fields and functions match in any case. SUBSTR counts from 1: on 20181017,
  // SUBSTR(Dat,5,2) gives 10, LEFT adds 00 and RIGHT adds 502. STR without a width uses the
  // field's own, 10 with 5 decimals.
  const Case cases[] = {
      {"kCis+STR(Cen,10,5)", "00502   5.35000"},
      {"KCIS + str( cen , 8 , 2 )", "00502    5.35"},
      {"DTOS(Dat)+kcis", "2018101700502"},
      {"UPPER(Naz)", "ČAJ     "},
      {"LOWER(kCis+'AB')", "00502ab"},
      {"SUBSTR(Dat,5,2)+LEFT(kCis,2)+RIGHT(kCis,3)", "1000502"},
      {"TRIM(Naz)+'|'", "Čaj|"},
      {"PADL(ALLTRIM(Naz),5,'.')", "..Čaj"},
      {"STR(VAL(kCis)+1,6)", "   503"},
      {"STR(Cen)", "   5.35000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    KeyExpression e(c.expression, fields, CodePage::Cp852);
    EXPECT_EQ(platform::oemToUtf8(e.evaluate(rec).text, CodePage::Cp852), c.key);
    // The key as an index stores it, built without a value per part, pads the same text.
    std::string key = "left over";
    // The buffer starts with other text to show that keyInto replaces its content instead of
    // appending. The expected key is the evaluated text, padded with spaces and cut to 20 bytes.
    e.keyInto(rec, 20, 0, key);
    EXPECT_EQ(key, (e.evaluate(rec).text + std::string(20, ' ')).substr(0, 20));
  }
  KeyExpression numeric("Cen", fields, CodePage::Cp852);
  EXPECT_EQ(numeric.type(), 'N');
  EXPECT_EQ(numeric.naturalSize(), 10);
  EXPECT_EQ(numeric.naturalDecimals(), 5);
  // A numeric key is filled with zeros, unlike the space-padded text STR gives for the same value,
  // so it follows the encoding that numericKey produces.
  EXPECT_EQ(numeric.keyOf(rec, 10, 5), "0005.35000");
}

TEST(KeyExpressionTest, ExpressionsOutsideTheSubsetAreNamed) {
  std::vector<DbfField> fields = {{"KCIS", 'C', 5, 0, 1}, {"OK", 'L', 1, 0, 6}};
  for (const char* bad : {"IIF(kCis='1','a','b')", "kCis+Missing", "kCis = '1'", "DTOC(kCis)",
                          "OK", "STR(kCis)", "t->kCis", "(kCis",
                          // Widths and counts far outside an integer (found by fuzzing: the
                          // conversion was undefined) or beyond any record.
                          "STR(VAL(kCis),VAL('1E61'))", "STR(1,10000000000000000000000000000000)",
                          "PADR(kCis,1000000000000)", "SUBSTR(kCis,99999999999999999999)",
                          "LEFT(kCis,0-99999999999999999999)", "STR(1,5,0-1)"}) {
    SCOPED_TRACE(bad);
    try {
      KeyExpression e(bad, fields, CodePage::Cp852);
      ADD_FAILURE() << "accepted";
    } catch (const engine::Error& e) {
      EXPECT_EQ(e.code(), engine::code::IndexExpressionUnsupported);
      // The message must quote the expression itself, so the reader can tell which index
      // definition was refused.
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }
  // Deeper than any index header can hold (found by fuzzing: the parser's recursion ended
  // the process): refused by length, with nothing parsed.
  std::string chain = "kCis";
  // Ends with 4 + 20000 * 5 = 100004 characters. This source has no parentheses, so it covers long
  // chains while the other one covers deep nesting.
  for (int i = 0; i < 20000; ++i) chain += "+kCis";
  for (const std::string& source :
       {std::string(6000, '(') + "kCis" + std::string(6000, ')'), chain}) {
    try {
      KeyExpression e(source, fields, CodePage::Cp852);
      ADD_FAILURE() << "accepted";
    } catch (const engine::Error& e) {
      EXPECT_EQ(e.code(), engine::code::IndexExpressionUnsupported);
      EXPECT_NE(std::string(e.what()).find("longer than the 255 characters"), std::string::npos)
          << e.what();
    }
  }
  // 125 + 4 + 125 = 254 characters, just within the limit of 255, so nesting this deep still has
  // to parse.
  EXPECT_NO_THROW(KeyExpression(std::string(125, '(') + "kCis" + std::string(125, ')'), fields,
                                CodePage::Cp852));
}

}  // namespace

namespace {

TEST(NtxBuild, DeepTreesWalkSeekAndCheckWithABoundedPageCache) {
  // 60,000 keys of 8 bytes: three levels, more pages than the page cache holds, and enough
  // records that the check keys them on a helper thread.
  platform::testing::TempDir dir;
  const auto path = dir.path() / "big.dbf";
  DosTable::create(path, {{"KOD", 'C', 8, 0, 0}}, CodePage::Cp852);
  DosTable table(path, true, CodePage::Cp852);
  std::vector<std::vector<engine::Value>> rows;
  constexpr int kRows = 60000;
  for (int i = 0; i < kRows; ++i) {
    char key[16];
    // 7919 is prime and does not divide 60000, so the keys are 0 to 59999, each exactly once, but
    // appended out of order: row 0 gets 0, row 1 gets 7919, row 8 gets 3352. The largest product,
    // 59999 * 7919, is about 475 million and fits an int.
    std::snprintf(key, sizeof key, "%08d", (i * 7919) % kRows);
    rows.push_back({std::string(key)});
  }
  table.appendMany(rows);
  KeyExpression expr("KOD", table.fields(), CodePage::Cp852);
  writeIndex(dir.path() / "big.ntx", table, expr, KeyCollation::Binary);
  NtxFile index(dir.path() / "big.ntx");
  // More than 400 pages of 1024 bytes. If a change to the data makes the file smaller, this fails
  // before the test quietly stops covering large trees.
  EXPECT_GT(std::filesystem::file_size(dir.path() / "big.ntx"), 400u * 1024);
  EXPECT_FALSE(checkIndex(index, expr, table).problem.has_value());
  {
    // A record changed behind the index's back is found through the helper's reading too.
    DosTable changed(path, true, CodePage::Cp852);
    // 99999999 lies above every generated key, so the index cannot hold it. The change is flushed
    // before the check reads the table.
    changed.update(41234, {std::string("99999999")}, {true});
    changed.flush();
    const auto verdict = checkIndex(index, expr, changed);
    ASSERT_TRUE(verdict.problem.has_value());
    EXPECT_NE(std::string::npos, verdict.problem->find("record 41234")) << *verdict.problem;
    char original[16];
    // Record numbers start at 1, so record 41234 is row 41233: 41233 * 7919 leaves 4127 modulo
    // 60000, giving 00004127. Writing it back makes table and index agree again for the rest of
    // the test.
    std::snprintf(original, sizeof original, "%08d", (41233 * 7919) % kRows);
    changed.update(41234, {std::string(original)}, {true});
    changed.flush();
  }

  NtxFile::Cursor c(index);
  int count = 0;
  std::string previous;
  for (c.first(); c.valid(); c.next(), ++count) {
    // Strictly less, because no key occurs twice; a page visited again would fail here. The empty
    // start value is below the first key.
    EXPECT_LT(previous, std::string(c.key()));
    previous = c.key();
  }
  EXPECT_EQ(count, kRows);
  count = 0;
  for (c.last(); c.valid(); c.prior()) ++count;
  EXPECT_EQ(count, kRows);
  const auto binary = [](std::string_view stored, std::string_view search) {
    return stored.substr(0, search.size()).compare(search);
  };
  for (int k : {0, 1, 12345, kRows - 1}) {
    char key[16];
    std::snprintf(key, sizeof key, "%08d", k);
    ASSERT_TRUE(c.seek(key, binary));
    EXPECT_EQ(std::string(c.key()), key);
    std::string raw;
    table.read(c.recno(), raw);
    // The raw record starts with the deletion flag, so the key field begins at byte 1.
    EXPECT_EQ(raw.substr(1), key);
  }
}

// Damaged copies of k118nopk.ntx, a bulk-built tree of a root (at 3072, one key) over two
// leaves (at 1024 with 31 keys and at 2048 with 30): each breaks one rule of the tree, and the
// check names that rule rather than some later symptom.
namespace damaged_tree {

constexpr std::uint32_t kRoot = 3072, kLeft = 1024, kRight = 2048;
// An item is a 4-byte child offset, a 4-byte record number and the 13-byte key, 21 bytes in all.
// The 88 bytes before the first item hold the 2-byte key count and up to 43 slots of 2 bytes.
constexpr int kItemSize = 21, kKeySize = 13, kFirstItem = 88;  // the file's geometry

// Reads the low byte first. The casts matter where char is signed: a byte of 0x80 or more would
// otherwise extend its sign into the high byte.
std::uint16_t get16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t get32(const std::string& b, std::size_t at) {
  return get16(b, at) | (std::uint32_t{get16(b, at + 2)} << 16);
}
void set16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void set32(std::string& b, std::size_t at, std::uint32_t v) {
  set16(b, at, static_cast<std::uint16_t>(v & 0xFFFF));
  set16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
// File offset of slot i, after the page's key count: slot 3 of the page at 1024 is at 1024 + 2 + 6
// = 1032.
std::size_t slot(std::uint32_t page, int i) { return page + 2 + 2 * i; }
// A slot holds the item's offset from the start of its page, so the page offset is added to get a
// place in the file.
std::size_t item(const std::string& b, std::uint32_t page, int i) {
  return page + get16(b, slot(page, i));
}

struct Item {
  std::uint32_t child, recno;
  std::string key;
};
// Returns the items that carry a key. The extra right-most slot, which holds just a child, is left
// out; page() takes that child as a separate argument.
std::vector<Item> items(const std::string& b, std::uint32_t page) {
  std::vector<Item> out;
  for (int i = 0; i < get16(b, page); ++i) {
    const std::size_t at = item(b, page, i);
    out.push_back({get32(b, at), get32(b, at + 4), b.substr(at + 8, kKeySize)});
  }
  return out;
}
// Builds a page that can be appended to the file. With the extra slot the entries must fit the 43
// slots, so at most 42 are possible; 43 items then end at 88 + 43 * 21 = 991, inside the page.
std::string page(const std::vector<Item>& entries, std::uint32_t lastChild) {
  std::string p(NtxHeader::kPageSize, '\0');
  set16(p, 0, static_cast<std::uint16_t>(entries.size()));
  // Runs one past the entries: n keys need n + 1 slots, and the last one gets lastChild, with its
  // record number and key left as zeros.
  for (std::size_t i = 0; i <= entries.size(); ++i) {
    const auto at = static_cast<std::uint16_t>(kFirstItem + i * kItemSize);
    set16(p, 2 + 2 * i, at);
    set32(p, at, i < entries.size() ? entries[i].child : lastChild);
    if (i < entries.size()) {
      set32(p, at + 4, entries[i].recno);
      // The key must be exactly 13 bytes, as items() returns it; another length would shift the
      // rest of the page and change its size.
      p.replace(at + 8, kKeySize, entries[i].key);
    }
  }
  return p;
}

}  // namespace damaged_tree

TEST(NtxCheck, EachBrokenTreeRuleIsNamed) {
  using namespace damaged_tree;
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    const char* mentions;
  };
  // Bytes 4 to 7 of the header hold the root's offset, and 99 * 1024 is 101376. An item at 1010
  // would end at 1031, past the page; offset 10 falls among the slots. The left leaf has 31 keys,
  // so slot 31 is its right-most, and at 1022 not even the 4-byte child fits. The root has one
  // key, so its slot 1 leads to the right leaf; a child of 0 marks a leaf slot.
  const std::vector<Case> cases = {
      {"root outside the file", [](std::string& b) { set32(b, 4, 99 * 1024); },
       "page offset 101376 lies outside the file"},
      {"slot past the end of the page", [](std::string& b) { set16(b, slot(kLeft, 0), 1010); },
       "slot 0 of page at 1024 points outside the page"},
      {"slot inside the slot table", [](std::string& b) { set16(b, slot(kLeft, 3), 10); },
       "slot 3 of page at 1024 points outside the page"},
      {"right-most slot past the end of the page",
       [](std::string& b) { set16(b, slot(kLeft, 31), 1022); },
       "slot 31 of page at 1024 points outside the page"},
      {"inner page with a leaf slot",
       [](std::string& b) { set32(b, item(b, kRoot, 1), 0); },
       "page at 3072 mixes leaf and inner slots"},
      {"leaf reached from two slots",
       [](std::string& b) { set32(b, item(b, kRoot, 1), kLeft); },
       "page at 1024 is reached twice"},
      {"leaves at two depths",
       [](std::string& b) {
         // The right leaf keeps its first 15 keys; key 15 moves up into a new inner page
         // and the rest into a new leaf below it, so every key is there once, in order, but
         // the right leaves lie one level deeper than the left one.
         const std::vector<Item> right = items(b, kRight);
         // Cutting the count to 15 keeps keys 0 to 14 and makes slot 15 the right-most one. The
         // items were copied out beforehand, because items() relies on the old count.
         set16(b, kRight, 15);
         // The new inner page goes at the old end of the file and the new leaf one page after it,
         // so both offsets have to be known before anything is appended.
         const auto inner = static_cast<std::uint32_t>(b.size());
         const std::uint32_t newLeaf = inner + NtxHeader::kPageSize;
         b += page({{kRight, right[15].recno, right[15].key}}, newLeaf);
         std::vector<Item> rest(right.begin() + 16, right.end());
         for (auto& e : rest) e.child = 0;
         b += page(rest, 0);
         // Linked in last: the root's right-most child now leads to the inner page, with 15 keys
         // below its left slot, one key in it and 14 below its right, the original 30.
         set32(b, item(b, kRoot, 1), inner);
       },
       "leaf pages lie at different depths"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TempDir dir;
    dbf_test::copyFixtures(kExport, dir.path(), {"k118nopk.ntx", "k118nopo.dbf"});
    const auto path = dir.path() / "k118nopk.ntx";
    std::string bytes = dbf_test::readText(path);
    // The changes use fixed page offsets and slot numbers. If the fixture is regenerated with
    // another shape, these stop the test before it damages the wrong bytes.
    ASSERT_EQ(get32(bytes, 4), kRoot);
    ASSERT_EQ(get16(bytes, kLeft), 31);
    ASSERT_EQ(get16(bytes, kRight), 30);
    c.change(bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    DosTable table(dir.path() / "k118nopo.dbf", false, CodePage::Cp852);
    // Opening must succeed even with a damaged tree, since the fault is expected in the verdict
    // and not as an exception.
    NtxFile index(path);
    KeyExpression expr(index.header().expression, table.fields(), table.codePage());
    const auto verdict = checkIndex(index, expr, table);
    ASSERT_TRUE(verdict.problem.has_value()) << "found sound";
    EXPECT_NE(verdict.problem->find(c.mentions), std::string::npos) << *verdict.problem;
  }
}

// The memo block a pointer names must lie in the file, after the header: block 0 (the header)
// and blocks past the end are refused, not read as text.
TEST(DbtRead, BlocksOutsideTheMemoAreRefused) {
  DbtFile memo(kExport / "k218crok.dbt", false);
  // A valid block is read first, so the refusals below cannot come from a memo file that fails for
  // every block.
  EXPECT_FALSE(memo.read(1, 1).empty());
  for (const std::uint32_t block : {0u, 3u, 4u, 1000u}) {
    SCOPED_TRACE(block);
    try {
      // The second argument is the record that holds the pointer; it serves the message, which
      // must name record 7 as well as the block.
      memo.read(block, 7);
      ADD_FAILURE() << "read";
    } catch (const engine::Error& e) {
      EXPECT_EQ(e.code(), engine::code::DosMemoDamaged);
      EXPECT_NE(std::string(e.what()).find("memo block " + std::to_string(block) +
                                           " lies outside the file"),
                std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("record 7"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
