/*
 * Checks reading and writing of .dbf tables with their .dbt memo files at the level of stored
 * records, and the formatting of numbers into fixed-width fields. The read tests open the fixtures
 * in place, fetch a record into a raw buffer with `read` and decode it with `value` or `rawField`,
 * so `read` has to come before either. Damage and write tests work in a temporary directory,
 * change bytes or records there, and open the table again to see what the files hold. Record
 * numbers start at 1, field indexes at 0. A damaged file must end in an `engine::Error` whose code
 * and message text are both compared.
 */
#include "engine/dbf/dos_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/base/error.h"
#include "engine/dbf/field_codec.h"
#include "engine/dbf/tests/fixture_support.h"

namespace {

using engine::dbf::DosTable;
using platform::CodePage;

// The dump format of the fixtures' expected/*.txt: flag, then every field as stored, decoded
// from CP852; a memo field adds its text with CR, LF, backslash and 0x8D escaped.
std::string escapeMemo(const std::string& oem) {
  std::string out;
  // Each byte is decoded alone, which works because CP852 uses one byte per character. The escapes
  // are matched on the stored byte before decoding; after it, 0x8D would already be a letter and a
  // soft line break could not be told from text.
  for (char c : oem) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      case '\x8D': out += "\\x8D"; break;
      default: out += platform::oemToUtf8(std::string(1, c), CodePage::Cp852);
    }
  }
  return out;
}

