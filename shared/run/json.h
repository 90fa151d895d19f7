// JSON text for the run reports: one object per line, valid whatever bytes its texts hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runmodel {

// `text` as a JSON string literal. Valid UTF-8 is kept; a byte that is not part of valid UTF-8
// becomes U+FFFD, so the literal is valid JSON for any input.
std::string jsonString(std::string_view text);

// Builds one JSON object, members in the order they are added.
class JsonObject {
 public:
  JsonObject& text(std::string_view key, std::string_view value);
  JsonObject& number(std::string_view key, long long value);
  // null when empty
  JsonObject& number(std::string_view key, std::optional<long long> value);
  JsonObject& seconds(std::string_view key, double value);  // three decimals
  // `json` as it is: an array or object made by this class or jsonArray.
  JsonObject& raw(std::string_view key, std::string_view json);
  std::string str() const { return body_ + "}"; }

 private:
  void key(std::string_view key);
  std::string body_ = "{";
};

// A JSON array of the given JSON values (each already JSON text).
std::string jsonArray(const std::vector<std::string>& values);

}  // namespace runmodel
