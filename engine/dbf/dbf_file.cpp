/*
 * Reads, checks and writes dBASE III tables: a 32-byte header, a 32-byte descriptor for each
 * field, then records of one fixed length, numbered from 1. Opening a table validates its header
 * against the file size, so that the record methods can find a record by multiplication alone.
 * Contradictions go to damaged(), which throws, so the code behind each check relies on what it
 * tested. Writing puts the record bytes in place first and then rewrites the start of the header.
 */
#include "engine/dbf/dbf_file.h"

#include <cstring>
#include <ctime>

#include "engine/base/error.h"
#include "engine/dbf/code_page_check.h"

namespace engine::dbf {
namespace {

constexpr int kFileHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr std::uint8_t kVersionPlain = 0x03;
constexpr std::uint8_t kVersionWithMemo = 0x83;
constexpr char kDescriptorEnd = 0x0D;
constexpr char kEndOfFile = 0x1A;

// Low byte first: 2C 01 00 00 is 300. The top byte is widened to unsigned before its shift,
// because a value of 128 or more would not fit a signed int.
std::uint32_t u32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void putU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void putU16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// The C library counts years from 1900 and months from 0; both become calendar numbers here.
DbfDate today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Fixed lengths of the types whose width the format decides.
std::optional<int> requiredLength(char type) {
  switch (type) {
    case 'D': return 8;
    case 'L': return 1;
    case 'M': return 10;
    default: return std::nullopt;
  }
}

}  // namespace

// The inverse of codePageOfLanguageDriver. The two must change together, or a table created here
// could be read back in another page.
std::uint8_t languageDriverOf(platform::CodePage cp) {
  switch (cp) {
    case platform::CodePage::Kamenicky: return 0x68;
    case platform::CodePage::Cp437: return 0x01;
    case platform::CodePage::Cp852: break;
  }
  return 0x64;
}

// A byte that names none of the three pages, 0 among them, gives nullopt and leaves the choice to
// the caller's fallback.
std::optional<platform::CodePage> codePageOfLanguageDriver(std::uint8_t id) {
  switch (id) {
    case 0x64: return platform::CodePage::Cp852;
    case 0x68: return platform::CodePage::Kamenicky;
    case 0x01: return platform::CodePage::Cp437;
    default: return std::nullopt;
  }
}

DbfFile::DbfFile(const std::filesystem::path& path, bool writable, platform::CodePage fallback)
    : file_(path, writable ? RandomFile::Access::ReadWrite : RandomFile::Access::Read) {
  // Must come first: the text check below reads records through this same object and needs its
  // field list, record length and record count.
  readHeader(fallback);
  // A header that names another page than the configured one may come from a tool that
  // stamped the byte without converting the text: the text decides between the two Slovak
  // pages, and only when it tells nothing does the header's page stand. Either rule alone
  // would garble one of the two cases.
  if (codePageOfLanguageDriver(languageDriver_) && codePage_ != fallback)
    if (const auto byText = slovakCodePageOfText(*this)) codePage_ = *byText;
}

// Does not return, and the callers count on that. A recno of 0 means the damage belongs to no
// single record, and the message then leaves the number out.
void DbfFile::damaged(const std::string& what, std::uint32_t recno) const {
  std::string message = "DOS table " + path().string() + " is damaged";
  if (recno) message += " at record " + std::to_string(recno);
  throw Error(code::DosTableDamaged, message + ": " + what, path().string());
}

void DbfFile::readHeader(platform::CodePage fallback) {
  unsigned char head[kFileHeaderSize];
  if (file_.readAt(0, head, sizeof head) != sizeof head)
    damaged("the file is shorter than a table header (" + std::to_string(file_.size()) +
            " bytes)");
  version_ = head[0];
  if (version_ != kVersionPlain && version_ != kVersionWithMemo) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", version_);
    damaged("version byte " + std::string(hex) + " is not a dBASE III table");
  }
  // The year is one byte counted from 1900, so 124 stands for 2024.
  lastUpdate_ = {1900 + head[1], head[2], head[3]};
  recordCount_ = u32(head + 4);
  headerLength_ = u16(head + 8);
  recordLength_ = u16(head + 10);
  languageDriver_ = head[29];
  codePage_ = codePageOfLanguageDriver(languageDriver_).value_or(fallback);

  // The smallest header is 65 bytes: the fixed 32, one descriptor of 32 and the end mark. The
  // upper limit also keeps the later subtraction from the file size from going below zero.
  if (headerLength_ < kFileHeaderSize + kDescriptorSize + 1 ||
      static_cast<std::uint64_t>(headerLength_) > file_.size())
    damaged("header length " + std::to_string(headerLength_) + " does not fit the file of " +
            std::to_string(file_.size()) + " bytes");
  std::string descriptors(headerLength_ - kFileHeaderSize, '\0');
  file_.readAt(kFileHeaderSize, descriptors.data(), descriptors.size());