// Builds one line per record from the stored bytes instead of from `value`, so padding blanks and
// soft line breaks show up in the comparison. The memo file is opened a second time here, apart
// from the table's own access, to get at its undecoded text.
std::vector<std::string> dump(const std::filesystem::path& dbf) {
  DosTable t(dbf, false, CodePage::Cp852);
  // Stays null for a table without memo fields. The loop below dereferences it when a field has
  // type 'M' and a block number, so `hasMemoFields` has to agree with the field list.
  engine::dbf::DbtFile* memo = nullptr;
  std::unique_ptr<engine::dbf::DbtFile> memoFile;
  if (t.file().hasMemoFields()) {
    memoFile = std::make_unique<engine::dbf::DbtFile>(DosTable::memoPathOf(dbf), false);
    memo = memoFile.get();
  }
  std::vector<std::string> lines;
  std::string raw;
  // Record numbers are 1-based, so the last one equals the count and the comparison includes it.
  for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
    t.read(r, raw);
    // The first byte of a raw record is its deletion flag; the fields follow it.
    std::string line(1, raw[0]);
    for (const auto& f : t.fields()) {
      const auto bytes = DosTable::rawField(raw, f);
      line += "|" + platform::oemToUtf8(bytes, CodePage::Cp852);
      if (f.type == 'M') {
        const auto block = engine::dbf::memoBlock(bytes);
        // A memo field without a block still adds its separator and an empty text. Every memo
        // field thus takes two columns, the stored pointer and the text, whatever the record
        // holds.
        line += "|" + (block ? escapeMemo(memo->read(*block, r)) : std::string());
      }
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(DosTableRead, RecordsMatchTheExpectedDumps) {
  for (const char* name : {"k118kaev", "k118vypo", "k218jeev", "k218nopo", "k119crok"}) {
    SCOPED_TRACE(name);
    const auto expected =
        dbf_test::readLines(dbf_test::fixtures() / "expected" / (std::string(name) + ".txt"));
    // Comparing whole vectors also catches a missing or surplus record, not just a differing line.
    EXPECT_EQ(dump(dbf_test::fixtures() / "EXPORT" / (std::string(name) + ".dbf")), expected);
  }
}

TEST(DosTableRead, ValuesFollowTheCursorConvention) {
  DosTable vypo(dbf_test::fixtures() / "EXPORT/k118vypo.dbf", false, CodePage::Cp852);
  std::string raw;
  // Reading a deleted record is no error at this level: record 20 is delivered with its flag set,
  // and the caller has to ask `isDeleted`.
  vypo.read(20, raw);
  EXPECT_TRUE(DosTable::isDeleted(raw));
  vypo.read(1, raw);
  EXPECT_FALSE(DosTable::isDeleted(raw));
  // The three lookups differ in case, so field names must match without regard to it. The
  // comparison covers the type held as well as the content: text for dcis, a 64-bit integer for
  // DPOR, a double for Cen.
  EXPECT_EQ(vypo.value(raw, vypo.fieldIndex("dcis"), 1), engine::Value("0001"));
  EXPECT_EQ(vypo.value(raw, vypo.fieldIndex("DPOR"), 1), engine::Value(std::int64_t{1}));
  EXPECT_EQ(vypo.value(raw, vypo.fieldIndex("Cen"), 1), engine::Value(0.45));

  DosTable rok(dbf_test::fixtures() / "EXPORT/k119crok.dbf", false, CodePage::Cp852);
  rok.read(1, raw);
  // Compared exactly, without a tolerance: parsing the stored digits has to give the same double
  // as the literal.
  EXPECT_EQ(rok.value(raw, rok.fieldIndex("ROZ"), 1), engine::Value(1234567.12345678));
  const auto memo = std::get<std::string>(rok.value(raw, rok.fieldIndex("INI"), 1));
  // The soft line break reads as a line break, not as the letter 0x8D decodes to.
  EXPECT_NE(memo.find("Čierna; \r\nďalšie"), std::string::npos) << memo;
  EXPECT_EQ(memo.find("Ź"), std::string::npos);

  DosTable rok2(dbf_test::fixtures() / "EXPORT/k218crok.dbf", false, CodePage::Cp852);
  rok2.read(1, raw);
  // The size is that of the decoded UTF-8 text, where an accented letter takes two bytes, so it
  // can exceed the number of bytes stored.
  EXPECT_EQ(std::get<std::string>(rok2.value(raw, rok2.fieldIndex("INI"), 1)).size() > 900, true);
  rok2.read(2, raw);
  // Blank content in these two fields reads as an empty string, not as null. Blank numbers, dates
  // and logicals do read as null, as the last table test shows.
  EXPECT_EQ(rok2.value(raw, rok2.fieldIndex("INI"), 2), engine::Value(std::string()));
  EXPECT_EQ(rok2.value(raw, rok2.fieldIndex("UPDATEREC"), 2), engine::Value(std::string()));

  DosTable kaev(dbf_test::fixtures() / "EXPORT/k118kaev.dbf", false, CodePage::Cp852);
  kaev.read(9, raw);
  EXPECT_EQ(kaev.value(raw, 1, 9), engine::Value("Ryža guľatozrnná extra kvalita"));
}

TEST(DosTableRead, EveryExportTableOpensWithItsInventoryCounts) {
  // Record counts of the inventory in the fixtures' README, deleted records included.
  const std::string readme = dbf_test::readText(dbf_test::fixtures() / "README.txt");
  int tables = 0;
  for (const auto& e : std::filesystem::directory_iterator(dbf_test::fixtures() / "EXPORT")) {
    if (e.path().extension() != ".dbf") continue;
    SCOPED_TRACE(e.path().filename().string());
    const std::string head = "== EXPORT/" + e.path().filename().string();
    // The extension is part of the heading searched for, so a table whose base name merely begins
    // another's cannot match the wrong section.
    const auto at = readme.find(head);
    ASSERT_NE(at, std::string::npos);
    // The search starts at the table's own heading, and 21 is the length of the label. `stoul`
    // stops at the first character that is no digit, so the eight characters taken may run into
    // the text after the number.
    const auto countAt = readme.find("header record count: ", at) + 21;
    const auto expected = std::stoul(readme.substr(countAt, 8));
    DosTable t(e.path(), false, CodePage::Cp852);
    EXPECT_EQ(t.recordCount(), expected);
    std::string raw;
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
      t.read(r, raw);
      // The decoded values are dropped on purpose of the check alone: a field that cannot be
      // decoded throws and fails the test. Deleted records are decoded too.
      for (int i = 0; i < static_cast<int>(t.fields().size()); ++i) t.value(raw, i, r);
    }
    ++tables;
  }
  // Guards against a fixture folder that is empty or incomplete, with which the loop would pass
  // without having checked much.
  EXPECT_EQ(tables, 50);
}

// A small damaged copy for each way a file can contradict itself.
struct Damage {
  const char* name;
  const char* file;  // which file of the k119crok copy is changed
  // Gets the complete content of the file and edits it in place; it may change the length as well
  // as single bytes.
  std::function<void(std::string&)> change;
  int code;
  // A part of the expected message, not the whole of it.
  const char* mentions;
};

TEST(DosTableRead, DamagedFilesAreRefusedNamingFileAndRecord) {
  // The offsets are those of the dBASE header: 0 is the version, 4 the low byte of the record
  // count, 8 and 9 the header length, 10 the low byte of the record length. Numbers are stored low
  // byte first, so 0xFF, 0x10 at offset 8 means 0x10FF, or 4351. The table holds one record; with
  // the count set to 3, record 2 is therefore the first one missing.
  const std::vector<Damage> cases = {
      {"truncated inside the records", "k119crok.dbf",
       [](std::string& b) { b.resize(b.size() - 20); }, engine::code::DosTableDamaged,
       "record 1"},
      {"shorter than a header", "k119crok.dbf", [](std::string& b) { b.resize(20); },
       engine::code::DosTableDamaged, "shorter than a table header"},
      {"record count beyond the data", "k119crok.dbf", [](std::string& b) { b[4] = 3; },
       engine::code::DosTableDamaged, "record 2"},
      {"header length past the end", "k119crok.dbf",
       [](std::string& b) { b[8] = char(0xFF); b[9] = 0x10; }, engine::code::DosTableDamaged,
       "header length"},
      {"record length contradicts the fields", "k119crok.dbf", [](std::string& b) { b[10] += 1; },
       engine::code::DosTableDamaged, "record length"},
      {"unknown version", "k119crok.dbf", [](std::string& b) { b[0] = 0x30; },
       engine::code::DosTableDamaged, "version byte 0x30"},
      {"memo pointer past the memo file", "k119crok.dbf",
       [](std::string& b) {
         // The pointer is ten characters, right-aligned, and its replacement is just as long.
         // Record and file length stay correct, so the block number is the one thing wrong.
         const auto at = b.find("         1");
         b.replace(at, 10, "        99");
       },
       engine::code::DosMemoDamaged, "record 1"},
      {"memo without end mark", "k119crok.dbt",
       [](std::string& b) {
         while (!b.empty() && b.back() == '\x1A') b.pop_back();
       },
       engine::code::DosMemoDamaged, "no end mark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TempDir dir;
    dbf_test::copyFixtures(dbf_test::fixtures() / "EXPORT", dir.path(),
                           {"k119crok.dbf", "k119crok.dbt"});
    std::string bytes = dbf_test::readText(dir.path() / c.file);
    c.change(bytes);
    // The stream is a temporary, destroyed at the end of the statement. That flushes and closes
    // the file before the table is opened below.
    std::ofstream(dir.path() / c.file, std::ios::binary | std::ios::trunc) << bytes;
    try {
      // Opening, reading and decoding all stand inside the `try`, because the damage shows at
      // different stages: a bad header when opening, a bad memo pointer perhaps not until its
      // field is decoded.
      DosTable t(dir.path() / "k119crok.dbf", false, CodePage::Cp852);
      std::string raw;
      for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        t.read(r, raw);
        for (int i = 0; i < static_cast<int>(t.fields().size()); ++i) t.value(raw, i, r);
      }
      ADD_FAILURE() << "no error";
    } catch (const engine::Error& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
      // The base name without extension fits a message about the .dbf as well as one about the
      // .dbt.
      EXPECT_NE(std::string(e.what()).find("k119crok"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

// The header's record count against the whole records the file holds: only the end mark
// (or nothing) may follow the counted records; any other count is damage naming both.
TEST(DosTableRead, RecordCountMustMatchTheWholeRecordsHeld) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    const char* mentions;  // empty: the table reads with all 16 records
  };
  // 162 is the 32-byte header, four field entries of 32 bytes and 2 closing bytes. The 43 bytes of
  // a record include the deletion flag. Record 16 thus starts at 162 + 15 * 43 = 807.
  const int headerLength = 162, recordLength = 43;  // k118kaev
  const auto record = [&](const std::string& b, int recno) {
    return b.substr(headerLength + (recno - 1) * recordLength, recordLength);
  };
  // The file ends in one end mark byte, so inserting at `size() - 1` puts the extra record before
  // the mark and appending puts it behind. The last case adds 6 bytes, fewer than the 43 of a
  // record, and so does not change the number of whole records.
  const std::vector<Case> cases = {
      {"header counts 1 of 16", [](std::string& b) { b[4] = 1; },
       "counts 1 records but the file holds 16"},
      {"header counts none of 16", [](std::string& b) { b[4] = 0; },
       "counts 0 records but the file holds 16"},
      {"a whole record after the counted ones",
       [&](std::string& b) { b.insert(b.size() - 1, record(b, 16)); },
       "counts 16 records but the file holds 17"},
      {"a whole record after the end mark", [&](std::string& b) { b += record(b, 1); },
       "counts 16 records but the file holds 17"},
      {"no end mark", [](std::string& b) { b.pop_back(); }, ""},
      {"part of a record after the end mark", [](std::string& b) { b += "  0050"; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TempDir dir;
    dbf_test::copyFixtures(dbf_test::fixtures() / "EXPORT", dir.path(), {"k118kaev.dbf"});
    const auto path = dir.path() / "k118kaev.dbf";
    std::string bytes = dbf_test::readText(path);
    c.change(bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    try {
      // No record is read here, so a wrong count has to be refused by opening the table itself.
      DosTable t(path, false, CodePage::Cp852);
      EXPECT_STREQ(c.mentions, "") << "no error";
      EXPECT_EQ(t.recordCount(), 16u);
    } catch (const engine::Error& e) {
      // A case with an empty `mentions` must not throw. The assertion ends the test there, since
      // the checks that follow make sense for an expected error alone.
      ASSERT_STRNE(c.mentions, "") << e.what();
      EXPECT_EQ(e.code(), engine::code::DosTableDamaged) << e.what();
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

// Whatever the .dbt header's next free block says (the header itself, the block of a memo
// in use, far past the end), a new memo goes after the file's last block: the header and
// the memo already stored stay as they were, and the new memo reads back.
TEST(DosTableWrite, NewMemoNeverOverwritesHeaderOrStoredMemo) {
  for (const std::uint32_t pointer : {0u, 1u, 99u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(pointer);
    platform::testing::TempDir dir;
    dbf_test::copyFixtures(dbf_test::fixtures() / "EXPORT", dir.path(),
                           {"k119crok.dbf", "k119crok.dbt"});
    const auto dbf = dir.path() / "k119crok.dbf";
    const auto dbt = dir.path() / "k119crok.dbt";
    std::string memo = dbf_test::readText(dbt);
    const std::string original = memo;
    // Writes the next free block low byte first: 99 becomes 0x63 followed by three zero bytes.
    for (int i = 0; i < 4; ++i) memo[i] = static_cast<char>(pointer >> (8 * i));
    std::ofstream(dbt, std::ios::binary | std::ios::trunc) << memo;
    std::string raw;
    engine::Value stored;
    {
      // The inner scope closes the writable table before the checks, so they see what has reached
      // the files and nothing held in memory.
      DosTable t(dbf, true, CodePage::Cp852);
      const int field = t.fieldIndex("Ini");
      // Fatal on failure, because `field` is used as a vector index further down.
      ASSERT_GE(field, 0);
      t.read(1, raw);
      stored = t.value(raw, field, 1);
      // One value per field, all of them null except the memo, so the new record is blank apart
      // from its memo pointer.
      std::vector<engine::Value> values(t.fields().size());
      values[field] = "nový záznam";
      t.append(values);
    }
    DosTable t(dbf, false, CodePage::Cp852);
    const int field = t.fieldIndex("Ini");
    t.read(1, raw);
    EXPECT_EQ(t.value(raw, field, 1), stored);
    t.read(2, raw);
    EXPECT_EQ(t.value(raw, field, 2), engine::Value("nový záznam"));
    // Block 0 is the header and block 1 the stored memo, so the new one goes to block 2 under each
    // of the four pointers.
    EXPECT_EQ(DosTable::rawField(raw, t.fields()[field]), "         2");
    const std::string after = dbf_test::readText(dbt);
    // The header is the original one, its next free block set right; the first memo is kept.
    EXPECT_EQ(after.substr(4, 508), original.substr(4, 508));
    // The new memo fills block 2, which makes 3 the next free one. The explicit length is needed
    // because the literal contains zero bytes, at which the string would otherwise end.
    EXPECT_EQ(after.substr(0, 4), std::string("\x03\0\0\0", 4));
    EXPECT_EQ(after.substr(512, original.size() - 512), original.substr(512));
  }
}

TEST(DosTableWrite, AppendUpdateDeleteRoundTrip) {
  platform::testing::TempDir dir;
  const auto path = dir.path() / "test.dbf";
  DosTable::create(path,
                   {{"KCIS", 'C', 5, 0, 0}, {"KNAZ", 'C', 12, 0, 0}, {"CEN", 'N', 10, 5, 0},
                    {"DAT", 'D', 8, 0, 0}, {"OK", 'L', 1, 0, 0}, {"POZ", 'M', 10, 0, 0}},
                   CodePage::Cp852);
  {
    DosTable t(path, true, CodePage::Cp437);  // the header's language driver wins
    EXPECT_EQ(t.codePage(), CodePage::Cp852);
    t.append({"00201", "Čaj ovocný", 5.2, "2018-09-05", std::int64_t{1}, "riadok 1\r\nďalší"});
    t.append({"00202", engine::Value{}, engine::Value{}, engine::Value{}, engine::Value{}, ""});
    // The mask excludes the first field: its null value is ignored and KCIS keeps "00202". The
    // date is given without dashes here and with dashes in the first record; both read back in the
    // dashed form.
    t.update(2, {engine::Value{}, "Špenát", -0.125, "20190101", std::int64_t{0}, "x"},
             {false, true, true, true, true, true});
    t.setDeleted(1, true);
    // Too long, not representable, too wide: refused, nothing written.
    EXPECT_THROW(t.append({"0020123"}), engine::Error);
    EXPECT_THROW(t.append({"€"}), engine::Error);
    EXPECT_THROW(t.append({"1", "", 123456.0}), engine::Error);
    EXPECT_EQ(t.recordCount(), 2u);
  }
  DosTable t(path, false, CodePage::Cp852);
  ASSERT_EQ(t.recordCount(), 2u);
  std::string raw;
  t.read(1, raw);
  EXPECT_TRUE(DosTable::isDeleted(raw));
  EXPECT_EQ(t.value(raw, 1, 1), engine::Value("Čaj ovocný"));
  EXPECT_EQ(DosTable::rawField(raw, t.fields()[2]), "   5.20000");
  EXPECT_EQ(t.value(raw, 3, 1), engine::Value("2018-09-05"));
  EXPECT_EQ(t.value(raw, 4, 1), engine::Value(std::int64_t{1}));
  EXPECT_EQ(t.value(raw, 5, 1), engine::Value("riadok 1\r\nďalší"));
  t.read(2, raw);
  EXPECT_EQ(t.value(raw, 0, 2), engine::Value("00202"));
  EXPECT_EQ(t.value(raw, 1, 2), engine::Value("Špenát"));
  EXPECT_EQ(DosTable::rawField(raw, t.fields()[2]), "  -0.12500");
  EXPECT_EQ(t.value(raw, 3, 2), engine::Value("2019-01-01"));
  EXPECT_EQ(t.value(raw, 4, 2), engine::Value(std::int64_t{0}));
  EXPECT_EQ(t.value(raw, 5, 2), engine::Value("x"));
  // One 0x1A after the last record.
  const std::string bytes = dbf_test::readText(path);
  EXPECT_EQ(bytes.back(), '\x1A');
  // Header, six field entries, 2 closing bytes, two records and the end mark: 321 bytes. A record
  // is the flag plus 5 + 12 + 10 + 8 + 1 + 10, or 47. Anything left behind by a refused append
  // would show up here.
  EXPECT_EQ(bytes.size(), 32u + 6 * 32 + 2 + 2 * 47 + 1);
}

TEST(DosTableWrite, BlankNumbersDatesAndLogicalsReadAsNull) {
  platform::testing::TempDir dir;
  const auto path = dir.path() / "blank.dbf";
  DosTable::create(path, {{"N", 'N', 5, 0, 0}, {"D", 'D', 8, 0, 0}, {"L", 'L', 1, 0, 0}},
                   CodePage::Cp852);
  DosTable t(path, true, CodePage::Cp852);
  // No values at all: each field is stored blank.
  t.append({});
  std::string raw;
  t.read(1, raw);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(engine::isNull(t.value(raw, i, 1)));
}

}  // namespace

namespace {

TEST(FieldCodec, NumbersAreFormattedRoundedAndRefusedWhenTooWide) {
  // Wider than any fixed buffer would be.
  static const std::string wide = std::string(113, ' ') + "123.456";
  struct Case {
    double value;
    int width, decimals;
    const char* text;  // nullptr: does not fit
  };
  // Halves round away from zero: 0.125 gives 0.13, where printf alone would round the exact tie to
  // the even 0.12. 2.675 must give 2.68 although the nearest double lies just below it. A negative
  // number that rounds to zero loses its sign. `wide` is 113 blanks plus the 7 characters of
  // 123.456, exactly the width of 120.
  const Case cases[] = {
      {5.2, 10, 5, "   5.20000"},     {-8, 9, 3, "   -8.000"},   {0.125, 5, 2, " 0.13"},
      {2.675, 5, 2, " 2.68"},         {-0.125, 5, 2, "-0.13"},    {-0.0001, 5, 2, " 0.00"},
      {1234567.12345678, 16, 8, "1234567.12345678"},              {99999, 4, 0, nullptr},
      {1e300, 20, 6, nullptr},        {123.456, 120, 3, wide.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto text = engine::dbf::formatNumber(c.value, c.width, c.decimals);
    if (c.text) {
      // Fatal on failure, since the next line dereferences the optional.
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(*text, c.text);
    } else {
      EXPECT_FALSE(text.has_value());
    }
  }
}

}  // namespace
