/*
 * Orders text with ICU collators and hands that order to SQLite as two named collations. SQLite's
 * callback, compareText and TextCollator all end in compareWith, so a comparison made in C++
 * agrees with one made inside the store. They differ in who owns the collator: the connection, the
 * single call or the object. The collation stamp is separate, and its version can be overridden
 * for the whole process under a mutex.
 */
#include "engine/store/collation.h"

#include <unicode/ucol.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/base/error.h"
#include "engine/base/text.h"

namespace engine {

namespace {

// Used both to open the collators and as the name in the stamp, so changing it makes existing
// stamps differ from the current one.
constexpr const char* kLocale = "sk";

std::mutex overrideMutex;
std::string versionOverride;

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

// A collator of its own for each registration: UCollator objects are not shared between
// threads, and each connection belongs to one thread at a time.
CollatorPtr openCollator(bool caseSensitive) {
  UErrorCode status = U_ZERO_ERROR;
  CollatorPtr c(ucol_open(kLocale, &status));
  if (U_FAILURE(status) || !c)
    throw Error(code::Unsupported, std::string("collation \"") + kLocale +
                                       "\" is not available: " + u_errorName(status));
  // Secondary strength still tells accents apart but not case: "a" equals "A" yet differs from
  // "á". Tertiary strength separates all three.
  ucol_setStrength(c.get(), caseSensitive ? UCOL_TERTIARY : UCOL_SECONDARY);
  return c;
}

// Lengths are in bytes. "ab  " and "ab" compare equal, because na drops from 4 to 2 before ICU
// sees the text.
int compareWith(UCollator* c, const char* a, int na, const char* b, int nb) {
  // Trailing blanks carry no meaning in fixed-width text.
  while (na > 0 && a[na - 1] == ' ') --na;
  while (nb > 0 && b[nb - 1] == ' ') --nb;
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = ucol_strcollUTF8(c, a, na, b, nb, &status);
  if (U_FAILURE(status)) {
    // Invalid UTF-8 cannot be ordered linguistically; fall back to byte order so that the
    // index stays consistent.
    int n = std::min(na, nb);
    int cmp = std::memcmp(a, b, static_cast<std::size_t>(n));
    // When the common bytes match, the shorter text sorts first: for "ab" and "abc", n is 2,
    // memcmp gives 0 and the result is -1.
    return cmp != 0 ? cmp : (na < nb ? -1 : na > nb ? 1 : 0);
  }
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

int collationCallback(void* arg, int na, const void* a, int nb, const void* b) {
  return compareWith(static_cast<UCollator*>(arg), static_cast<const char*>(a), na,
                     static_cast<const char*>(b), nb);
}

// SQLite calls this when the collation is replaced or its connection closes, which ends the
// collator's life.
void destroyCollator(void* arg) { ucol_close(static_cast<UCollator*>(arg)); }

std::string realVersion() {
  CollatorPtr c = openCollator(true);
  UVersionInfo info;
  ucol_getVersion(c.get(), info);
  char text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(info, text);
  return text;
}

}  // namespace

CollationStamp currentCollationStamp() {
  {
    std::lock_guard<std::mutex> lock(overrideMutex);
    if (!versionOverride.empty()) return {kLocale, versionOverride};
  }
  // Computed on the first call that finds no override, then kept for the life of the process. The
  // lock is already released here, since it guards only versionOverride.
  static const std::string real = realVersion();
  return {kLocale, real};
}

void setCollationVersionOverride(const std::string& version) {
  std::lock_guard<std::mutex> lock(overrideMutex);
  versionOverride = version;
}

void registerCollations(sqlite3* db) {
  for (bool caseSensitive : {true, false}) {
    CollatorPtr c = openCollator(caseSensitive);
    const char* name = caseSensitive ? kCharCollation : kCICharCollation;
    UCollator* raw = c.release();
    int rc = sqlite3_create_collation_v2(db, name, SQLITE_UTF8, raw, collationCallback,
                                         destroyCollator);
    if (rc != SQLITE_OK) {
      // SQLite does not call the destructor callback when this registration fails, unlike its
      // other calls of the kind, so the released collator must be closed here.
      ucol_close(raw);
      throw Error(code::SqlError, std::string("cannot register collation ") + name);
    }
  }
}

int compareText(const std::string& a, const std::string& b, bool caseSensitive) {
  CollatorPtr c = openCollator(caseSensitive);
  return compareWith(c.get(), a.data(), static_cast<int>(a.size()), b.data(),
                     static_cast<int>(b.size()));
}

// Ownership moves into the untyped pointer, and the destructor closes it; copying is disabled, so
// it is closed once.
TextCollator::TextCollator(bool caseSensitive)
    : collator_(openCollator(caseSensitive).release()) {}

TextCollator::~TextCollator() { ucol_close(static_cast<UCollator*>(collator_)); }

int TextCollator::compare(std::string_view a, std::string_view b) const {
  return compareWith(static_cast<UCollator*>(collator_), a.data(), static_cast<int>(a.size()),
                     b.data(), static_cast<int>(b.size()));
}

}  // namespace engine
