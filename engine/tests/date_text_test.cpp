// Dates written as text: a date field's text and SQL's CONVERT(text, SQL_DATE) follow one rule,
// by the client settings' date format, in both directions.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/base/error.h"
#include "engine/components/ads_field.h"
#include "engine/components/ads_settings.h"
#include "engine/functions/environment.h"
#include "engine/functions/library.h"

namespace engine {
namespace {

// One date field whose value lives here.
class OneValue : public TFieldOwner {
 public:
  // The index is ignored because the owner serves a single field, built with index 0.
  engine::Value fieldValue(int) const override { return value; }
  void setFieldValue(int, engine::Value v) override { value = std::move(v); }
  engine::Value value;
};

// The field reads and writes through `owner`, so declare the owner first and let it outlive the
// field.
TField dateField(OneValue& owner) {
  return TField(owner, 0, FieldDef{"Datum", FieldType::Date, 0, 0, true, {}});
}

// The ISO date a field stores for `text`, or nullopt when the field refuses it.
std::optional<std::string> throughField(const std::string& text) {
  OneValue owner;
  TField field = dateField(owner);
  try {
    field.SetAsString(text);
  } catch (const engine::Error& e) {
    // A refusal must carry this code and name the field; a mismatch fails the test but still
    // counts as a refusal here.
    EXPECT_EQ(e.code(), code::WrongValueType) << e.what();
    EXPECT_NE(std::string(e.what()).find("Datum"), std::string::npos) << e.what();
    return std::nullopt;
  }
  const auto* iso = std::get_if<std::string>(&owner.value);
  // A stored null comes back as the text "null", which keeps it apart from nullopt, the refusal.
  return iso ? *iso : std::string("null");
}

// The ISO date SQL's CONVERT gives for `text` under `format`, or nullopt when it refuses it.
std::optional<std::string> throughConvert(const std::string& text, const std::string& format) {
  functions::FunctionEnvironment env;
  env.setDateFormat(format);
  functions::ScalarValue args[] = {text, std::string("SQL_DATE")};
  try {
    functions::ScalarValue v = functions::call("CONVERT", args, env);
    const auto* iso = std::get_if<std::string>(&v);
    return iso ? *iso : std::string("null");
  } catch (const engine::Error&) {
    return std::nullopt;
  }
}

class DateText : public ::testing::Test {
 protected:
  // The field is never handed `settings`, so the format reaches it through shared state and must
  // be put back for later tests.
  void TearDown() override { settings.SetDateFormat(saved); }
  TAdsSettings settings;
  // Declared after `settings`, since members are initialized in order and this one reads the
  // format from it.
  std::string saved = settings.DateFormat();
};

// Each text must give the same date, or the same refusal, on both paths. ISO text is read even
// under dd.MM.ccyy, and days are checked against the calendar: 29.02 passes in 2020 but not in
// 2019.
TEST_F(DateText, FieldAndConvertReadTheSameDates) {
  const std::optional<std::string> refused;
  struct Case {
    const char* format;
    const char* text;
    std::optional<std::string> iso;
  } cases[] = {
      {"dd.MM.ccyy", "15.07.2019", "2019-07-15"},
      {"dd.MM.ccyy", "1.3.2019", "2019-03-01"},
      {"dd.MM.ccyy", " 01.03.2019 ", "2019-03-01"},
      {"dd.MM.ccyy", "2019-03-01", "2019-03-01"},
      {"dd.MM.ccyy", "29.02.2020", "2020-02-29"},
      {"dd.MM.ccyy", "31.02.2019", refused},
      {"dd.MM.ccyy", "29.02.2019", refused},
      {"dd.MM.ccyy", "31.04.2019", refused},
      {"dd.MM.ccyy", "00.13.2019", refused},
      {"dd.MM.ccyy", "15-07-2019", refused},
      {"dd.MM.ccyy", "15.07.2019x", refused},
      {"dd.MM.ccyy", "aa.07.2019", refused},
      {"MM/dd/yy", "07/15/19", "2019-07-15"},
      {"MM/dd/yy", "02/29/98", refused},
      {"yyyy-MM-dd", "2019-02-31", refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.text);
    // The field takes its format from the settings, while CONVERT gets the same one through its
    // environment.
    settings.SetDateFormat(c.format);
    EXPECT_EQ(throughConvert(c.text, c.format), c.iso);
    EXPECT_EQ(throughField(c.text), c.iso);
  }
}

// Writes a date out and reads it back under each format. With MM/dd/yy the text is 03/01/19, so
// the reader has to restore the century as 2019.
TEST_F(DateText, FieldWritesItsDateInTheFormatItReads) {
  for (const char* format : {"dd.MM.ccyy", "d.M.yyyy", "MM/dd/yy", "yyyy-MM-dd"}) {
    SCOPED_TRACE(format);
    settings.SetDateFormat(format);
    OneValue owner;
    TField field = dateField(owner);
    owner.value = std::string("2019-03-01");
    const std::string text = field.AsString();
    field.SetAsString(text);
    EXPECT_EQ(owner.value, engine::Value(std::string("2019-03-01"))) << text;
  }
  settings.SetDateFormat("d.M.yyyy");
  OneValue owner;
  TField field = dateField(owner);
  owner.value = std::string("2019-03-01");
  EXPECT_EQ(field.AsString(), "1.3.2019");
  // Blank text is no refusal: it clears the date to null.
  field.SetAsString("   ");
  EXPECT_TRUE(engine::isNull(owner.value));
}

}  // namespace
}  // namespace engine
