#include "platform/ini.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/atomic_file.h"

namespace platform {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// One line of the file, kept with its own text so that writing can reproduce it exactly.
struct Line {
  std::string text;     // without the line end
  std::string ending;   // "\r\n", "\n" or "" (the last line of a file without a final break)
};

// GCC 12 reports assigning short literals to the strings below as an overlapping copy inside
// <string> (-Wrestrict) in optimised builds, a known false positive; only this function is
// exempt.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::vector<Line> splitLines(const std::string& content) {
  std::vector<Line> lines;
  size_t pos = 0;
  // A UTF-8 byte-order mark belongs to no name; it is kept in the first line's text for
  // writing, and skipped by the parser.
  while (pos < content.size()) {
    const size_t nl = content.find('\n', pos);
    Line line;
    if (nl == std::string::npos) {
      line.text = content.substr(pos);
      pos = content.size();
    } else {
      line.text = content.substr(pos, nl - pos);
      line.ending = "\n";
      pos = nl + 1;
    }
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.ending = "\r" + line.ending;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

std::string_view withoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  return text.substr(0, kBom.size()) == kBom ? text.substr(kBom.size()) : text;
}

bool isComment(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// The section name of a header line, or nullopt when the line is no header.
std::optional<std::string_view> sectionOf(std::string_view text) {
  const std::string_view t = trim(withoutByteOrderMark(text));
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const auto close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trim(t.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> keyOf(std::string_view text) {
  const std::string_view t = trim(withoutByteOrderMark(text));
  if (t.empty() || isComment(t) || t.front() == '[') return std::nullopt;
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Where a section lies in the line list: its header and the line after its last entry.
struct SectionSpan {
  size_t header;
  size_t end;
};

std::optional<SectionSpan> findSection(const std::vector<Line>& lines, std::string_view name) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto s = sectionOf(lines[i].text);
    if (!s || !equalsIgnoringCase(*s, name)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !sectionOf(lines[end].text)) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> findKey(const std::vector<Line>& lines, SectionSpan span,
                              std::string_view key) {
  for (size_t i = span.header + 1; i < span.end; ++i) {
    const auto k = keyOf(lines[i].text);
    if (k && equalsIgnoringCase(k->key, key)) return i;
  }
  return std::nullopt;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool storableAsOneLine(std::string_view section, std::string_view key, std::string_view value) {
  const auto sec = trim(section);
  const auto k = trim(key);
  if (sec.empty() || k.empty()) return false;
  if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
  if (sec.find(']') != std::string_view::npos) return false;
  if (k.find('=') != std::string_view::npos || k.front() == '[' || isComment(k)) return false;
  return true;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

// The line end the file already uses, so that added lines match the rest.
std::string lineEndingOf(const std::vector<Line>& lines) {
  for (const auto& line : lines)
    if (!line.ending.empty()) return line.ending;
  return "\n";
}

}  // namespace

std::string readIniValue(const std::filesystem::path& file, std::string_view section,
                         std::string_view key) {
  const auto content = readWholeFile(file);
  if (!content) return {};
  const auto lines = splitLines(*content);
  const auto span = findSection(lines, trim(section));
  if (!span) return {};
  const auto at = findKey(lines, *span, trim(key));
  if (!at) return {};
  return std::string(unquoted(keyOf(lines[*at].text)->value));
}

bool writeIniValue(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value) {
  if (!storableAsOneLine(section, key, value)) return false;
  std::error_code ec;
  const bool exists = std::filesystem::exists(file, ec);
  if (ec) return false;
  std::vector<Line> lines;
  if (exists) {
    const auto content = readWholeFile(file);
    if (!content) return false;
    lines = splitLines(*content);
  }
  const std::string eol = lineEndingOf(lines);
  const std::string_view sec = trim(section);
  const std::string_view k = trim(key);

  if (const auto span = findSection(lines, sec)) {
    if (const auto at = findKey(lines, *span, k)) {
      // Keep the key's own spelling and indentation; only the value changes.
      const std::string& old = lines[*at].text;
      lines[*at].text = old.substr(0, old.find('=') + 1) + std::string(value);
    } else {
      // After the section's last non-blank line, so that a blank line before the next
      // section stays where it was.
      size_t insertAt = span->end;
      while (insertAt > span->header + 1 && trim(lines[insertAt - 1].text).empty()) --insertAt;
      if (lines[insertAt - 1].ending.empty()) lines[insertAt - 1].ending = eol;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                   Line{std::string(k) + "=" + std::string(value), eol});
    }
  } else {
    if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = eol;
    lines.push_back(Line{"[" + std::string(sec) + "]", eol});
    lines.push_back(Line{std::string(k) + "=" + std::string(value), eol});
  }

  std::string content;
  for (const auto& line : lines) content += line.text + line.ending;
  return replaceFileContent(file, content);
}

}  // namespace platform
