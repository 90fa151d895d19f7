// Declarations of tables, fields and indexes, shared by the SQL parser, the dictionary catalog,
// the free-table layer and the components.
#pragma once

#include <string>
#include <vector>

namespace engine {

enum class FieldType {
  Char,       // text of at most `length` characters; trailing blanks carry no meaning
  CIChar,     // the same, compared without regard to case
  Short,      // 16-bit signed integer
  Integer,    // 32-bit signed integer
  Numeric,    // decimal of width `length` with `decimals` decimals
  Double,     // binary floating point
  Memo,       // text of any length
  Date,       // a calendar date
  Logical,    // true or false
  Timestamp,  // date and time
  AutoInc,    // 32-bit integer assigned by the engine
};

// The name of a type as the dialect writes it ("Char", "Numeric", ...).
inline const char* typeName(FieldType t) {
  switch (t) {
    case FieldType::Char: return "Char";
    case FieldType::CIChar: return "CIChar";
    case FieldType::Short: return "Short";
    case FieldType::Integer: return "Integer";
    case FieldType::Numeric: return "Numeric";
    case FieldType::Double: return "Double";
    case FieldType::Memo: return "Memo";
    case FieldType::Date: return "Date";
    case FieldType::Logical: return "Logical";
    case FieldType::Timestamp: return "Timestamp";
    case FieldType::AutoInc: return "AutoInc";
  }
  return "?";
}

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Char;
  int length = 0;    // Char/CIChar: characters; Numeric: width (digits, sign and point)
  int decimals = 0;  // Numeric only
  bool canBeNull = true;
  std::string defaultValue;  // as written in the declaration; empty when none
};

// Index options as the dictionary scripts write them (sp_CreateIndex90).
namespace index_option {
inline constexpr int Unique = 0x001;
inline constexpr int Compound = 0x002;
inline constexpr int Candidate = 0x800;
}  // namespace index_option

struct IndexDef {
  std::string tag;         // the tag name, without square brackets
  std::string expression;  // fields joined by ";" (dictionary tables) or a key expression
  int options = index_option::Compound;
  bool unique() const { return (options & index_option::Unique) != 0; }
};

struct TableDef {
  std::string name;
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;
};

}  // namespace engine
