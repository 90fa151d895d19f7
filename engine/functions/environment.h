// What the scalar functions read besides their arguments: the date format of the client
// settings and the path of the dictionary the connection works on.
//
// One environment may serve several connections on several threads; the date format may be
// changed while they run (the next call reads the new one). It must outlive every connection
// it is registered on.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/functions/date_format.h"

namespace engine::functions {

class FunctionEnvironment {
 public:
  FunctionEnvironment() = default;  // date format "dd.MM.ccyy", no dictionary

  // Throws FunctionArgumentInvalid (and keeps the old format) for a pattern DateFormat cannot read.
  void setDateFormat(std::string_view pattern);
  DateFormat dateFormat() const;

  // The dictionary file of the connection, for DATABASE(); asked on every call, so that a
  // connection pointed at another dictionary reports the new one.
  void setDictionaryPath(std::function<std::string()> source);
  // nullopt when no source is set.
  std::optional<std::string> dictionaryPath() const;

 private:
  mutable std::mutex mutex_;
  DateFormat dateFormat_;
  std::function<std::string()> dictionaryPath_;
};

}  // namespace engine::functions
