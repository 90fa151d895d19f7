/*
 * Checks reading version strings by language table and key, from Windows executables and from this
 * test program itself. readVersionStrings() gives one value per key and a result that tells apart
 * all found, some key missing, no block and no file; VersionBlock::load() and value() give access
 * to a single string. Good files come from the fixtures in kPe, and damaged ones are written to a
 * temporary directory.
 */
#include "platform/version_block.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/executable.h"
#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

const fs::path kPe = fs::path(BRV_FIXTURES_DIR) / "pe";
// Values come back in the order of these keys, so the expected lists in the tests must follow it.
const std::vector<std::string_view> kKeys = {"CompanyName", "FileDescription", "FileVersion",
                                             "InternalName", "LegalCopyright"};

TEST(VersionBlockTest, WindowsExecutablesOfBothWidths) {
  const struct {
    const char* file;
    const char* version;
    const char* date;
  } cases[] = {
      {"brvn-1.0.exe", "1.0.0.2", "23.07.2018"},    // PE32+
      {"brvn32-1.0.exe", "1.0.0.2", "23.07.2018"},  // PE32
      {"brvn-1.1.exe", "1.1.0.5", "02.03.2020"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto r = readVersionStrings(kPe / c.file, kSlovakVersionTable, kKeys);
    EXPECT_EQ(r.result, VersionStringsResult::AllFound);
    // The date is held in FileDescription, and the space at the end of InternalName must survive
    // reading.
    EXPECT_EQ(r.values,
              (std::vector<std::string>{"Trivax s.r.o.", c.date, c.version, "Borvana ",
                                        "(c) 2018 Trivax"}));
  }
}

TEST(VersionBlockTest, TablesAndKeysMatchWithoutCase) {
  VersionBlock block;
  ASSERT_EQ(VersionBlock::load(kPe / "brvn-1.0.exe", block), VersionBlockStatus::Loaded);
  EXPECT_EQ(block.value("041b04e2", "fileversion"), "1.0.0.2");
  EXPECT_EQ(block.value("041B04E2", "ProductName"), "Borvana");
  EXPECT_FALSE(block.value("040904B0", "FileVersion"));
  EXPECT_FALSE(block.value("041B04E2", "Comments"));
}

TEST(VersionBlockTest, BlockInAnotherLanguageOnlyLeavesEveryKeyMissing) {
  const auto r = readVersionStrings(kPe / "brvn-en.exe", kSlovakVersionTable, kKeys);
  EXPECT_EQ(r.result, VersionStringsResult::SomeKeyMissing);
  // A missing key keeps its place as an empty string, so five keys still give five values.
  EXPECT_EQ(r.values, std::vector<std::string>(5));
  VersionBlock block;
  ASSERT_EQ(VersionBlock::load(kPe / "brvn-en.exe", block), VersionBlockStatus::Loaded);
  EXPECT_EQ(block.value("040904B0", "FileVersion"), "1.0.0.2");
}

TEST(VersionBlockTest, FilesWithoutABlockAndMissingFiles) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "text.exe") << "MZ but nothing else";
  std::ofstream(dir.path() / "empty.exe");
  // Headers that point far outside the file must not be followed.
  std::string bogus(0x200, '\0');
  bogus[0] = 'M';
  bogus[1] = 'Z';
  // The field at 0x3C holds the offset of the PE signature, here 0x40, just past the DOS header.
  bogus[0x3C] = '\x40';
  // The explicit length keeps the two zero bytes, at which a plain C string would end.
  bogus.replace(0x40, 4, std::string("PE\0\0", 4));
  // The section count lies 2 bytes into the header after the 4-byte signature. At 40 bytes each,
  // 255 section headers would take 10200 bytes, while the file has 512.
  bogus[0x40 + 4 + 2] = '\xFF';  // 255 sections
  bogus[0x40 + 4 + 16] = '\xF0';  // optional header size
  std::ofstream(dir.path() / "bogus.exe", std::ios::binary) << bogus;
  const struct {
    fs::path file;
    VersionStringsResult expected;
  } cases[] = {
      {kPe / "brvn-nores.exe", VersionStringsResult::NoVersionBlock},
      {dir.path() / "text.exe", VersionStringsResult::NoVersionBlock},
      {dir.path() / "empty.exe", VersionStringsResult::NoVersionBlock},
      {dir.path() / "bogus.exe", VersionStringsResult::NoVersionBlock},
      {"/bin/sh", VersionStringsResult::NoVersionBlock},  // an ELF program of someone else
      {dir.path() / "missing.exe", VersionStringsResult::FileMissing},
      {dir.path(), VersionStringsResult::FileMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    const auto r = readVersionStrings(c.file, kSlovakVersionTable, kKeys);
    EXPECT_EQ(r.result, c.expected);
    EXPECT_EQ(r.values, std::vector<std::string>(5));
  }
}

// Every cut of a real executable is read without reaching outside the bytes it has.
TEST(VersionBlockTest, TruncatedExecutablesAreReadSafely) {
  std::ifstream in(kPe / "brvn32-1.0.exe", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(whole.size(), 1000u);
  testing::TempDir dir;
  const auto cut = dir.path() / "cut.exe";
  // As 37 is odd, the cuts fall at every alignment (0, 37, 74 and 111 leave 0, 1, 2 and 3 when
  // divided by 4), not just between whole fields.
  for (std::size_t size = 0; size < whole.size(); size += 37) {
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, size);
    const auto r = readVersionStrings(cut, kSlovakVersionTable, kKeys);
    // Even the cut of 0 bytes is an existing file. Which of the other results comes back depends
    // on where the cut falls, so it is left open.
    EXPECT_NE(r.result, VersionStringsResult::FileMissing);
  }
}

// This test program carries a block embedded by brv_embed_version, as the programs do.
TEST(VersionBlockTest, OwnExecutableCarriesTheEmbeddedBlock) {
  const auto r = readVersionStrings(currentExecutablePath(), kSlovakVersionTable, kKeys);
  EXPECT_EQ(r.result, VersionStringsResult::AllFound);
  EXPECT_EQ(r.values, (std::vector<std::string>{"Trivax s.r.o.", "23.07.2018", "1.0.0.2",
                                                "Borvana - Test ", "(c) 2018 Trivax"}));
  // The block itself is found here, so a table it lacks counts as a missing key and not as a
  // missing block.
  const auto other = readVersionStrings(currentExecutablePath(), "040904B0", {"FileVersion"});
  EXPECT_EQ(other.result, VersionStringsResult::SomeKeyMissing);
}

}  // namespace
}  // namespace platform
