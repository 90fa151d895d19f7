/*
 * Writes one JSON object per transfer: toJson builds the line by hand, escaping the texts and
 * formatting the numbers, and TransferReportFile appends it to the file it emptied on opening.
 */
#include "import/transfer_report.h"

#include <cstdio>

namespace brvimp {

namespace {

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  // As unsigned char, UTF-8 bytes from 0x80 up pass through unchanged; as negative signed values
  // they would fall under the test for control characters below 0x20.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// A negative count becomes the JSON literal null, so an unknown count differs from a real 0.
std::string count(long long n) { return n < 0 ? "null" : std::to_string(n); }

}  // namespace

std::string toJson(const TransferRecord& r) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
  return "{\"source\":" + jsonString(r.source) + ",\"destination\":" + jsonString(r.destination) +
         ",\"source_count\":" + count(r.sourceCount) +
         ",\"destination_count\":" + count(r.destinationCount) +
         ",\"content_check\":" + jsonString(r.contentCheck) + ",\"status\":" + jsonString(r.status) +
         ",\"seconds\":" + seconds + "}";
}

TransferReportFile::TransferReportFile(const std::filesystem::path& file)
    : out_(file, std::ios::binary | std::ios::trunc) {}

void TransferReportFile::add(const TransferRecord& record) {
  out_ << toJson(record) << '\n';
  out_.flush();
}

}  // namespace brvimp
