// The .dbf file of a dBASE III table as the DOS module wrote it: a header with the record
// count, header length and record length, 32-byte field descriptors, fixed-length records
// that start with a deletion flag (' ' or '*'), and one 0x1A after the last record.
//
// Opening validates the header against the file and refuses a damaged file with an error that
// names the file (and the record, where one is involved); nothing is guessed. The file must
// hold exactly the records its header counts (and at most the end mark after them): more
// whole records than counted are as much damage as fewer, since reading to the header's
// count would silently drop the rest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf/random_file.h"
#include "platform/codepage.h"

namespace engine::dbf {

struct DbfField {
  std::string name;  // as stored (upper case), at most 10 characters
  char type = 'C';   // C N F D L M
  int length = 0;
  int decimals = 0;
  int offset = 0;  // within the record; 0 is the deletion flag
};

struct DbfDate {
  int year = 0, month = 0, day = 0;
};

class DbfFile {
 public:
  // `fallback` is the configured code page: used when the header's language-driver byte names
  // none; when the byte names another, the text of the C fields decides between the two
  // Slovak pages (see slovakCodePageOfText), and without a verdict the byte's page stands.
  DbfFile(const std::filesystem::path& path, bool writable, platform::CodePage fallback);

  // Writes a new, empty table; fails when the file exists. Offsets are computed here.
  static void create(const std::filesystem::path& path, std::vector<DbfField> fields,
                     platform::CodePage cp);

  const std::filesystem::path& path() const { return file_.path(); }
  const std::vector<DbfField>& fields() const { return fields_; }
  std::uint32_t recordCount() const { return recordCount_; }
  int recordLength() const { return recordLength_; }
  bool hasMemoFields() const;
  DbfDate lastUpdate() const { return lastUpdate_; }
  platform::CodePage codePage() const { return codePage_; }
  bool writable() const { return file_.writable(); }
  // The language-driver byte of the header (0 = none recorded).
  std::uint8_t languageDriver() const { return languageDriver_; }

  // Reads record `recno` (1-based), deletion flag first. Throws for a record past the end or
  // a deletion flag other than ' ' and '*'.
  void readRecord(std::uint32_t recno, std::string& raw);
  // Reads `count` consecutive records into `buffer` (count * recordLength() bytes), unchecked.
  void readRecords(std::uint32_t first, std::uint32_t count, char* buffer);

  // Overwrites an existing record.
  void writeRecord(std::uint32_t recno, std::string_view raw);
  // Writes a new last record and the end-of-file mark, then the header that counts it.
  std::uint32_t appendRecord(std::string_view raw);
  // The same for many records at once (`raw` holds whole records back to back).
  void appendRecords(std::string_view raw);
  void flush() { file_.flush(); }

  // Throws engine::Error DosTableDamaged naming the file and, when not 0, the record.
  [[noreturn]] void damaged(const std::string& what, std::uint32_t recno = 0) const;

  // An empty record: deletion flag ' ' and every field blank.
  std::string blankRecord() const { return std::string(recordLength_, ' '); }

 private:
  void readHeader(platform::CodePage fallback);
  void writeHeaderCountAndDate();

  RandomFile file_;
  std::vector<DbfField> fields_;
  std::uint8_t version_ = 0;
  std::uint8_t languageDriver_ = 0;
  std::uint32_t recordCount_ = 0;
  int headerLength_ = 0;
  int recordLength_ = 0;
  DbfDate lastUpdate_;
  platform::CodePage codePage_ = platform::CodePage::Cp852;
};

// The language-driver byte that records a code page (0x64 CP852, 0x68 Kamenický, 0x01 CP437).
std::uint8_t languageDriverOf(platform::CodePage cp);
std::optional<platform::CodePage> codePageOfLanguageDriver(std::uint8_t id);

}  // namespace engine::dbf
