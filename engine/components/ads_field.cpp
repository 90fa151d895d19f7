/*
 * Converts field values between the engine's variant and text, numbers or booleans, and keeps the
 * field list of an open data set. A TField stores no value of its own: reads ask its TFieldOwner
 * by index and writes hand the new value to the same owner, so the result follows the owner's
 * current row. TFields builds the objects from the definitions in Reset and finds them by position
 * or name. Date text depends on the settings' date format at the moment of the call.
 */
#include "engine/components/ads_field.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/settings/settings.h"

namespace {

// With `fixed` the text has `decimals` digits after the point, so 2.5 with two decimals gives
// "2.50"; otherwise readableNumber picks the form and `decimals` is not used.
std::string numberText(double d, int decimals, bool fixed) {
  char buf[64];
  if (fixed) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
    return buf;
  }
  return engine::readableNumber(d);
}

}  // namespace

std::string TField::AsString() const {
  engine::Value v = Value();
  if (engine::isNull(v)) return {};
  if (def_.type == engine::FieldType::Date)
    if (auto* s = std::get_if<std::string>(&v)) return engine::formatDate(*s, engine::dateFormat());
  // Decided by type before the variant is examined: SetAsBoolean stores 0 or 1, and the integer
  // branch below would print those digits.
  if (def_.type == engine::FieldType::Logical) return AsBoolean() ? "True" : "False";
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&v)) {
    // A whole number in a Numeric field still shows its decimals: 5 with two decimals reads
    // "5.00".
    if (def_.type == engine::FieldType::Numeric && def_.decimals > 0)
      return numberText(static_cast<double>(*i), def_.decimals, true);
    return std::to_string(*i);
  }
  double d = std::get<double>(v);
  return numberText(d, def_.decimals, def_.type == engine::FieldType::Numeric);
}

void TField::SetAsString(const std::string& text) {
  switch (def_.type) {
    case engine::FieldType::Date: {
      // Read as SQL's CONVERT reads a date, by the settings' date format; the empty date too
      // is a date field's null.
      std::string iso;
      try {
        iso = engine::parseDate(text, engine::dateFormat());
      } catch (const engine::Error& e) {
        throw engine::Error(e.code(), "field " + def_.name + ": " + e.what(), def_.name);
      }
      SetValue(iso.empty() ? engine::Value{} : engine::Value{iso});
      return;
    }
    case engine::FieldType::Short:
    case engine::FieldType::Integer:
    case engine::FieldType::AutoInc:
    case engine::FieldType::Numeric:
    case engine::FieldType::Double:
    case engine::FieldType::Logical:
      // Blank text clears a numeric or logical field, while the types under default keep it as it
      // stands.
      if (engine::trimBlanks(text).empty()) {
        SetValue(engine::Value{});
        return;
      }
      break;
    default:
      break;
  }
  SetValue(engine::Value{text});
}

std::int64_t TField::AsInteger() const {
  engine::Value v = Value();
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::llround(*d));
  if (auto* s = std::get_if<std::string>(&v)) {
    std::string t(engine::trimBlanks(*s));
    std::int64_t out = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    // The whole trimmed text must be used up: "12a" stops at the letter and throws, as does blank
    // text, whereas a null falls through to 0.
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return out;
    throw engine::Error(engine::code::WrongValueType,
                        "field " + def_.name + ": \"" + *s + "\" is not a whole number",
                        def_.name);
  }
  return 0;
}

double TField::AsFloat() const {
  engine::Value v = Value();
  if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* s = std::get_if<std::string>(&v)) {
    std::string t(engine::trimBlanks(*s));
    double out = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return out;
    throw engine::Error(engine::code::WrongValueType,
                        "field " + def_.name + ": \"" + *s + "\" is not a number", def_.name);
  }
  return 0;
}

bool TField::AsBoolean() const {
  engine::Value v = Value();
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i != 0;
  if (auto* d = std::get_if<double>(&v)) return *d != 0;
  if (auto* s = std::get_if<std::string>(&v)) {
    std::string t = engine::toLowerAscii(engine::trimBlanks(*s));
    // Other text reads as false without an error, unlike in AsInteger and AsFloat.
    return t == "true" || t == "t" || t == "1" || t == "y";
  }
  return false;
}

void TFields::Reset(TFieldOwner& owner, const std::vector<engine::FieldDef>& defs) {
  // Destroys the earlier TField objects, so references and pointers to them end here.
  fields_.clear();
  for (std::size_t i = 0; i < defs.size(); ++i)
    fields_.push_back(std::make_unique<TField>(owner, static_cast<int>(i), defs[i]));
}

TField& TFields::operator[](int i) {
  if (i < 0 || i >= Count())
    throw engine::Error(engine::code::ObjectNotFound,
                        "there is no field number " + std::to_string(i));
  return *fields_[static_cast<std::size_t>(i)];
}

TField* TFields::Find(const std::string& name) {
  for (auto& f : fields_)
    if (engine::equalsIgnoreCase(f->FieldName(), engine::trimBlanks(name))) return f.get();
  return nullptr;
}

TField& TFields::ByName(const std::string& name, const std::string& owner) {
  if (TField* f = Find(name)) return *f;
  throw engine::Error(engine::code::ObjectNotFound, owner + ": field \"" + name + "\" not found",
                      name);
}
