// The orders in which .ntx character keys are sorted. A DOS index file does not record its
// order, so the free-table layer tells it from the keys themselves (see ntx_check.h).
//
//   Binary            plain byte order (an index built without a national sort module)
//   Slovak            Slovak alphabetical order with the digraphs DZ, DŽ and CH as letters of
//                     their own (CH after H): A Á Ä B C Č D Ď DZ DŽ E É F G H CH I Í J K L Ĺ
//                     Ľ M N Ň O Ó Ô P Q R Ŕ S Š T Ť U Ú V W X Y Ý Z Ž
//   SlovakNoDigraphs  the same letters without digraphs (Č after C, Š after S, CH = C + H),
//                     the order of the DOS-era Clipper Slovak sort module
//
// Both Slovak orders compare one weight per letter: every accented letter is a letter of its
// own, all upper-case letters sort before all lower-case ones (as in byte order), characters
// below 'A' (blank, digits, punctuation) keep their byte order before the letters, and bytes
// that are no Slovak letter in the table's code page sort after the letters in byte order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace engine::dbf {

enum class KeyCollation { Binary, Slovak, SlovakNoDigraphs };

// "BINARY", "SK852", "SK852C".
std::string_view collationName(KeyCollation c);

// A byte string whose plain byte order is the collation's order of `oemKey`: keys compare by
// comparing their sort keys. For Binary it is the key itself.
std::string collationSortKey(std::string_view oemKey, KeyCollation c, platform::CodePage cp);

// <0, 0, >0 as `a` sorts before, with or after `b`.
int compareKeys(std::string_view a, std::string_view b, KeyCollation c, platform::CodePage cp);

}  // namespace engine::dbf
