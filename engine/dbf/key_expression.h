// Index key expressions of .ntx files: the subset of the Clipper expression language that
// index keys use. Field names (without regard to case), text and number literals, `+` (text
// concatenation, number addition), `-` (number subtraction) and the functions STR, DTOS,
// UPPER, LOWER, SUBSTR, LEFT, RIGHT, TRIM, RTRIM, LTRIM, ALLTRIM, PADR, PADL and VAL. Anything
// else is refused with an error (7403) that names the expression and what is not supported.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/dbf/dbf_file.h"
#include "platform/codepage.h"

namespace engine::dbf {

// The value of an expression: text (OEM bytes; a date as "YYYYMMDD") or a number with the
// width and decimals it would be formatted in.
struct KeyValue {
  char type = 'C';  // 'C', 'N' or 'D'
  std::string text;
  double number = 0;
  int width = 10;
  int decimals = 0;
};

class KeyExpression {
 public:
  // The longest expression an index header holds; a longer one is refused (7403).
  static constexpr std::size_t kMaxLength = 255;

  KeyExpression(std::string source, const std::vector<DbfField>& fields, platform::CodePage cp);
  ~KeyExpression();
  KeyExpression(KeyExpression&&) noexcept;
  KeyExpression& operator=(KeyExpression&&) noexcept;

  const std::string& source() const { return source_; }
  // 'C', 'N' or 'D', as the expression yields on a blank record.
  char type() const { return type_; }
  // Key size and decimals a new index of this expression gets (from a blank record).
  int naturalSize() const { return naturalSize_; }
  int naturalDecimals() const { return naturalDecimals_; }

  KeyValue evaluate(const std::string& raw) const;
  // The key as an .ntx stores it: text blank-padded (or cut) to `keySize`; a number in the
  // index's numeric encoding of width `keySize` with `keyDecimals` decimals.
  std::string keyOf(const std::string& raw, int keySize, int keyDecimals) const;
  // The same into `key`, whose buffer is reused: a check that keys every record of a table
  // allocates nothing per record for the usual expressions (fields, literals and calls
  // joined by "+").
  void keyInto(const std::string& raw, int keySize, int keyDecimals, std::string& key) const;

  // The top-level terms of a text key `a + b + c`, each with the field it is built from (-1
  // when a term uses no field or several). Used to build a key from field values.
  int termCount() const;
  std::vector<int> termFields() const;
  // The concatenation of the first `terms` terms evaluated on `raw` (text keys only).
  std::string leadingTerms(const std::string& raw, int terms) const;

  struct Node;

 private:
  std::string source_;
  std::unique_ptr<Node> root_;
  std::vector<const Node*> terms_;
  const std::vector<DbfField>* fields_ = nullptr;
  platform::CodePage cp_;
  char type_ = 'C';
  int naturalSize_ = 0;
  int naturalDecimals_ = 0;
};

// Formats `number` as a numeric .ntx key: leading blanks become '0'; a negative number has
// its '-' turned into '0' and every digit d into the byte 0x2C - d, so that plain byte order
// is numeric order.
std::string numericKey(double number, int keySize, int keyDecimals);

}  // namespace engine::dbf
