// The one error class of the engine: an engine error code (engine/base/error_codes.h, listed in
// docs/errors.md), a message and the object involved.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/base/error_codes.h"

namespace engine {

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
