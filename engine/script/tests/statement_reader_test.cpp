// Reading a script one statement at a time, and telling whether text typed so far holds whole
// statements: what a shell needs to run each statement as soon as it is whole.
#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "engine/script/parser.h"
#include "engine/script/script_error.h"

namespace engine::script {
namespace {

TEST(StatementReader, GivesEachStatementBeforeTheNextIsParsed) {
  const std::string text =
      "SELECT 1;  -- one\n"
      "IF :x = 1 THEN\n  RETURN;\nEND IF;\n"
      "  RETURN; SELECT FROM WHERE;\n"
      "CREATE TABLE t (a Bogus) IN DATABASE;\n"
      "SELECT 3;\n";
  StatementReader reader(text);
  auto first = reader.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text, "SELECT 1;");
  EXPECT_EQ(first->line, 1);
  EXPECT_FALSE(first->isReturn);
  auto block = reader.next();
  ASSERT_TRUE(block);
  EXPECT_EQ(block->text, "IF :x = 1 THEN\n  RETURN;\nEND IF;");
  EXPECT_EQ(block->line, 2);
  EXPECT_FALSE(block->isReturn);  // only where it runs can tell whether it returns
  auto ret = reader.next();
  ASSERT_TRUE(ret);
  EXPECT_TRUE(ret->isReturn);
  EXPECT_EQ(ret->line, 5);
  EXPECT_EQ(ret->column, 3);
  EXPECT_EQ(text.substr(ret->begin, ret->end - ret->begin), "RETURN;");
  auto sql = reader.next();  // SQLite judges its own statements
  ASSERT_TRUE(sql);
  EXPECT_EQ(sql->text, "SELECT FROM WHERE;");
  try {
    reader.next();
    ADD_FAILURE() << "the unknown type must not parse";
  } catch (const engine::Error& e) {
    EXPECT_EQ(e.code(), code::SyntaxError);
    EXPECT_EQ(std::string(e.what()).rfind("line 6, column 19: ", 0), 0u) << e.what();
  }
}

TEST(StatementReader, ShapeOfTextTypedSoFar) {
  struct Case {
    const char* text;
    ScriptTextState state;
    bool semicolon;
  } cases[] = {
      {"", ScriptTextState::Blank, false},
      {"  -- a comment\n/* another */\n", ScriptTextState::Blank, false},
      {"SELECT 1", ScriptTextState::Complete, false},
      {"SELECT 1; -- done\n", ScriptTextState::Complete, true},
      {"SELECT 1; SELECT", ScriptTextState::Complete, false},
      {"IF 1 = 1 THEN\n  SELECT 1;\n", ScriptTextState::Unfinished, true},
      {"IF 1 = 1 THEN\n  SELECT 1;\nEND IF;\n", ScriptTextState::Complete, true},
      {"IF 1 = 1 THEN\n  SELECT 1;\nEND", ScriptTextState::Complete, false},
      {"CREATE PROCEDURE p ( a Integer ) BEGIN\n  SELECT 1;\n", ScriptTextState::Unfinished, true},
      {"CREATE PROCEDURE p ( a Integer ) BEGIN\n  SELECT 1;\nEND;", ScriptTextState::Complete,
       true},
      {"INSERT INTO t VALUES ('a;\n.net", ScriptTextState::Unfinished, false},
      {"SELECT 1; /* a comment;", ScriptTextState::Unfinished, false},
      {"SELECT \"name;", ScriptTextState::Unfinished, false},
      {"CREATE TABLE t (a Bogus) IN DATABASE;", ScriptTextState::Broken, true},
      {"CREATE TABLE t (a Bogus)", ScriptTextState::Broken, false},
      {"SELECT 1 \x01;", ScriptTextState::Broken, false},
      // A block that does not parse waits for its END, so that no part of it runs alone.
      {"TRY\n  SELECT 1;\nCATCH\n  SELECT 2;\n", ScriptTextState::Unfinished, true},
      {"TRY\n  SELECT 1;\nCATCH\n  SELECT 2;\nEND;\n", ScriptTextState::Broken, true},
      {"END;", ScriptTextState::Broken, true},
  };
  for (const Case& c : cases) {
    ScriptTextShape shape = readScriptText(c.text).shape;
    EXPECT_EQ(shape.state, c.state) << c.text;
    EXPECT_EQ(shape.endsWithSemicolon, c.semicolon) << c.text;
  }
}

}  // namespace
}  // namespace engine::script
