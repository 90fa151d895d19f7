// Hostile nesting: parentheses, blocks and operator chains far deeper than anyone writes end in
// a coded error that names the line, never in a crash of the process; nesting within the
// limit still runs.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/error.h"
#include "engine/script/interpreter.h"
#include "engine/script/nesting.h"
#include "engine/script/parser.h"
#include "engine/script/runtime_value.h"
#include "engine/script/script_error.h"
#include "sqlite_test_host.h"

namespace engine::script {
namespace {

using testing::CollectingSink;
using testing::SqliteTestHost;

// Nesting an ordinary build runs. Under AddressSanitizer every frame is several times larger
// and the stack check stops nesting sooner (with 2108, not a crash): about 750 levels of
// parentheses there.
#if defined(__SANITIZE_ADDRESS__)
#define BRV_LARGE_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRV_LARGE_FRAMES 1
#endif
#endif
#ifdef BRV_LARGE_FRAMES
constexpr int kDepthThatRuns = MaxNesting / 4;
#else
constexpr int kDepthThatRuns = MaxNesting - 10;
#endif

std::string repeated(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string parenthesised(int depth) {
  return "DECLARE @x Integer;\n@x = " + repeated("(", depth) + "1" + repeated(")", depth) + ";";
}
std::string nestedIfs(int depth) {
  return "DECLARE @x Integer;\n@x = 0;\n" + repeated("IF 1 = 1 THEN\n", depth) + "@x = 1;\n" +
         repeated("END IF;\n", depth);
}
std::string nestedBlocks(int depth) {
  return "DECLARE @x Integer;\n" + repeated("BEGIN\n", depth) + "@x = 1;\n" +
         repeated("END;\n", depth);
}
std::string flatSum(int terms) {
  return "DECLARE @x Integer;\n@x = 1" + repeated(" + 1", terms - 1) + ";";
}
std::string negations(int depth) {
  return "DECLARE @x Integer;\n@x = " + repeated("- ", depth) + "1;";
}
std::string nestedCasts(int depth) {
  return "CREATE TABLE t (a Integer);\nSELECT " + repeated("CAST(", depth) + "a" +
         repeated(" AS SQL_INTEGER)", depth) + " FROM t;";
}

TEST(Nesting, HostileDepthsAreRefusedWithTheLineNotACrash) {
  struct Case {
    const char* what;
    std::string script;
    const char* line;
  } cases[] = {
      {"5,000 parentheses", parenthesised(5000), "line 2,"},
      {"10,000 nested IF", nestedIfs(10000), "line "},
      {"20,000 nested BEGIN", nestedBlocks(20000), "line "},
      {"a flat sum of 30,000 terms", flatSum(30000), "line 2,"},
      {"20,000 unary minus signs", negations(20000), "line 2,"},
      {"5,000 nested CASTs in a query", nestedCasts(5000), "line 2,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SqliteTestHost host;
    Interpreter run(host);
    try {
      run.runText(c.script, nullptr);
      ADD_FAILURE() << "accepted";
    } catch (const engine::Error& e) {
      EXPECT_EQ(e.code(), code::NestingTooDeep) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("nest"), std::string::npos) << e.what();
    }
  }
}

TEST(Nesting, DepthsWithinTheLimitRun) {
  const int depth = kDepthThatRuns;
  struct Case {
    const char* what;
    std::string script;
  } cases[] = {
      {"parentheses", parenthesised(depth)},
      {"nested IF", nestedIfs(depth)},
      {"nested BEGIN", nestedBlocks(depth)},
      {"unary minus signs", negations(depth - 1) + "\nIF @x < 0 THEN @x = -@x; END IF;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SqliteTestHost host;
    Interpreter run(host);
    CollectingSink sink;
    run.runText(c.script + "\nSELECT @x;", &sink);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0][0], engine::Value(std::int64_t{1}));
  }
  SqliteTestHost host;
  Interpreter run(host);
  CollectingSink sink;
  run.runText(flatSum(depth) + "\nSELECT @x;", &sink);
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(sink.rows[0][0], engine::Value(std::int64_t{depth}));
}

// Each routine stays within the limits, but a routine that calls itself from the bottom of a
// deep expression multiplies them: 60 levels of as many operands as run alone need far more
// than an ordinary 8 MB stack, and the stack check ends them with the same code.
TEST(Nesting, RoutinesNestingDeepExpressionsStopBeforeTheStackEnds) {
  SqliteTestHost host;
  Interpreter run(host);
  const int depth = kDepthThatRuns;
  run.runText("CREATE FUNCTION deep ( @n Integer ) RETURNS Integer\nBEGIN\n"
              "  IF @n <= 0 THEN RETURN 0; END IF;\n"
              "  RETURN " + repeated("(1 + ", depth) + "deep(@n - 1)" + repeated(")", depth) +
                  " - " + std::to_string(depth) + " + 1;\nEND;",
              nullptr);
  CollectingSink sink;
  run.runText("DECLARE @r Integer;\n@r = deep(3);\nSELECT @r;", &sink);  // shallow: it works
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(sink.rows[0][0], engine::Value(std::int64_t{3}));
  try {
    run.runText("DECLARE @x Integer;\n@x = deep(60);", nullptr);
    ADD_FAILURE() << "the stack held all 60 levels";
  } catch (const engine::Error& e) {
    EXPECT_EQ(e.code(), code::NestingTooDeep) << e.what();
    EXPECT_NE(std::string(e.what()).find("stack"), std::string::npos) << e.what();
  }
}

// LIKE matched each "%" by recursion, trying every split: a pattern of many "%" ran out of
// stack, and a few dozen against a long text took exponential time.
TEST(Nesting, LikePatternsOfManyWildcardsNeitherRecurseNorBacktrackWithoutEnd) {
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"Kapusta", "kap%", true},   {"Kapusta", "%STA", true},     {"Kapusta", "%pus%", true},
      {"Kapusta", "K_p_sta", true}, {"Kapusta", "K_p_st", false},  {"Kapusta", "%x%", false},
      {"", "%", true},             {"", "_", false},              {"abc", "", false},
      {"čučoriedka", "_u_or%", true}, {"aXbXc", "a%b%c", true},   {"ab", "a%%%b%", true},
      {"mississippi", "%issip%i", true}, {"mississippi", "%issip%x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(like(c.text, c.pattern), c.matches) << c.text << " LIKE " << c.pattern;
  }
  const std::string text(100000, 'a');
  EXPECT_TRUE(like(text, repeated("%", 200000)));
  EXPECT_FALSE(like(text, repeated("%a", 40) + "%b"));
  EXPECT_TRUE(like(text + "b", repeated("%a", 40) + "%b"));
}

}  // namespace
}  // namespace engine::script
