// The one error class of the engine: an engine error code, a message and the object involved.
//
// The codes the programs test are fixed: 5004 table not found, 5174 index must be rebuilt,
// 5175 index collation mismatch, 7008 file cannot be opened, 7057 key violation. Every other
// code is listed in docs/errors.md; add a constant here and a row there together.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

namespace code {
inline constexpr int TableNotFound = 5004;
inline constexpr int IndexMustBeRebuilt = 5174;
inline constexpr int IndexCollationMismatch = 5175;
inline constexpr int FileCannotBeOpened = 7008;
inline constexpr int KeyViolation = 7057;

// Values refused on write (the message names table and field).
inline constexpr int ValueTooLong = 7200;      // text longer than its Char field
inline constexpr int ValueOutOfRange = 7201;   // number wider than its field or out of range
inline constexpr int NullNotAllowed = 7202;    // null in a field that must not be empty
inline constexpr int WrongValueType = 7203;    // e.g. text in a numeric field, a malformed date

// Logging in.
inline constexpr int LoginFailed = 7210;       // unknown user or wrong password
inline constexpr int UserLocked = 7211;        // too many failed logins
inline constexpr int LoginsDisabled = 7212;    // the dictionary refuses logins for now
inline constexpr int AccessDenied = 7213;      // the user lacks the right (e.g. not administrator)

// Table files and opening.
inline constexpr int TableFilesDisagree = 7220;  // .adt/.adi damaged or not matching the catalog
inline constexpr int TableInUse = 7221;          // exclusive open while another holder has it open
inline constexpr int TableNotOpen = 7222;        // a table operation on a closed table
inline constexpr int CatalogDamaged = 7223;      // a stored table name that is no plain file name

// Statements and transactions.
inline constexpr int SqlError = 7230;            // any other failure reported by the store
inline constexpr int TransactionError = 7231;    // nested BEGIN, COMMIT without BEGIN, ...
inline constexpr int NotConnected = 7232;        // a connection used before it is connected

// Dictionary objects.
inline constexpr int DictionaryExists = 7240;    // CREATE DATABASE over an existing file
inline constexpr int NotADictionary = 7241;      // the file is not a dictionary of this engine
inline constexpr int ObjectExists = 7242;        // a table, index or user of that name exists
inline constexpr int ObjectNotFound = 7243;      // a field, index tag, user or routine is missing
inline constexpr int InvalidProperty = 7244;     // unknown property or a value it cannot take
inline constexpr int InvalidArgument = 7245;     // a system procedure given unusable arguments
inline constexpr int Unsupported = 7246;         // a form the engine deliberately does not offer
inline constexpr int CursorState = 7247;         // e.g. post() without append() or edit()

// Settings.
inline constexpr int InsecureSettingsFile = 7250;  // the password file is readable by others
}  // namespace code

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message, std::string object = {})
      : std::runtime_error(message), code_(code), object_(std::move(object)) {}

  // The engine error code.
  int code() const noexcept { return code_; }
  // The table, field, file or routine the error is about; may be empty.
  const std::string& object() const noexcept { return object_; }

 private:
  int code_;
  std::string object_;
};

}  // namespace engine

// The name the programs know the database error by.
class EADSDatabaseError : public engine::Error {
 public:
  using engine::Error::Error;
  EADSDatabaseError(const engine::Error& e) : engine::Error(e) {}
  int ACEErrorCode() const noexcept { return code(); }
};
