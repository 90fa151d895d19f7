/*
 * Converts text between UTF-8 and three DOS code pages, and guesses which of two pages Slovak text
 * was written in. Decoding indexes a 128-entry table with the upper half of the byte range;
 * encoding goes through reverse tables derived from those same tables, so the two directions
 * cannot drift apart. ASCII passes through unchanged both ways. Decoding accepts any byte, while
 * encoding throws CodePageError on malformed UTF-8 or on a character the page lacks. The Slovak
 * score reads the decoding tables directly and keeps only two counters.
 */
#include "platform/codepage.h"

#include <array>
#include <cstdio>
#include <memory>

namespace platform {
namespace {

// Bytes 0x00-0x7F are ASCII in all three pages; these are the characters of 0x80-0xFF.
constexpr char16_t kCp852High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

// Indexed by the byte minus 0x80: byte 0xA8 is entry 40, U+0161 (š), a letter CP852 keeps at 0xE7.
constexpr char16_t kKamenickyHigh[128] = {
    0x010C, 0x00FC, 0x00E9, 0x010F, 0x00E4, 0x010E, 0x0164, 0x010D,  // 80
    0x011B, 0x011A, 0x0139, 0x00CD, 0x013E, 0x013A, 0x00C4, 0x00C1,  // 88
    0x00C9, 0x017E, 0x017D, 0x00F4, 0x00F6, 0x00D3, 0x016F, 0x00DA,  // 90
    0x00FD, 0x00D6, 0x00DC, 0x0160, 0x013D, 0x00DD, 0x0158, 0x0165,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x016E, 0x00D4,  // A0
    0x0161, 0x0159, 0x0155, 0x0154, 0x00BC, 0x00A7, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// From 0xB0 up the entries equal those of the Kamenický table; the differences lie below that.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The caller must subtract 0x80 from the byte before indexing the result. CP852 is also the answer
// for a value outside the enumeration.
const char16_t* highHalf(CodePage cp) {
  switch (cp) {
    case CodePage::Kamenicky: return kKamenickyHigh;
    case CodePage::Cp437: return kCp437High;
    case CodePage::Cp852: break;
  }
  return kCp852High;
}

// Reverse tables, one slot per BMP character (0 = not in the page, except for U+0000 itself).
// Built once per page on first use; 64 KiB each keeps bulk encoding a single array read.
class ReverseTable {
 public:
  // make_unique zero-fills the array, and find() relies on that to recognise characters the page
  // lacks. Byte 0 is left out of the loop because its slot would look the same as a missing one.
  explicit ReverseTable(CodePage cp) : bytes_(std::make_unique<std::uint8_t[]>(0x10000)) {
    for (unsigned b = 1; b < 0x80; ++b) bytes_[b] = static_cast<std::uint8_t>(b);
    const char16_t* high = highHalf(cp);
    for (unsigned i = 0; i < 128; ++i) bytes_[high[i]] = static_cast<std::uint8_t>(0x80 + i);
  }
  // U+0000 is answered before the lookup, as its slot holds 0 like that of an absent character.
  // The range test must come before the array access: code points from 0x10000 up have no slot.
  std::optional<std::uint8_t> find(char32_t c) const {
    if (c == 0) return std::uint8_t{0};
    if (c >= 0x10000 || bytes_[c] == 0) return std::nullopt;
    return bytes_[c];
  }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
};

// The first call builds all three tables, whichever page it asks for. Local statics are
// initialised once even when threads race, and the returned reference stays valid until the
// program exits.
const ReverseTable& reverseTable(CodePage cp) {
  static const ReverseTable cp852(CodePage::Cp852);
  static const ReverseTable kamenicky(CodePage::Kamenicky);
  static const ReverseTable cp437(CodePage::Cp437);
  switch (cp) {
    case CodePage::Kamenicky: return kamenicky;
    case CodePage::Cp437: return cp437;
    case CodePage::Cp852: break;
  }
  return cp852;
}

// Writes one to four bytes, the lead byte carrying the top bits and each following byte six more.
// U+0161 gives 0xC0 | 5 and 0x80 | 0x21, that is C5 A1. Nothing is validated here, so the caller
// must pass a real code point.
void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Control characters below 0x20 appear only as their code, so that they do not garble the message;
// š is shown as "š" (U+0161).
std::string describe(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  std::string text;
  if (c >= 0x20) {
    text = "\"";
    appendUtf8(c, text);
    text += "\" ";
  }
  return text + "(" + code + ")";
}

// Decodes one UTF-8 sequence at `pos`, advancing it; throws on malformed input.
char32_t nextCodePoint(std::string_view s, std::size_t& pos, CodePage cp) {
  // The high bits of the lead byte give the number of continuation bytes, and its remaining bits
  // start the value: C5 A1 has one, and 5 << 6 | 0x21 is 0x161. The caller must make sure that pos
  // lies inside the text.
  const auto lead = static_cast<unsigned char>(s[pos]);
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    extra = -1;
  }
  // A sequence cut off by the end of the text fails here, before a byte beyond it is read. A stray
  // continuation byte or an impossible lead, marked by -1, fails too.
  bool ok = extra > 0 && pos + extra < s.size();
  for (int i = 1; ok && i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) ok = false;
    c = (c << 6) | (b & 0x3F);
  }
  // The smallest value that needs each length, which rejects overlong forms: C0 80 decodes to 0,
  // below 0x80. Testing !ok first also keeps an extra of -1 from indexing this array.
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (!ok || c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", lead);
    // No character could be decoded, so the exception carries U+FFFD, the replacement character.
    // pos has not moved yet, so the offset reported is that of the lead byte.
    throw CodePageError("text is not valid UTF-8 (byte " + std::string(byte) + " at offset " +
                            std::to_string(pos) + "), cannot convert it to " +
                            std::string(codePageName(cp)),
                        0xFFFD);
  }
  pos += extra + 1;
  return c;
}

// Lists only letters outside ASCII, since the score skips bytes below 0x80.
bool isSlovakLetter(char32_t c) {
  static constexpr std::u32string_view kLetters =
      U"áäčďéíĺľňóôŕšťúýžÁÄČĎÉÍĹĽŇÓÔŔŠŤÚÝŽ";
  return kLetters.find(c) != std::u32string_view::npos;
}

}  // namespace

