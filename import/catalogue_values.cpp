/*
 * Decides which rows of the organizations catalogue a run may use. Each row passes two stages: its
 * values are checked alone, then against the rows already taken. A refusal carries its reason in
 * two wordings, one for the protocol and one for the message box. The second stage relies on the
 * first, since the year conversion turns an invalid year into 0.
 */
#include "import/catalogue_values.h"

#include <cctype>
#include <charconv>

#include "engine/base/text.h"
#include "engine/components/ads_table.h"
#include "shared/run/text_columns.h"

namespace brvimp {

CatalogueRow currentCatalogueRow(TAdsTable& catalogue) {
  return {catalogue.FieldByName("Ico").AsString(), catalogue.FieldByName("Por").AsString(),
          catalogue.FieldByName("Naz").AsString(), catalogue.FieldByName("Rok").AsString()};
}

namespace {

bool isOrganizationDirectoryName(const std::string& ico) {
  if (ico.size() != 8) return false;
  for (unsigned char c : ico)
    if (c < '0' || c > '9') return false;
  return true;
}

// The unsigned type keeps bytes above 0x7F from reaching isalnum as negative values. The second
// test rejects letters that a locale may add beyond ASCII.
bool isSequenceCode(const std::string& por) {
  if (por.empty()) return false;
  for (unsigned char c : por)
    if (!std::isalnum(c) || c > 0x7F) return false;
  return true;
}

// The number must fill the whole trimmed text: "2019" gives 2019, while "2019x" stops early and
// gives nothing. Empty text and values too large for long long give nothing either.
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

// Ico is checked first, so the later messages can quote it unchanged, while a value that failed
// its check goes through printable.
std::optional<CatalogueRefusal> refuseCatalogueRow(const std::string& Ico, const std::string& Por,
                                                   const std::string& Rok) {
  if (!isOrganizationDirectoryName(Ico))
    return refusal("Ico '" + printable(Ico) +
                   "' nie je názov adresára organizácie (8 znakov od 00000000 do 99999999) !");
  if (!isSequenceCode(Por))
    return refusal("Por '" + printable(Por) + "' organizácie " + Ico +
                   " nie je poradové číslo (len písmená a číslice) !");
  if (const auto year = wholeNumber(Rok); !year || *year < 0 || *year > 9999)
    return refusal("Rok '" + printable(Rok) + "' organizácie " + Ico +
                   " nie je rok od 0 do 9999 !");
  return std::nullopt;
}

// Several years of one Ico are fine while Por stays the same. Years are compared in four-digit
// form, so "19" and "0019" count as the same year.
std::optional<CatalogueRefusal> refuseSharedDictionary(
    const std::string& Ico, const std::string& Por, const std::string& Rok,
    const std::map<std::string, std::string>& codes,
    const std::set<std::pair<std::string, std::string>>& years) {
  if (const auto known = codes.find(Ico); known != codes.end() && known->second != Por)
    return refusal("Ico " + Ico + " má v číselníku dve organizácie (Por '" + known->second +
                   "' a '" + printable(Por) + "') !");
  if (years.count({Ico, fourDigitYear(catalogueYear(Rok))}))
    return refusal("Rok " + fourDigitYear(catalogueYear(Rok)) + " organizácie " + Ico +
                   " je v číselníku dvakrát !");
  return std::nullopt;
}

// The result 0 stands both for year 0 and for an invalid text, so validate the row first if the
// difference matters.
int catalogueYear(const std::string& Rok) {
  const auto year = wholeNumber(Rok);
  return year && *year >= 0 && *year <= 9999 ? static_cast<int>(*year) : 0;
}

std::string fourDigitYear(int year) {
  std::string digits = std::to_string(year);
  // Pads on the left, so 19 becomes "0019"; four or more characters stay as they are.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

std::string printable(const std::string& text) { return runmodel::printableLine(text); }

std::optional<CatalogueRefusal> CatalogueRows::take(const std::string& Ico,
                                                    const std::string& Por,
                                                    const std::string& Rok) {
  auto refusal = refuseCatalogueRow(Ico, Por, Rok);
  if (!refusal) refusal = refuseSharedDictionary(Ico, Por, Rok, codes_, years_);
  if (refusal) return refusal;
  // Reached only when both checks passed, so a refused row leaves no trace that could block a
  // later one.
  codes_.emplace(Ico, Por);
  years_.emplace(Ico, fourDigitYear(catalogueYear(Rok)));
  return std::nullopt;
}

}  // namespace brvimp
