// Reading the arguments of the system procedures that manage rights, links, integrity rules
// and trigger switching, with errors that name the procedure and the argument.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/base/value.h"

namespace engine::access {

class ProcedureArgs {
 public:
  ProcedureArgs(std::string procedure, const std::vector<Value>& args, std::size_t least,
                std::size_t most)
      : procedure_(std::move(procedure)), args_(args) {
    if (args.size() < least || args.size() > most)
      throw Error(engine::code::UnusableArgument,
                  procedure_ + " takes " + std::to_string(least) +
                      (least == most ? "" : " to " + std::to_string(most)) + " arguments, not " +
                      std::to_string(args.size()));
  }

  bool isNull(std::size_t i) const {
    if (i >= args_.size() || engine::isNull(args_[i])) return true;
    const auto* s = std::get_if<std::string>(&args_[i]);
    return s && trimBlanks(*s).empty();
  }
  // Text as written, blanks around it removed; "" for null.
  std::string text(std::size_t i) const {
    if (i >= args_.size()) return {};
    const Value& v = args_[i];
    if (const auto* s = std::get_if<std::string>(&v)) return std::string(trimBlanks(*s));
    if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
    if (const auto* d = std::get_if<double>(&v)) return std::to_string(*d);
    return {};
  }
  // TRUE/FALSE, 1/0, "True"/"False"; null is false.
  bool flag(std::size_t i) const {
    if (isNull(i)) return false;
    const Value& v = args_[i];
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n != 0;
    if (const auto* d = std::get_if<double>(&v)) return *d != 0;
    std::string t = toLowerAscii(text(i));
    if (t == "true" || t == "1") return true;
    if (t == "false" || t == "0") return false;
    throw bad(i, "must be TRUE or FALSE");
  }
  // A whole number that an int holds; a fraction, or a number out of that range, is refused.
  int whole(std::size_t i) const {
    if (!isNull(i)) {
      const Value& v = args_[i];
      if (const auto* n = std::get_if<std::int64_t>(&v)) {
        if (*n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
          return static_cast<int>(*n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        // Compared as doubles before converting: converting one out of range is undefined.
        if (std::floor(*d) == *d && *d >= std::numeric_limits<int>::min() &&
            *d <= std::numeric_limits<int>::max())
          return static_cast<int>(*d);
        throw bad(i, "must be a whole number");
      }
      std::string t = text(i);
      try {
        std::size_t used = 0;
        int n = std::stoi(t, &used);
        if (used == t.size()) return n;
      } catch (const std::exception&) {
      }
    }
    throw bad(i, "must be a whole number");
  }
  Error bad(std::size_t i, const std::string& why) const {
    return Error(engine::code::UnusableArgument,
                 procedure_ + ": argument " + std::to_string(i + 1) + " " + why);
  }
  const std::string& procedure() const { return procedure_; }

 private:
  std::string procedure_;
  const std::vector<Value>& args_;
};

}  // namespace engine::access
