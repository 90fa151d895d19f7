// Field values of a dBASE record: raw fixed-width bytes <-> engine::Value, following the
// cursor convention (text without trailing blanks, numbers as integers or doubles, dates as
// "YYYY-MM-DD", logicals as 0/1, blank numbers, dates and logicals as null).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/base/schema.h"
#include "engine/base/value.h"
#include "engine/dbf/dbf_file.h"
#include "platform/codepage.h"

namespace engine::dbf {

// A stored field that does not read as its type says; the caller names file, record, field.
class FieldFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes every type but M (memo text lives in the .dbt). Throws FieldFormatError.
Value decodeField(const DbfField& field, std::string_view raw, platform::CodePage cp);

// The memo block a memo field points at; nullopt for an empty memo (blanks or 0).
std::optional<std::uint32_t> memoBlock(std::string_view raw);
// Memo bytes as text: the DOS editor's soft line break (0x8D 0x0A) becomes CR LF.
std::string decodeMemo(std::string_view oem, platform::CodePage cp);

// Encodes a value for every type but M; throws engine::Error ValueTooLong, ValueOutOfRange, WrongValueType (or
// TextNotRepresentable) whose message starts with what is wrong, for the caller to complete
// with table and field. Never cuts a value to make it fit.
std::string encodeField(const DbfField& field, const Value& value, platform::CodePage cp);
// Memo text in the code page; refuses what cannot be stored (0x1A would end the memo).
std::string encodeMemo(const Value& value, platform::CodePage cp);

// Formats a number right-aligned in `width` characters with `decimals` decimals, rounded half
// away from zero, as dBASE stores N fields; nullopt when it does not fit.
std::optional<std::string> formatNumber(double value, int width, int decimals);

// The engine type a dBASE field reads as, and the dBASE field a declaration is stored as.
FieldDef fieldDefOf(const DbfField& field);
DbfField dbfFieldOf(const FieldDef& def);  // throws InvalidTableDefinition

}  // namespace engine::dbf
