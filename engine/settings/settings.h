// Settings of the engine that the programs share: the two dictionary passwords, the date
// format of text conversions, and the cost of password hashing.
//
// The passwords have shipped defaults ("9062" for the administrator "AdsSys", "tamrok" for
// "public") and can be overridden in one file, $XDG_CONFIG_HOME/brvn/passwords.ini (or
// ~/.config/brvn/passwords.ini), section [passwords], keys "admin" and "public". The file
// must be readable by its owner alone (mode 0600 or stricter); a file others can read is
// refused rather than trusted. Password values are never logged or shown.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

struct Passwords {
  std::string admin = "9062";
  std::string publicUser = "tamrok";
};

// Where the password file is looked for.
std::filesystem::path defaultPasswordsFile();

// The passwords from `file`, the defaults for what it does not set (or when it is missing).
// Throws engine::Error (InsecureSettingsFile) when group or others may read or write it.
Passwords loadPasswords(const std::filesystem::path& file);

// The passwords in effect for this process: loaded once from defaultPasswordsFile(), unless a
// caller (a test, a tool given another file) replaced them.
const Passwords& passwords();
void setPasswords(const Passwords& p);

// The date format of text conversions, "dd.MM.ccyy" style (functions::DateFormat reads it:
// d or dd day, M or MM month, yy two-digit year, ccyy or yyyy four-digit year; other
// characters stand as they are).
std::string dateFormat();
void setDateFormat(const std::string& format);

// Formats an ISO date ("YYYY-MM-DD") by `format`, and reads text back to ISO by the rule SQL's
// CONVERT(text, SQL_DATE) follows: the format or YYYY-MM-DD, a day or month of one digit
// where a separator follows, and only dates the calendar has. parseDate returns "" for empty
// text and for the empty date, and throws engine::Error (WrongValueType) for text that is no
// date, (FunctionArgumentInvalid) for a format that cannot be used. formatDate gives a stored text
// that is no date back as it is.
std::string formatDate(const std::string& isoDate, const std::string& format);
std::string parseDate(const std::string& text, const std::string& format);

// Cost of the password hash (libsodium crypto_pwhash limits). Defaults to the library's
// "interactive" limits; tests lower them so that many logins stay fast.
struct PasswordHashCost {
  unsigned long long opsLimit;
  std::size_t memLimit;
};
PasswordHashCost passwordHashCost();
void setPasswordHashCost(PasswordHashCost cost);

}  // namespace engine
