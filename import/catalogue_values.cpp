#include "import/catalogue_values.h"

#include <cctype>
#include <charconv>

#include "engine/text.h"

namespace brvimp {

namespace {

bool isOrganizationDirectoryName(const std::string& ico) {
  if (ico.size() != 8 || ico[0] == '.') return false;
  if (ico.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
  return ico >= "00000000" && ico <= "99999999";
}

bool isSequenceCode(const std::string& por) {
  if (por.empty()) return false;
  for (unsigned char c : por)
    if (!std::isalnum(c) || c > 0x7F) return false;
  return true;
}

std::optional<long long> wholeNumber(const std::string& text) {
  const std::string t(engine::trimBlanks(text));
  long long v = 0;
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, v);
  if (t.empty() || ec != std::errc() || p != end) return std::nullopt;
  return v;
}

CatalogueRefusal refusal(const std::string& reason) {
  return {"Chybná hodnota v číselníku organizácií : " + reason,
          "POZOR ! Organizáciu nie je možné importovať !\r\r" + reason};
}

}  // namespace

std::optional<CatalogueRefusal> refuseCatalogueRow(const std::string& Ico, const std::string& Por,
                                                   const std::string& Rok) {
  if (!isOrganizationDirectoryName(Ico))
    return refusal("Ico '" + printable(Ico) +
                   "' nie je názov adresára organizácie (8 znakov od 00000000 do 99999999) !");
  if (!isSequenceCode(Por))
    return refusal("Por '" + printable(Por) + "' organizácie " + Ico +
                   " nie je poradové číslo (len písmená a číslice) !");
  if (const auto year = wholeNumber(Rok); year && (*year < 0 || *year > 9999))
    return refusal("Rok '" + printable(Rok) + "' organizácie " + Ico +
                   " nie je rok od 0 do 9999 !");
  return std::nullopt;
}

int catalogueYear(const std::string& Rok) {
  const auto year = wholeNumber(Rok);
  return year && *year >= 0 && *year <= 9999 ? static_cast<int>(*year) : 0;
}

std::string fourDigitYear(int year) {
  std::string digits = std::to_string(year);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

std::string printable(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

}  // namespace brvimp
