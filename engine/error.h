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
