// The file pair of a dictionary table, beside the dictionary file:
//
//   <table>.adt   the table's file: its definition. An exclusive open locks it.
//   <table>.adi   the table's index file: its tags, key expressions and options, and the
//                 collation (name and collator version) the indexes were last built under.
//
// Both are small UTF-8 text files of tab-separated lines; the first line names the format
// and its version. The rows and index entries themselves live in the dictionary's store.
//
//   BRVN-ADT<TAB>1                        BRVN-ADI<TAB>1
//   table<TAB>cis_obd                     table<TAB>cis_obd
//   field<TAB>Obd<TAB>Char<TAB>6<TAB>0<TAB>0   collation<TAB>sk<TAB>153.112
//   end                                   tag<TAB>OBD<TAB>Obd<TAB>2051
//                                         end
//
// A field line gives name, type, length, decimals and 1 when the field may be null.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/schema.h"
#include "engine/store/collation.h"

namespace engine::store {

inline constexpr int kTableFileVersion = 1;

std::string adtContent(const TableDef& def);
std::string adiContent(const std::string& table, const std::vector<IndexDef>& indexes,
                       const CollationStamp& stamp);

struct AdiHeader {
  std::string table;
  CollationStamp stamp;
  std::vector<IndexDef> indexes;
};

// Read and check a table's files. A missing or unreadable file throws code 7008; a file of
// another format, version or table throws 7220. Both name the file.
TableDef readAdt(const std::filesystem::path& file);
AdiHeader readAdi(const std::filesystem::path& file);

FieldType fieldTypeFromName(const std::string& name, bool& ok);

}  // namespace engine::store
