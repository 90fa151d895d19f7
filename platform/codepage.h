// Text in the DOS OEM code pages the DOS module wrote: CP852 (Latin-2, the default), Kamenický
// (KEYBCS2) and CP437, converted to and from UTF-8 by the project's own tables (neither iconv
// nor ICU knows Kamenický, and one mechanism for all three keeps the behaviour identical).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

enum class CodePage { Cp852, Kamenicky, Cp437 };

// "CP852", "KAMENICKY" or "CP437".
std::string_view codePageName(CodePage cp);
// Accepts the names above without regard to case, and "852", "KEYBCS2", "895", "437".
std::optional<CodePage> codePageFromName(std::string_view name);

// Thrown when text cannot be stored in a code page: a character the page lacks, or bytes that
// are not UTF-8. The message names the character (or the offending byte) and the code page.
class CodePageError : public std::runtime_error {
 public:
  CodePageError(const std::string& message, char32_t character)
      : std::runtime_error(message), character_(character) {}
  char32_t character() const noexcept { return character_; }

 private:
  char32_t character_;
};

// Every byte decodes to exactly one character, so decoding never fails.
std::string oemToUtf8(std::string_view oem, CodePage cp);
// Appends to `out`; lets bulk readers reuse one buffer.
void appendOemAsUtf8(std::string_view oem, CodePage cp, std::string& out);

std::string utf8ToOem(std::string_view utf8, CodePage cp);

// The byte that stands for `c` in `cp`, if it has one.
std::optional<std::uint8_t> oemByteOf(char32_t c, CodePage cp);
char32_t oemCharacterOf(std::uint8_t byte, CodePage cp);

// Which of the two Slovak DOS code pages a text is probably written in. Both pages agree on
// the letters with acute accents but put the letters with háček at different bytes, and a
// byte that is a Slovak letter in one page is usually a box-drawing, Greek or Polish
// character in the other. The score of a page counts the bytes above 0x7F that decode to a
// Slovak letter in it; feed it every text field of a table and compare.
class SlovakCodePageScore {
 public:
  void add(std::string_view oemText);

  long cp852() const noexcept { return cp852_; }
  long kamenicky() const noexcept { return kamenicky_; }
  // The page with the higher score; nullopt when the scores are equal (for example text
  // without any Slovak letter, where both pages read the same).
  std::optional<CodePage> verdict() const;

 private:
  long cp852_ = 0;
  long kamenicky_ = 0;
};

}  // namespace platform
