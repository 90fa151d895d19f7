/*
 * Holds the process-wide passwords, date format and hashing cost behind one mutex, and converts
 * dates between ISO text and a caller's format. Passwords are loaded from the user's configuration
 * file on first use, unless they were set before that. The date functions do not consult the
 * stored format: callers pass one in, parseFormat splits it into pieces, and formatDate and
 * parseDate walk those pieces in order.
 */
#include "engine/settings.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <mutex>
#include <optional>

#include "engine/error.h"
#include "platform/ini.h"

namespace engine {

namespace {

std::mutex settingsMutex;
std::optional<Passwords> currentPasswords;
std::string currentDateFormat = "dd.MM.ccyy";
std::optional<PasswordHashCost> currentHashCost;

}  // namespace

std::filesystem::path defaultPasswordsFile() {
  std::filesystem::path base;
  // A variable that is set but empty counts as unset. With neither variable usable the path is
  // empty, which loadPasswords answers with the defaults.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "brvn" / "passwords.ini";
}

Passwords loadPasswords(const std::filesystem::path& file) {
  Passwords p;
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return p;
  auto perms = std::filesystem::status(file, ec).permissions();
  using std::filesystem::perms;
  // Before "::" lookup considers types alone, so perms:: is the enum while the bare perms is the
  // variable. Mode 0600 passes; 0640 is refused for its group read bit. A status that cannot be
  // read is refused too.
  if (ec || (perms & (perms::group_all | perms::others_all)) != perms::none)
    throw Error(code::InsecureSettingsFile,
                "the password file " + file.string() +
                    " may be read or written by others; allow its owner alone (chmod 600)",
                file.string());
  std::string admin = platform::readIniValue(file, "passwords", "admin");
  std::string publicUser = platform::readIniValue(file, "passwords", "public");
  // An absent or empty value keeps the default, so the file cannot set an empty password.
  if (!admin.empty()) p.admin = admin;
  if (!publicUser.empty()) p.publicUser = publicUser;
  return p;
}

const Passwords& passwords() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  // Runs with the mutex held, and std::mutex is not recursive: the loading functions must not call
  // the getters or setters here. If loading throws, the optional stays empty and the next call
  // tries again.
  if (!currentPasswords) currentPasswords = loadPasswords(defaultPasswordsFile());
  return *currentPasswords;
}

void setPasswords(const Passwords& p) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  currentPasswords = p;
}

std::string dateFormat() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return currentDateFormat;
}

void setDateFormat(const std::string& format) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  currentDateFormat = format;
}

namespace {

// The pieces of a date format: which part each run of letters stands for.
enum class Part { Day, Month, Year2, Year4, Literal };
struct Piece {
  Part part;
  std::string literal;
};

std::vector<Piece> parseFormat(const std::string& f) {
  std::vector<Piece> out;
  for (std::size_t i = 0; i < f.size();) {
    auto starts = [&](const char* s) { return f.compare(i, std::strlen(s), s) == 0; };
    // Longer runs are tested first, or "yyyy" would be read as two two-digit years. "dd.MM.ccyy"
    // becomes day, ".", month, ".", four-digit year; a single "d" or "M" is a literal.
    if (starts("ccyy") || starts("yyyy") || starts("CCYY") || starts("YYYY")) {
      out.push_back({Part::Year4, {}});
      i += 4;
    } else if (starts("yy") || starts("YY")) {
      out.push_back({Part::Year2, {}});
      i += 2;
    } else if (starts("dd") || starts("DD")) {
      out.push_back({Part::Day, {}});
      i += 2;
    } else if (starts("MM") || starts("mm")) {
      out.push_back({Part::Month, {}});
      i += 2;
    } else {
      out.push_back({Part::Literal, std::string(1, f[i])});
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string formatDate(const std::string& iso, const std::string& format) {
  // The pieces are cut from fixed positions of YYYY-MM-DD, so ten characters are required; later
  // ones are ignored. "2024-03-09" with "dd.MM.yy" gives "09.03.24".
  if (iso.size() < 10) return {};
  std::string out;
  for (const Piece& p : parseFormat(format)) {
    switch (p.part) {
      case Part::Day: out += iso.substr(8, 2); break;
      case Part::Month: out += iso.substr(5, 2); break;
      case Part::Year2: out += iso.substr(2, 2); break;
      case Part::Year4: out += iso.substr(0, 4); break;
      case Part::Literal: out += p.literal; break;
    }
  }
  return out;
}

std::string parseDate(const std::string& text, const std::string& format) {
  if (text.find_first_not_of(' ') == std::string::npos) return {};
  std::string day, month, year;
  std::size_t i = 0;
  // Takes exactly n digits, or returns "" and leaves i where it was.
  auto take = [&](std::size_t n) {
    if (i + n > text.size()) return std::string();
    std::string s = text.substr(i, n);
    for (char c : s)
      if (c < '0' || c > '9') return std::string();
    i += n;
    return s;
  };
  bool ok = true;
  for (const Piece& p : parseFormat(format)) {
    switch (p.part) {
      case Part::Day: day = take(2); ok = ok && !day.empty(); break;
      case Part::Month: month = take(2); ok = ok && !month.empty(); break;
      case Part::Year2: year = take(2); ok = ok && !year.empty();
        // Years 00 to 49 fall in 20xx and 50 to 99 in 19xx: "49" becomes 2049, "50" becomes 1950.
        // The ok test keeps std::stoi from an empty string.
        if (ok) year = (std::stoi(year) < 50 ? "20" : "19") + year;
        break;
      case Part::Year4: year = take(4); ok = ok && !year.empty(); break;
      case Part::Literal:
        ok = ok && i < text.size() && text[i] == p.literal[0];
        // Advances even on a mismatch, since ok already records the failure; take() and the bounds
        // test cope with an i past the end.
        ++i;
        break;
    }
  }
  // Trailing characters are an error, and so is a format that lacks a day, month or year piece.
  if (!ok || i != text.size() || day.empty() || month.empty() || year.empty())
    throw Error(code::WrongValueType, "\"" + text + "\" is not a date of the form " + format);
  return year + "-" + month + "-" + day;
}

PasswordHashCost passwordHashCost() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  // The library's limits are not stored, so an empty optional keeps meaning that no cost was set.
  if (currentHashCost) return *currentHashCost;
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

void setPasswordHashCost(PasswordHashCost cost) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  currentHashCost = cost;
}

}  // namespace engine
