/*
 * Keeps the passwords, date format and hashing cost for the whole process under one mutex, and
 * offers date conversion on top of the functions library's DateFormat. Passwords come from a
 * per-user file at first need, or from setPasswords. Date conversion touches none of this state,
 * as its format is an argument, so it takes no lock.
 */
#include "engine/settings/settings.h"

#include <sodium.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "engine/base/error.h"
#include "engine/functions/date_format.h"
#include "engine/functions/scalar_value.h"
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
  // A file that exists() cannot examine also counts as missing here, because the error code
  // overload returns false instead of throwing.
  if (file.empty() || !std::filesystem::exists(file, ec)) return p;
  auto perms = std::filesystem::status(file, ec).permissions();
  using std::filesystem::perms;
  // The group and other bits must all be clear: 0600 and 0400 pass, 0644 does not. The owner's
  // bits are not examined.
  if (ec || (perms & (perms::group_all | perms::others_all)) != perms::none)
    throw Error(code::InsecureSettingsFile,
                "the password file " + file.string() +
                    " may be read or written by others; allow its owner alone (chmod 600)",
                file.string());
  std::string admin = platform::readIniValue(file, "passwords", "admin");
  std::string publicUser = platform::readIniValue(file, "passwords", "public");
  if (!admin.empty()) p.admin = admin;
  if (!publicUser.empty()) p.publicUser = publicUser;
  return p;
}

const Passwords& passwords() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  // Once a value is present the file is not read again, so later edits to it have no effect in
  // this process. A load that throws stores nothing, and the next call repeats it.
  if (!currentPasswords) currentPasswords = loadPasswords(defaultPasswordsFile());
  return *currentPasswords;
}

void setPasswords(const Passwords& p) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  currentPasswords = p;
}

std::string dateFormat() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  // Returns a copy made under the lock, so a later setDateFormat does not alter what the caller
  // holds.
  return currentDateFormat;
}

void setDateFormat(const std::string& format) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  currentDateFormat = format;
}

std::string formatDate(const std::string& iso, const std::string& format) {
  functions::DateTime date;
  // The date is read before the pattern, so text that is no date comes back unchanged even when
  // the format is unusable.
  if (functions::readIsoDate(iso, date) != functions::DateReading::Ok) return iso;
  return functions::DateFormat::fromPattern(format).write(date);
}

std::string parseDate(const std::string& text, const std::string& format) {
  // The pattern is parsed inside the try as well, so its errors reach the same handler and are
  // told apart by code.
  try {
    std::optional<functions::DateTime> date =
        functions::dateTimeOf(functions::ScalarValue(text), functions::DateFormat::fromPattern(format));
    // No date without an error is the empty case, passed on as "".
    return date ? functions::isoDate(*date) : std::string();
  } catch (const Error& e) {
    // Text that is no date is a wrong value here, as for every field write; an unusable
    // format keeps its own code.
    if (e.code() != code::ConversionFailed) throw;
    throw Error(code::WrongValueType, e.what());
  }
}

PasswordHashCost passwordHashCost() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  // A cost once set stays for the life of the process; setPasswordHashCost can replace it but not
  // clear it.
  if (currentHashCost) return *currentHashCost;
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

void setPasswordHashCost(PasswordHashCost cost) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  currentHashCost = cost;
}

}  // namespace engine