  // Byte 0 of a record is its deletion flag, so the first field starts at 1.
  int offset = 1;
  std::size_t pos = 0;
  for (;; pos += kDescriptorSize) {
    if (pos >= descriptors.size()) damaged("the field list has no end mark");
    // Looked for before a whole descriptor is required, because the mark may be the very last byte
    // of the header.
    if (descriptors[pos] == kDescriptorEnd) break;
    if (pos + kDescriptorSize > descriptors.size()) damaged("the field list has no end mark");
    const auto* d = reinterpret_cast<const unsigned char*>(descriptors.data() + pos);
    DbfField f;
    // A name that fills all 11 bytes has no terminating zero, hence the bounded length.
    f.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
    f.type = static_cast<char>(d[11]);
    f.length = d[16];
    f.decimals = d[17];
    // Clipper stores a character field longer than 255 with the high byte in `decimals`.
    if (f.type == 'C') {
      // A length of 300 is stored as 44 and 1: 44 + 256 * 1.
      f.length += 256 * f.decimals;
      f.decimals = 0;
    }
    const std::string which = "field " + std::to_string(fields_.size() + 1) + " (" + f.name + ")";
    if (f.name.empty()) damaged(which + " has no name");
    if (std::string_view("CNFDLM").find(f.type) == std::string_view::npos)
      damaged(which + " has the unknown type '" + std::string(1, f.type) + "'");
    if (f.length < 1) damaged(which + " has length 0");
    if (auto need = requiredLength(f.type); need && f.length != *need)
      damaged(which + " of type " + std::string(1, f.type) + " has length " +
              std::to_string(f.length) + ", not " + std::to_string(*need));
    // Decimals need two more places, for a leading digit and the point: 2 decimals take a width of
    // at least 4, as in 0.25.
    if ((f.type == 'N' || f.type == 'F') &&
        (f.decimals > 0 && f.decimals + 2 > f.length))
      damaged(which + " has " + std::to_string(f.decimals) + " decimals in width " +
              std::to_string(f.length));
    f.offset = offset;
    offset += f.length;
    fields_.push_back(std::move(f));
  }
  if (fields_.empty()) damaged("the table has no fields");
  // The offset now equals the flag byte plus all field widths: fields of 10 and 8 must give a
  // record length of 19.
  if (offset != recordLength_)
    damaged("record length " + std::to_string(recordLength_) +
            " differs from the fields' total " + std::to_string(offset));
  // After the records there may be one end-of-file byte, never a whole record: the count of
  // whole records the data holds must be the header's, or records would be read short or
  // made up. (A record length is at least 2, so the end mark never counts as a record.)
  const std::uint64_t dataSize = file_.size() - headerLength_;
  // Cannot divide by zero, since the length was just matched to a total of at least 2. With a
  // length of 19, three records and the end mark are 58 bytes, and 58 / 19 is 3.
  const std::uint64_t complete = dataSize / recordLength_;
  // The record named is the first missing one: 10 counted and 7 held reports record 8.
  if (recordCount_ > complete)
    damaged("the header counts " + std::to_string(recordCount_) +
                " records but the file holds only " + std::to_string(complete),
            static_cast<std::uint32_t>(complete + 1));
  if (recordCount_ < complete)
    damaged("the header counts " + std::to_string(recordCount_) +
            " records but the file holds " + std::to_string(complete));
}

bool DbfFile::hasMemoFields() const {
  for (const auto& f : fields_)
    if (f.type == 'M') return true;
  return false;
}

// The string is resized to one record, so a caller can reuse it from call to call. Deleted records
// are returned like others, with '*' as their first byte.
void DbfFile::readRecord(std::uint32_t recno, std::string& raw) {
  if (recno < 1 || recno > recordCount_)
    damaged("record " + std::to_string(recno) + " does not exist", recno);
  raw.resize(recordLength_);
  // Widened to 64 bits before multiplying, since the product can exceed 32 bits in a large table.
  const std::uint64_t at = headerLength_ + std::uint64_t{recno - 1} * recordLength_;
  if (file_.readAt(at, raw.data(), raw.size()) != raw.size())
    damaged("the record is cut short", recno);
  if (raw[0] != ' ' && raw[0] != '*') damaged("the deletion flag is neither ' ' nor '*'", recno);
}

// The buffer must have room for count times the record length. The bytes are handed over as
// stored, without readRecord's look at the deletion flag.
void DbfFile::readRecords(std::uint32_t first, std::uint32_t count, char* buffer) {
  const std::uint64_t at = headerLength_ + std::uint64_t{first - 1} * recordLength_;
  const std::size_t n = std::size_t{count} * recordLength_;
  // The range tests stand before the read, so a position computed from a first of 0, where first -
  // 1 wraps round, is not used.
  if (first < 1 || first - 1 + std::uint64_t{count} > recordCount_ ||
      file_.readAt(at, buffer, n) != n)
    damaged("records " + std::to_string(first) + " to " + std::to_string(first + count - 1) +
                " cannot be read",
            first);
}

