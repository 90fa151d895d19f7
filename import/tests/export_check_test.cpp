// brvimp10 --check, run as the real program on copies of the fixtures' DOS export: what it
// predicts, table by table, against what the import of the same export then does.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/dbf/dos_table.h"
#include "import/tests/import_layout.h"

namespace brvimp {
namespace {

using ::testing::HasSubstr;
using namespace test_support;
namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// brvimp10 with `mode` ("--check" or "--batch") on the layout's installation and export.
Result run(const ImportLayout& layout, const std::string& mode, const fs::path& report,
           const fs::path& exportDir, const std::string& extra = "") {
  const fs::path out = layout.root() / "stdout.txt";
  const fs::path err = layout.root() / "stderr.txt";
  const std::string command = "cd '" + layout.workDir().string() + "' && XDG_RUNTIME_DIR='" +
                              layout.runtimeDir().string() + "' '" BRVIMP10_PATH "' " + mode +
                              " --install-dir '" + layout.installDir().string() + "'" +
                              " --dos-dir '" + exportDir.string() + "' --report '" +
                              report.string() + "'" + extra + " > '" + out.string() + "' 2> '" +
                              err.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
}

// The value of member `key` of a report line as its JSON text ("\"ok\"", "7057", "null",
// "[...]"); the lines are the programs' own, one flat object with arrays of flat objects.
std::string member(const std::string& line, const std::string& key) {
  const std::string name = "\"" + key + "\":";
  const std::size_t at = line.find(name);
  if (at == std::string::npos) return {};
  std::size_t from = at + name.size(), end = from;
  int depth = 0;
  bool quoted = false;
  for (; end < line.size(); ++end) {
    const char c = line[end];
    if (quoted) {
      if (c == '\\') ++end;
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '[' || c == '{') ++depth;
    else if ((c == ']' || c == '}') && depth > 0) --depth;
    else if ((c == ',' || c == '}') && depth == 0) break;
  }
  return line.substr(from, end - from);
}

// The report's table lines by DOS file name (the last line of a name that comes twice).
std::map<std::string, std::string> tableLines(const fs::path& report) {
  std::map<std::string, std::string> tables;
  for (const std::string& line : splitLines(readFile(report))) {
    const std::string source = member(line, "source");
    if (source.empty()) continue;
    tables[fs::path(source.substr(1, source.size() - 2)).filename().string()] = line;
  }
  return tables;
}

// Every file and directory below `root` with its size, time and mode.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    entries[entry.path().string()] = std::to_string(st.st_size) + " " +
                                     std::to_string(st.st_mtim.tv_sec) + "." +
                                     std::to_string(st.st_mtim.tv_nsec) + " " +
                                     std::to_string(st.st_mode);
  }
  return entries;
}