std::string_view codePageName(CodePage cp) {
  switch (cp) {
    case CodePage::Kamenicky: return "KAMENICKY";
    case CodePage::Cp437: return "CP437";
    case CodePage::Cp852: break;
  }
  return "CP852";
}

std::optional<CodePage> codePageFromName(std::string_view name) {
  std::string upper;
  // Upper-cases ASCII letters by hand, so the result does not depend on the locale; other
  // characters stay as they are and match no name.
  for (char ch : name) upper += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
  if (upper == "CP852" || upper == "852") return CodePage::Cp852;
  if (upper == "KAMENICKY" || upper == "KEYBCS2" || upper == "895") return CodePage::Kamenicky;
  if (upper == "CP437" || upper == "437") return CodePage::Cp437;
  return std::nullopt;
}

char32_t oemCharacterOf(std::uint8_t byte, CodePage cp) {
  return byte < 0x80 ? byte : highHalf(cp)[byte - 0x80];
}

std::optional<std::uint8_t> oemByteOf(char32_t c, CodePage cp) {
  return reverseTable(cp).find(c);
}

// Plain bytes are copied and the others expand to two or three bytes, as the table entries all lie
// below 0x10000. What `out` already holds is kept.
void appendOemAsUtf8(std::string_view oem, CodePage cp, std::string& out) {
  const char16_t* high = highHalf(cp);
  for (char ch : oem) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80)
      out.push_back(ch);
    else
      appendUtf8(high[b - 0x80], out);
  }
}

std::string oemToUtf8(std::string_view oem, CodePage cp) {
  std::string out;
  // The extra quarter is only an estimate that saves reallocations; text full of box-drawing
  // characters, at three bytes each, still makes the string grow.
  out.reserve(oem.size() + oem.size() / 4);
  appendOemAsUtf8(oem, cp, out);
  return out;
}

// Stops at the first character that cannot be stored and throws, so the caller gets either the
// whole text or nothing, never a text with substitutes.
std::string utf8ToOem(std::string_view utf8, CodePage cp) {
  const ReverseTable& table = reverseTable(cp);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    // ASCII has the same byte in each page and skips both the decoder and the table.
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++pos;
      continue;
    }
    const char32_t c = nextCodePoint(utf8, pos, cp);
    const auto byte = table.find(c);
    if (!byte)
      throw CodePageError("character " + describe(c) + " cannot be written in code page " +
                              std::string(codePageName(cp)),
                          c);
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

// Counts accumulate over calls. Byte 0xA8 is š in Kamenický but Ę in CP852, so only kamenicky_
// grows; 0xA0 is á in both and leaves the difference unchanged.
void SlovakCodePageScore::add(std::string_view oemText) {
  for (char ch : oemText) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) continue;
    if (isSlovakLetter(kCp852High[b - 0x80])) ++cp852_;
    if (isSlovakLetter(kKamenickyHigh[b - 0x80])) ++kamenicky_;
  }
}

std::optional<CodePage> SlovakCodePageScore::verdict() const {
  if (cp852_ > kamenicky_) return CodePage::Cp852;
  if (kamenicky_ > cp852_) return CodePage::Kamenicky;
  return std::nullopt;
}

}  // namespace platform
