/*
 * Cuts, aligns and cleans UTF-8 text. Counting and cutting are left to the engine's functions, so
 * columns here agree with the engine's own; cleaning and validation walk the text with
 * forEachUtf8, which relies on utf8SequenceAt to tell valid sequences from stray bytes.
 */
#include "shared/run/text_columns.h"

#include "engine/functions/utf8.h"

namespace runmodel {

// `at` must lie inside `text`, as the lead byte is read unchecked. `code` may hold a partial value
// when the result is 0. Example: C2 9B gives 0x02, then (0x02 << 6) | 0x1B = 0x9B, length 2.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, so they are left out here and the overlong test
  // below needs no case for length 2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of a cut sequence.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

namespace {

bool unprintable(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
         code == 0x200E || code == 0x200F || code == 0x061C;
}

}  // namespace

std::size_t characterCount(std::string_view text) {
  return engine::functions::characterCount(text);
}

std::string leftCharacters(std::string_view text, std::size_t count) {
  return std::string(engine::functions::characterRange(text, 0, count));
}

std::string alignLeft(std::string_view text, int width) {
  if (width <= 0) return {};
  return engine::functions::fitToWidth(text, static_cast<std::size_t>(width));
}

std::string alignRight(std::string_view text, int width) {
  // A negative width cast to size_t would become huge.
  if (width <= 0) return {};
  std::string cut = leftCharacters(text, static_cast<std::size_t>(width));
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  // `cut` has at most `width` characters, so the subtraction cannot wrap. "12 " in width 5 becomes
  // "12" after three blanks.
  return std::string(static_cast<std::size_t>(width) - characterCount(cut), ' ') + cut;
}

std::string printableLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachUtf8(
      text,
      [&](char32_t code, std::string_view bytes) {
        // Tested first, because unprintable() also covers these three and would turn them into
        // "?".
        if (code == '\r' || code == '\n' || code == '\t')
          out += ' ';
        else if (unprintable(code))
          out += '?';
        else
          out.append(bytes);
      },
      [&] { out += '?'; });
  return out;
}

bool isValidUtf8(std::string_view text) {
  bool valid = true;
  forEachUtf8(text, [](char32_t, std::string_view) {}, [&] { valid = false; });
  return valid;
}

}  // namespace runmodel