// The fixtures' export predicted, then imported: the check names the duplicate key, the
// missing table and what it skips, and the empty table; the import then gives each table the
// predicted status, code and counts. The check writes nothing, also with a read-only data
// directory.
TEST(ExportCheck, PredictsTheFixtureImportTableByTableAndWritesNothing) {
  ImportLayout layout;
  const fs::path checkReport = layout.root() / "check.jsonl";
  const auto before = tree(layout.root());
  const fs::perms dataMode = fs::status(layout.dataDir()).permissions();
  fs::permissions(layout.dataDir(), fs::perms::owner_read | fs::perms::owner_exec,
                  fs::perm_options::replace);
  const Result check = run(layout, "--check", checkReport, layout.exportDir());
  fs::permissions(layout.dataDir(), dataMode, fs::perm_options::replace);
  EXPECT_EQ(check.status, 1) << check.err;
  auto after = tree(layout.root());
  for (const char* own : {"check.jsonl", "stdout.txt", "stderr.txt"})
    after.erase((layout.root() / own).string());
  EXPECT_EQ(after, before);

  EXPECT_THAT(check.out, HasSubstr("  k119kaev.dbf" + std::string(73, ' ') +
                                   "  ?       Pôvodný súbor neexistuje !"));
  EXPECT_THAT(check.out, HasSubstr("záznam 62, pole nDat;nRoz;nStr;rCis;rDas;Por;Pox = "
                                   "\"20181017;1;3;02.015;I;1;1\": the key of record 56 again"));
  const auto predicted = tableLines(checkReport);
  ASSERT_EQ(predicted.size(), 50u);  // 51 transfers, k1__cobd twice
  EXPECT_EQ(member(predicted.at("k119kapo.dbf"), "status"), "\"skipped\"");
  EXPECT_THAT(member(predicted.at("k119kapo.dbf"), "message"), HasSubstr("kar_evi"));
  EXPECT_EQ(member(predicted.at("k119noev.dbf"), "message"), "\"Pôvodný súbor je prázdny !\"");
  EXPECT_EQ(member(predicted.at("k218nopo.dbf"), "record_failures"),
            "[{\"record\":62,\"field\":\"nDat;nRoz;nStr;rCis;rDas;Por;Pox\","
            "\"value\":\"20181017;1;3;02.015;I;1;1\",\"reason\":\"the key of record 56 again "
            "(unique index NDAT_NROZ_NSTR_RCIS_RDAS_POR_POX)\",\"code\":7057,"
            "\"earlier_record\":56,\"index\":\"NDAT_NROZ_NSTR_RCIS_RDAS_POR_POX\"}]");

  const fs::path importReport = layout.root() / "import.jsonl";
  const Result import = run(layout, "--batch", importReport, layout.exportDir());
  EXPECT_EQ(import.status, check.status);
  const auto imported = tableLines(importReport);
  ASSERT_EQ(imported.size(), predicted.size());
  for (const auto& [table, line] : predicted)
    for (const char* key : {"status", "code", "source_count", "destination_count",
                            "destination", "dropped_fields"})
      EXPECT_EQ(member(line, key), member(imported.at(table), key)) << table << " " << key;

  // Once the import has run, the check predicts its refusal.
  EXPECT_EQ(run(layout, "--check", checkReport, layout.exportDir()).status, 2);
}

// Every record of a DOS table in CP852, and its fields into `fields`.
std::vector<std::vector<engine::Value>> readTable(const fs::path& dbf,
                                                  std::vector<engine::dbf::DbfField>& fields) {
  std::vector<std::vector<engine::Value>> records;
  engine::dbf::DosTable table(dbf, false, platform::CodePage::Cp852);
  fields = table.fields();
  std::string raw;
  for (std::uint32_t recno = 1; recno <= table.recordCount(); ++recno) {
    table.read(recno, raw);
    std::vector<engine::Value> values;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
      values.push_back(table.value(raw, i, recno));
    records.push_back(std::move(values));
  }
  return records;
}

// The DOS table `dbf` made anew with `fields` and `records`, its text in `codePage`.
void writeTable(const fs::path& dbf, const std::vector<engine::dbf::DbfField>& fields,
                const std::vector<std::vector<engine::Value>>& records, platform::CodePage codePage) {
  fs::remove(dbf);
  fs::remove(engine::dbf::DosTable::memoPathOf(dbf));
  engine::dbf::DosTable::create(dbf, fields, codePage);
  engine::dbf::DosTable table(dbf, true, codePage);
  table.appendMany(records);
  table.flush();
}

// A DOS table written again from the fixtures' copy, with its fields as `fields` makes them
// and its records as `rows` makes them (by record number, from 1).
void rewriteTable(const fs::path& dbf,
                  const std::function<void(std::vector<engine::dbf::DbfField>&)>& fields,
                  const std::function<void(long long, std::vector<engine::Value>&)>& rows) {
  std::vector<engine::dbf::DbfField> layout;
  std::vector<std::vector<engine::Value>> records = readTable(dbf, layout);
  fields(layout);
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].resize(layout.size());
    rows(static_cast<long long>(i) + 1, records[i]);
  }
  writeTable(dbf, layout, records, platform::CodePage::Cp852);
}