// Replaces an existing record in place. The count stays the same, but the header is written again
// for its date.
void DbfFile::writeRecord(std::uint32_t recno, std::string_view raw) {
  if (recno < 1 || recno > recordCount_ || raw.size() != static_cast<std::size_t>(recordLength_))
    damaged("record " + std::to_string(recno) + " cannot be written", recno);
  file_.writeAt(headerLength_ + std::uint64_t{recno - 1} * recordLength_, raw.data(), raw.size());
  writeHeaderCountAndDate();
}

std::uint32_t DbfFile::appendRecord(std::string_view raw) {
  // Stricter than appendRecords, which also takes no record or several: the number returned is
  // that of the one record added.
  if (raw.size() != static_cast<std::size_t>(recordLength_)) damaged("bad record length");
  appendRecords(raw);
  return recordCount_;
}

// Takes any number of whole records laid end to end, each with its deletion flag.
void DbfFile::appendRecords(std::string_view raw) {
  if (raw.size() % recordLength_ != 0) damaged("bad record length");
  // The records and the end mark first, the header that counts them after: an interruption
  // between the two leaves a table that still reads as before.
  const std::uint64_t at = headerLength_ + std::uint64_t{recordCount_} * recordLength_;
  // The first new record overwrites the old end mark, which stands where the next record begins; a
  // new mark follows the last one.
  file_.writeAt(at, raw.data(), raw.size());
  file_.writeAt(at + raw.size(), &kEndOfFile, 1);
  file_.flush();
  recordCount_ += static_cast<std::uint32_t>(raw.size() / recordLength_);
  writeHeaderCountAndDate();
}

// Touches only the first 8 bytes, so the lengths, the language byte and the field list stay as
// they are. The count must be updated in recordCount_ before the call.
void DbfFile::writeHeaderCountAndDate() {
  const DbfDate d = today();
  unsigned char head[8];
  head[0] = version_;
  head[1] = static_cast<unsigned char>(d.year - 1900);
  head[2] = static_cast<unsigned char>(d.month);
  head[3] = static_cast<unsigned char>(d.day);
  putU32(head + 4, recordCount_);
  file_.writeAt(0, head, sizeof head);
  lastUpdate_ = d;
}

// The fields are taken by value because their offsets are set here, whatever the caller left in
// them. Header and record length are each stored in 16 bits, so both must stay within 65535.
void DbfFile::create(const std::filesystem::path& path, std::vector<DbfField> fields,
                     platform::CodePage cp) {
  // The last 2 bytes are the end mark and a zero after it: three fields give 32 + 96 + 2 = 130.
  const int headerLength = kFileHeaderSize + kDescriptorSize * static_cast<int>(fields.size()) + 2;
  int recordLength = 1;
  bool memo = false;
  for (auto& f : fields) {
    f.offset = recordLength;
    recordLength += f.length;
    memo = memo || f.type == 'M';
  }
  std::string header(headerLength, '\0');
  auto* h = reinterpret_cast<unsigned char*>(header.data());
  const DbfDate d = today();
  h[0] = memo ? kVersionWithMemo : kVersionPlain;
  h[1] = static_cast<unsigned char>(d.year - 1900);
  h[2] = static_cast<unsigned char>(d.month);
  h[3] = static_cast<unsigned char>(d.day);
  putU32(h + 4, 0);
  putU16(h + 8, static_cast<std::uint16_t>(headerLength));
  putU16(h + 10, static_cast<std::uint16_t>(recordLength));
  h[29] = languageDriverOf(cp);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    unsigned char* fd = h + kFileHeaderSize + kDescriptorSize * i;
    // Copies at most 10 of the 11 name bytes; the header was filled with zeros, so the name always
    // ends in one.
    std::memcpy(fd, fields[i].name.data(), std::min<std::size_t>(fields[i].name.size(), 10));
    fd[11] = static_cast<unsigned char>(fields[i].type);
    // Split the way readHeader joins it: 600 becomes 88 and 2. The decimals of a character field
    // are therefore not stored.
    if (fields[i].type == 'C') {
      fd[16] = static_cast<unsigned char>(fields[i].length & 0xFF);
      fd[17] = static_cast<unsigned char>(fields[i].length >> 8);
    } else {
      fd[16] = static_cast<unsigned char>(fields[i].length);
      fd[17] = static_cast<unsigned char>(fields[i].decimals);
    }
  }
  header[headerLength - 2] = kDescriptorEnd;
  // Lies beyond headerLength, where the first record will go, since the new table has none yet.
  header.push_back(kEndOfFile);
  RandomFile file(path, RandomFile::Access::CreateNew);
  file.writeAt(0, header);
  file.flush();
}

}  // namespace engine::dbf
