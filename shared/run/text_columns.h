// Fixed-width columns of UTF-8 text, and text from outside (catalogue names, paths, engine
// messages) made safe to print. Widths count characters, not bytes; an invalid byte counts as
// one character, so no input makes these fail.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runmodel {

// The number of characters of `text`.
std::size_t characterCount(std::string_view text);
// The first `count` characters of `text` (all of it when shorter); never splits a character.
std::string leftCharacters(std::string_view text, std::size_t count);

// Left-aligned in exactly `width` characters: cut, or padded with spaces on the right.
std::string alignLeft(std::string_view text, int width);
// Right-aligned in exactly `width` characters: cut to `width`, trailing spaces dropped, padded
// with spaces on the left.
std::string alignRight(std::string_view text, int width);

// `text` as one printable line: line breaks and tabs become spaces; other control characters
// (C0, DEL, C1), the characters that reorder or separate lines (bidirectional overrides,
// U+2028, U+2029) and bytes that are not UTF-8 become "?". Letters of any script stay.
std::string printableLine(std::string_view text);

// The length of the valid UTF-8 sequence that starts at byte `at` of `text`, with its code
// point in `code`; 0 when the bytes there are not one (a stray continuation byte, an overlong
// form, a surrogate, a cut sequence).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at, char32_t& code);

// Walks `text` once: `character(code, bytes)` for each valid UTF-8 sequence, in order, and
// `invalid()` for each byte that begins none (the walk goes on at the next byte).
template <typename Character, typename Invalid>
void forEachUtf8(std::string_view text, Character character, Invalid invalid) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = utf8SequenceAt(text, at, code);
    if (length == 0) {
      invalid();
      ++at;
      continue;
    }
    character(code, text.substr(at, length));
    at += length;
  }
}

// Whether `text` is valid UTF-8.
bool isValidUtf8(std::string_view text);

}  // namespace runmodel