// The bytes of one field of one record replaced as they lie in the file (a value the
// writer would refuse to write).
void patchField(const fs::path& dbf, long long recno, int offset, const std::string& bytes) {
  std::string data = readFile(dbf);
  const int header = static_cast<unsigned char>(data[8]) | static_cast<unsigned char>(data[9]) << 8;
  const int length = static_cast<unsigned char>(data[10]) | static_cast<unsigned char>(data[11]) << 8;
  data.replace(static_cast<std::size_t>(header + (recno - 1) * length + offset), bytes.size(), bytes);
  std::ofstream(dbf, std::ios::binary | std::ios::trunc) << data;
}

int fieldNamed(const std::vector<engine::dbf::DbfField>& fields, const std::string& name) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return static_cast<int>(i);
  ADD_FAILURE() << "no field " << name;
  return 0;
}

struct Damage {
  std::string name;
  std::string table;  // the DOS file damaged
  std::function<void(const fs::path& dbf)> damage;
  long long record;
  std::string field;
  int code;
  std::string dropped;  // the dropped_fields the damage adds
  std::optional<long long> earlier = std::nullopt;  // a duplicate's earlier record
};

// Damaged exports made from the fixtures: for each the check names table, record, field and
// the engine's code, and the import then fails on that table with that code and record.
TEST(ExportCheck, NamesEachDamageWhereTheImportThenFails) {
  const std::vector<Damage> damages = {
      {"a date that does not exist", "k1__cobd.dbf",
       [](const fs::path& dbf) {
         int zod = 0;
         rewriteTable(
             dbf,
             [&](auto& fields) {
               zod = fieldNamed(fields, "ZOD");
               fields[static_cast<std::size_t>(zod)] = {"ZOD", 'D', 8, 0, 0};
             },
             [&](long long, auto& values) {
               values[static_cast<std::size_t>(zod)] = std::string("2018-09-01");
             });
         engine::dbf::DosTable table(dbf, false, platform::CodePage::Cp852);
         patchField(dbf, 3, table.fields()[static_cast<std::size_t>(zod)].offset, "20180230");
       },
       3, "ZOD", engine::code::DosTableDamaged, "[]"},
      {"a text too long for its field, and a field without destination", "k118kaev.dbf",
       [](const fs::path& dbf) {
         int name = 0;
         rewriteTable(
             dbf,
             [&](auto& fields) {
               name = fieldNamed(fields, "KNAZ");
               fields[static_cast<std::size_t>(name)].length = 40;
               fields.push_back({"EXTRA", 'C', 5, 0, 0});
             },
             [&](long long recno, auto& values) {
               values.back() = std::string("x");
               if (recno == 5) values[static_cast<std::size_t>(name)] = std::string(35, 'Z');
             });
       },
       5, "kNaz", engine::code::ValueTooLong, "[\"EXTRA\"]"},
      {"a number too wide", "k118kaes.dbf",
       [](const fs::path& dbf) {
         int z00 = 0;
         rewriteTable(
             dbf,
             [&](auto& fields) {
               z00 = fieldNamed(fields, "Z00");
               fields[static_cast<std::size_t>(z00)].length = 12;
             },
             [&](long long recno, auto& values) {
               if (recno == 2) values[static_cast<std::size_t>(z00)] = 12345678.5;
             });
       },
       2, "z00", engine::code::ValueOutOfRange, "[]"},
      {"a duplicate key", "k118kaev.dbf",
       [](const fs::path& dbf) {
         int card = 0;
         engine::Value third;
         rewriteTable(
             dbf, [&](auto& fields) { card = fieldNamed(fields, "KCIS"); },
             [&](long long recno, auto& values) {
               if (recno == 3) third = values[static_cast<std::size_t>(card)];
               if (recno == 7) values[static_cast<std::size_t>(card)] = third;
             });
       },
       7, "kCis", engine::code::KeyViolation, "[]", 3},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    ImportLayout layout;
    d.damage(layout.exportDir() / d.table);
    const fs::path checkReport = layout.root() / "check.jsonl";
    const Result check = run(layout, "--check", checkReport, layout.exportDir());
    EXPECT_EQ(check.status, 1) << check.err;
    const std::string predicted = tableLines(checkReport).at(d.table);
    EXPECT_EQ(member(predicted, "status"), "\"failed\"");
    EXPECT_EQ(member(predicted, "code"), std::to_string(d.code));
    EXPECT_EQ(member(predicted, "dropped_fields"), d.dropped);
    const std::string failures = member(predicted, "record_failures");
    EXPECT_THAT(failures, HasSubstr("{\"record\":" + std::to_string(d.record) + ",\"field\":\"" +
                                    d.field + "\""));
    EXPECT_THAT(failures, HasSubstr("\"code\":" + std::to_string(d.code) +
                                    (d.earlier ? ",\"earlier_record\":" +
                                                     std::to_string(*d.earlier)
                                               : std::string("}"))));
    EXPECT_THAT(check.out, HasSubstr("záznam " + std::to_string(d.record) + ", pole " + d.field));

    const fs::path importReport = layout.root() / "import.jsonl";
    EXPECT_EQ(run(layout, "--batch", importReport, layout.exportDir()).status, 1);
    const std::string imported = tableLines(importReport).at(d.table);
    EXPECT_EQ(member(imported, "status"), "\"failed\"");
    EXPECT_EQ(member(imported, "code"), std::to_string(d.code));
    EXPECT_EQ(member(imported, "dropped_fields"), d.dropped);
    // A refused value stops the copy at its record; a repeated key, the index built after it.
    EXPECT_THAT(member(imported, "message"),
                HasSubstr(d.earlier ? "unique index KCIS"
                                    : "record " + std::to_string(d.record) + " of " + d.table));
  }
}

