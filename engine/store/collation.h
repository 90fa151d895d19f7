// The collations of dictionary text: Slovak order for Char ("c" < "č" < "d", "h" < "ch" < "i"),
// the same without regard to case for CIChar, both ignoring trailing blanks. Built on ICU and
// registered on every connection under the names below.
//
// Every index records the stamp (name and collator version) it was built under; a table whose
// stamp differs from the current one must be reindexed before its indexes can be trusted.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace engine {

inline constexpr const char* kCharCollation = "brv_char";
inline constexpr const char* kCICharCollation = "brv_cichar";

struct CollationStamp {
  std::string name;     // the collation's locale, e.g. "sk"
  std::string version;  // the ICU collator version, e.g. "153.112"
  bool operator==(const CollationStamp&) const = default;
};

// The stamp of the collation in effect.
CollationStamp currentCollationStamp();

// Replaces the reported collator version (empty: the real one again). Lets a test build
// indexes "under one version" and open them "under another".
void setCollationVersionOverride(const std::string& version);

// Registers brv_char and brv_cichar on `db`. Throws engine::Error when ICU lacks the locale.
void registerCollations(sqlite3* db);

// Compares two UTF-8 texts as the Char (caseSensitive) or CIChar collation does.
int compareText(const std::string& a, const std::string& b, bool caseSensitive);

// The same comparison kept ready for many calls (compareText opens a collator per call).
// One object belongs to one thread at a time.
class TextCollator {
 public:
  explicit TextCollator(bool caseSensitive);
  ~TextCollator();
  TextCollator(const TextCollator&) = delete;
  TextCollator& operator=(const TextCollator&) = delete;
  int compare(std::string_view a, std::string_view b) const;

 private:
  void* collator_;  // UCollator, kept out of this header
};

}  // namespace engine
