/*
 * Turns table definitions and index lists into the text of the table's file pair and parses that
 * text back. The writers only build strings; putting them on disk is left to the caller. Both
 * readers go through readLines, which checks the format line and the end line before a single
 * field is interpreted, and then sort the split lines by their first word and part count. Whatever
 * does not match is thrown as damage naming the file, so a caller gets a complete structure or an
 * exception.
 */
#include "engine/store/table_files.h"

#include <sstream>

#include "engine/base/error.h"
#include "engine/base/field_values.h"
#include "engine/base/text.h"
#include "engine/store/file_journal.h"

namespace engine::store {

namespace {

// Keeps empty parts: n tabs give n + 1 parts, and an empty line gives one empty part. The readers
// rely on this when they use parts[0] without a size check.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return parts;
}

// Builds the error without throwing it, so each caller's own throw visibly ends its path.
Error damaged(const std::filesystem::path& file, const std::string& why) {
  return Error(code::TableFilesDisagree, "table file " + file.string() + " is damaged: " + why,
               file.string());
}

// The lines of a table file after its format line, checked up to "end".
std::vector<std::vector<std::string>> readLines(const std::filesystem::path& file,
                                                const std::string& magic) {
  std::istringstream in(readWholeFile(file));
  std::string line;
  if (!std::getline(in, line)) throw damaged(file, "empty file");
  auto head = splitTabs(line);
  if (head.size() != 2 || head[0] != magic) throw damaged(file, "not a " + magic + " file");
  // Compared as text, so "01" is refused although it equals 1 as a number.
  if (head[1] != std::to_string(kTableFileVersion))
    throw damaged(file, "format version " + head[1] + " is not supported");
  std::vector<std::vector<std::string>> lines;
  while (std::getline(in, line)) {
    // Only this line proves the file was written to its end; whatever follows it is ignored.
    if (line == "end") return lines;
    lines.push_back(splitTabs(line));
  }
  throw damaged(file, "truncated (no end line)");
}

int toInt(const std::filesystem::path& file, const std::string& s) {
  try {
    std::size_t used = 0;
    int v = std::stoi(s, &used);
    // stoi stops at the first character it cannot use: "6x" gives 6 with used 1 of 2, and is
    // refused here. Empty or overflowing text makes stoi throw and ends in the same error.
    if (used == s.size()) return v;
  } catch (const std::exception&) {
  }
  throw damaged(file, "\"" + s + "\" is not a number");
}

}  // namespace

FieldType fieldTypeFromName(const std::string& name, bool& ok) {
  ok = true;
  for (FieldType t : {FieldType::Char, FieldType::CIChar, FieldType::Short, FieldType::Integer,
                      FieldType::Numeric, FieldType::Double, FieldType::Memo, FieldType::Date,
                      FieldType::Logical, FieldType::Timestamp, FieldType::AutoInc})
    if (equalsIgnoreCase(name, typeName(t))) return t;
  // Char is only a filler here; callers must look at ok before using the result.
  ok = false;
  return FieldType::Char;
}

// Names go in unescaped, so they must hold no tab or line break. A field line has to keep the six
// parts readAdt expects, the word "field" included.
std::string adtContent(const TableDef& def) {
  std::string out = "BRVN-ADT\t" + std::to_string(kTableFileVersion) + "\n";
  out += "table\t" + def.name + "\n";
  for (const FieldDef& f : def.fields)
    out += "field\t" + f.name + "\t" + typeName(f.type) + "\t" + std::to_string(f.length) + "\t" +
           std::to_string(f.decimals) + "\t" + (f.canBeNull ? "1" : "0") + "\n";
  out += "end\n";
  return out;
}

std::string adiContent(const std::string& table, const std::vector<IndexDef>& indexes,
                       const CollationStamp& stamp) {
  std::string out = "BRVN-ADI\t" + std::to_string(kTableFileVersion) + "\n";
  out += "table\t" + table + "\n";
  out += "collation\t" + stamp.name + "\t" + stamp.version + "\n";
  for (const IndexDef& i : indexes)
    out += "tag\t" + i.tag + "\t" + i.expression + "\t" + std::to_string(i.options) + "\n";
  out += "end\n";
  return out;
}

TableDef readAdt(const std::filesystem::path& file) {
  TableDef def;
  for (const auto& parts : readLines(file, "BRVN-ADT")) {
    if (parts[0] == "table" && parts.size() == 2) {
      def.name = parts[1];
    } else if (parts[0] == "field" && parts.size() == 6) {
      FieldDef f;
      f.name = parts[1];
      bool ok = false;
      f.type = fieldTypeFromName(parts[2], ok);
      if (!ok) throw damaged(file, "unknown field type " + parts[2]);
      f.length = toInt(file, parts[3]);
      f.decimals = toInt(file, parts[4]);
      f.canBeNull = parts[5] == "1";
      def.fields.push_back(f);
    } else {
      throw damaged(file, "unexpected line \"" + parts[0] + "\"");
    }
  }
  // A definition without fields passes; one without a name does not.
  if (def.name.empty()) throw damaged(file, "no table line");
  return def;
}

AdiHeader readAdi(const std::filesystem::path& file) {
  AdiHeader h;
  // A flag of its own, because a collation line with empty parts still counts as present.
  bool hasCollation = false;
  for (const auto& parts : readLines(file, "BRVN-ADI")) {
    if (parts[0] == "table" && parts.size() == 2) {
      h.table = parts[1];
    } else if (parts[0] == "collation" && parts.size() == 3) {
      h.stamp = {parts[1], parts[2]};
      hasCollation = true;
    } else if (parts[0] == "tag" && parts.size() == 4) {
      h.indexes.push_back({parts[1], parts[2], toInt(file, parts[3])});
    } else {
      throw damaged(file, "unexpected line \"" + parts[0] + "\"");
    }
  }
  if (h.table.empty() || !hasCollation) throw damaged(file, "no table or collation line");
  return h;
}

}  // namespace engine::store
