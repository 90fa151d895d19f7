/*
 * Finds characters in UTF-8 text by skipping continuation bytes, with byteOffsetOf as the base for
 * cutting and padding.
 */
#include "engine/functions/utf8.h"

namespace engine::functions {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t characterCount(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    if (!isContinuation(static_cast<unsigned char>(c))) ++n;
  }
  return n;
}

std::size_t byteOffsetOf(std::string_view text, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuation(static_cast<unsigned char>(text[i]))) continue;
    // Tested at a lead byte only, so the offset never falls inside a character.
    if (seen == index) return i;
    ++seen;
  }
  return text.size();
}

std::string_view characterRange(std::string_view text, std::size_t start, std::size_t count) {
  const std::size_t from = byteOffsetOf(text, start);
  const std::string_view rest = text.substr(from);
  return rest.substr(0, byteOffsetOf(rest, count));
}

std::string fitToWidth(std::string_view text, std::size_t width) {
  std::string out(characterRange(text, 0, width));
  // characterRange gives at most `width` characters, so this unsigned subtraction cannot wrap.
  out.append(width - characterCount(out), ' ');
  return out;
}

}  // namespace engine::functions