// Text of the other Slovak code page: the check names the code page and predicts the refusal;
// with --code-page-ok it predicts the run that goes on; with --code-page it reads it so.
TEST(ExportCheck, NamesTheOtherCodePage) {
  ImportLayout layout;
  // The fixtures' catalogue with Slovak names, written in Kamenický.
  const fs::path other = layout.root() / "KAM";
  fs::create_directories(other);
  const fs::path catalogue = other / "k___corg.dbf";
  fs::copy_file(layout.exportDir() / "k___corg.dbf", catalogue);
  rewriteTable(catalogue, [](auto&) {}, [](long long, auto& values) {
    values[2] = std::string("Šťastná jedáleň Čačaková ďaľšia");
  });
  std::vector<engine::dbf::DbfField> fields;
  const auto rows = readTable(catalogue, fields);
  writeTable(catalogue, fields, rows, platform::CodePage::Kamenicky);
  test_support::clearLanguageDriver(catalogue);

  const fs::path report = layout.root() / "check.jsonl";
  const Result refused = run(layout, "--check", report, other);
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.out, HasSubstr("KAMENICKY"));
  const std::string verdict = splitLines(readFile(report)).at(0);
  EXPECT_EQ(member(verdict, "finding"), "\"code_page\"");
  EXPECT_EQ(member(verdict, "status"), "\"refused\"");
  // Told to go on, the import would start: what fails then is the export's missing tables.
  EXPECT_EQ(run(layout, "--check", report, other, " --code-page-ok").status, 1);
  // Told the export's page, the check reads the text in it as the import would: no finding
  // against the page, and only the missing tables fail.
  const Result told = run(layout, "--check", report, other, " --code-page KAMENICKY");
  EXPECT_EQ(told.status, 1);
  EXPECT_THAT(told.out, HasSubstr("Šťastná jedáleň Čačaková ďaľšia"));
  const std::string read = splitLines(readFile(report)).at(0);
  EXPECT_EQ(member(read, "finding"), "\"code_page\"");
  EXPECT_EQ(member(read, "status"), "\"ok\"");
  const Result wrong = run(layout, "--check", report, other, " --code-page LATIN2");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_THAT(wrong.out + wrong.err, HasSubstr("LATIN2"));
}

TEST(ExportCheck, WrongCommandLineIsRefused) {
  ImportLayout layout;
  const Result result = run(layout, "--check --bogus", layout.root() / "r", layout.exportDir());
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr("unknown argument --bogus"));
}

}  // namespace
}  // namespace brvimp
