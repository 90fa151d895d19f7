/*
 * Guards both settings with one mutex and hands out copies, so no reader holds a reference that a
 * later setter could change under it.
 */
#include "engine/functions/environment.h"

#include <utility>

namespace engine::functions {

void FunctionEnvironment::setDateFormat(std::string_view pattern) {
  DateFormat parsed = DateFormat::fromPattern(pattern);
  std::lock_guard lock(mutex_);
  dateFormat_ = std::move(parsed);
}

DateFormat FunctionEnvironment::dateFormat() const {
  std::lock_guard lock(mutex_);
  return dateFormat_;
}

void FunctionEnvironment::setDictionaryPath(std::function<std::string()> source) {
  std::lock_guard lock(mutex_);
  dictionaryPath_ = std::move(source);
}

std::optional<std::string> FunctionEnvironment::dictionaryPath() const {
  // The source is copied under the lock but called after its release: one that itself used this
  // environment would otherwise deadlock on the non-recursive mutex.
  std::function<std::string()> source;
  {
    std::lock_guard lock(mutex_);
    source = dictionaryPath_;
  }
  if (!source) return std::nullopt;
  return source();
}

}  // namespace engine::functions
