/*
 * Checks how parseOptions turns an argument list into an Options value and how parameterValue
 * gives the text of a parameter its type. The tests go from full command lines and defaults
 * through single values to wrong command lines, which must throw std::invalid_argument with an
 * exact message. They share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/brvsql/options.h"

namespace brvsql {
namespace {

TEST(Options, ReadsUserPasswordParametersTargetAndScript) {
  // Trigger=1 arrives as the integer 1, while kCis=00012 stays text, since a number would lose its
  // leading zeros.
  Options o = parseOptions({"--user", "public", "--password", "tamrok", "--param", "Trigger=1",
                            "--param", "kCis=00012", "/data/bvicorok.add", "fix.sql"});
  EXPECT_EQ(o.user, "public");
  EXPECT_EQ(o.password, "tamrok");
  ASSERT_EQ(o.params.size(), 2u);
  EXPECT_EQ(o.params[0].first, "Trigger");
  EXPECT_EQ(o.params[0].second, engine::Value(std::int64_t{1}));
  EXPECT_EQ(o.params[1].second, engine::Value(std::string("00012")));
  EXPECT_EQ(o.target, "/data/bvicorok.add");
  EXPECT_EQ(o.script, "fix.sql");

  Options defaults = parseOptions({"/data"});
  EXPECT_EQ(defaults.user, "AdsSys");
  EXPECT_FALSE(defaults.password);
  EXPECT_EQ(defaults.script, "-");
}

TEST(Options, OneShotOutputAndStopOptions) {
  Options o = parseOptions({"-c", "SELECT 1;", "--csv", "--no-header", "--bail", "/d"});
  EXPECT_EQ(o.command, "SELECT 1;");
  EXPECT_EQ(o.format, OutputFormat::Csv);
  EXPECT_FALSE(o.header);
  EXPECT_TRUE(o.bail);
  // --help and --version need no target.
  EXPECT_TRUE(parseOptions({"--help"}).help);
  EXPECT_TRUE(parseOptions({"--version"}).version);
}

TEST(Options, ParameterValuesKeepCodesAsText) {
  // Digits without a leading zero become an integer and 0.5 a double; 007 and 1e3 stay text, NULL
  // becomes the null value, and an empty text stays an empty string rather than null.
  struct Case {
    const char* text;
    engine::Value value;
  } cases[] = {
      {"201809", std::int64_t{201809}}, {"-3", std::int64_t{-3}},   {"0", std::int64_t{0}},
      {"0.5", 0.5},                     {"12.25", 12.25},           {"007", std::string("007")},
      {"1e3", std::string("1e3")},      {"NULL", std::monostate{}}, {"", std::string("")},
      {"a=b", std::string("a=b")},
  };
  for (const Case& c : cases) EXPECT_EQ(parameterValue(c.text), c.value) << c.text;
}

TEST(Options, WrongCommandLinesAreNamed) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "TARGET is missing"},
      {{"--user"}, "--user needs a value"},
      {{"--param", "novalue", "/d"}, "--param novalue: expected NAME=VALUE"},
      {{"--verbose", "/d"}, "unknown option --verbose"},
      {{"/d", "a.sql", "b.sql"}, "unexpected argument b.sql"},
      {{"-c", "SELECT 1;", "/d", "a.sql"}, "-c and a SCRIPT cannot be given together"},
      {{"/d", "-c"}, "-c needs a value"},
  };
  for (const Case& c : cases) {
    try {
      parseOptions(c.args);
      // Reached only when parseOptions accepts the wrong line; ADD_FAILURE does not leave the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace brvsql
