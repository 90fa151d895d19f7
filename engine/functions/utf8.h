// Character positions in UTF-8 text. The dialect counts characters, not bytes: "Štvrtok" has
// seven. Invalid sequences count one character per lead byte, so no input makes these fail.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::functions {

std::size_t characterCount(std::string_view text);

// Byte offset of the character with 0-based index `index`; text.size() when it lies beyond.
std::size_t byteOffsetOf(std::string_view text, std::size_t index);

// `count` characters from the 0-based character `start`, clipped to the text.
std::string_view characterRange(std::string_view text, std::size_t start, std::size_t count);

// Text for a parameter of a fixed width: padded with blanks or cut to exactly `width`
// characters.
std::string fitToWidth(std::string_view text, std::size_t width);

}  // namespace engine::functions
