/*
 * Builds JSON by appending to a string. Each JsonObject member goes through key(), which writes
 * the separator and the escaped name, and its value follows as a literal, a number or ready JSON.
 * The closing brace is added only in the copy str() returns, so the body stays open for more
 * members.
 */
#include "shared/run/json.h"

#include <cstdio>

#include "shared/run/text_columns.h"

namespace runmodel {

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  forEachUtf8(
      text,
      [&](char32_t code, std::string_view bytes) {
        switch (code) {
          case '"': out += "\\\""; break;
          case '\\': out += "\\\\"; break;
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          case '\t': out += "\\t"; break;
          default:
            if (code < 0x20 || code == 0x7F) {
              char buf[8];
              std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(code));
              out += buf;
            } else {
              out.append(bytes);
            }
        }
      },
      [&] { out += "\\ufffd"; });
  return out + "\"";
}

void JsonObject::key(std::string_view name) {
  // The body starts as "{", so a length above 1 means a member is already there and needs a comma
  // after it.
  if (body_.size() > 1) body_ += ',';
  body_ += jsonString(name);
  body_ += ':';
}

JsonObject& JsonObject::text(std::string_view name, std::string_view value) {
  key(name);
  body_ += jsonString(value);
  return *this;
}

JsonObject& JsonObject::number(std::string_view name, long long value) {
  key(name);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::number(std::string_view name, std::optional<long long> value) {
  key(name);
  body_ += value ? std::to_string(*value) : std::string("null");
  return *this;
}

JsonObject& JsonObject::seconds(std::string_view name, double value) {
  key(name);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", value);
  body_ += buf;
  return *this;
}

JsonObject& JsonObject::raw(std::string_view name, std::string_view json) {
  key(name);
  body_ += json;
  return *this;
}

std::string jsonArray(const std::vector<std::string>& values) {
  std::string out = "[";
  for (const std::string& value : values) {
    if (out.size() > 1) out += ',';
    out += value;
  }
  return out + "]";
}

}  // namespace runmodel
