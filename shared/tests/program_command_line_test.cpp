// What main() learns from the command line before anything else starts.
#include "shared/program_command_line.h"

#include <sstream>

#include <gtest/gtest.h>

namespace shared {
namespace {

using Next = ProgramCommandLine::Next;

struct Outcome {
  ProgramCommandLine line;
  std::string out, err;
};

// Runs the parser on string streams, so a test can check the exit decision together with the exact
// text written to each stream.
Outcome read(const std::vector<std::string>& arguments, bool automaticArgument = false) {
  std::ostringstream out, err;
  const ProgramCommandLineRules rules{"brvprog", "Usage: brvprog\n", automaticArgument};
  Outcome o{readProgramCommandLine(rules, arguments, "FileVersion: 1.0.0.2\n", out, err), {}, {}};
  o.out = out.str();
  o.err = err.str();
  return o;
}

TEST(ProgramCommandLineTest, HelpAndVersionAnswerAndEnd) {
  // The last case shows that help wins even after an unknown option: status 0 and nothing on the
  // error stream, although "--bogus" alone is refused with status two.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--batch", "--install-dir", "/x", "--help"}, {"--bogus", "--help"}}) {
    const Outcome o = read(arguments);
    EXPECT_EQ(o.line.next, Next::Exit);
    EXPECT_EQ(o.line.exitStatus, 0);
    EXPECT_EQ(o.out, "Usage: brvprog\n");
    EXPECT_EQ(o.err, "");
  }
  const Outcome version = read({"--version"});
  EXPECT_EQ(version.line.next, Next::Exit);
  EXPECT_EQ(version.line.exitStatus, 0);
  EXPECT_EQ(version.out, "FileVersion: 1.0.0.2\n");
}

TEST(ProgramCommandLineTest, WindowOptionsAndTheBatchMode) {
  // With no arguments installDir stays unset, which a caller can tell from a directory that was
  // given.
  const Outcome none = read({});
  EXPECT_EQ(none.line.next, Next::Window);
  EXPECT_FALSE(none.line.installDir);

  const Outcome dir = read({"--install-dir", "/srv/BRVN2018"});
  EXPECT_EQ(dir.line.next, Next::Window);
  EXPECT_EQ(dir.line.installDir, "/srv/BRVN2018");
  EXPECT_FALSE(dir.line.automatic);

  // The batch options are the batch parser's to read.
  EXPECT_EQ(read({"--batch", "--anything"}).line.next, Next::Batch);

  // The reindex program's automatic mode: a non-empty argument that is no option.
  EXPECT_TRUE(read({"--install-dir", "/d", "auto"}, true).line.automatic);
  // An empty argument does not switch on the automatic mode, even where the program accepts one.
  EXPECT_FALSE(read({""}, true).line.automatic);
}

TEST(ProgramCommandLineTest, WrongCommandLinesAreErrorsWithStatusTwo) {
  // "-x" is refused although an automatic argument is allowed, because the leading dash makes it
  // an option. "--batch" after "--install-dir /d" is refused too, while as the first argument it
  // selects the batch mode.
  struct Case {
    std::vector<std::string> arguments;
    bool automaticArgument;
    // Text the error message must contain, so that the user sees which argument was wrong; it also
    // labels a failing case.
    std::string named;
  } cases[] = {
      {{"--bogus"}, false, "'--bogus'"},
      {{"-x"}, true, "'-x'"},
      {{"auto"}, false, "'auto'"},  // the import program takes no arguments
      {{"--install-dir"}, false, "--install-dir"},
      {{"--install-dir", ""}, false, "--install-dir"},
      {{"--install-dir", "/d", "--batch"}, false, "--batch"},
  };
  for (const Case& c : cases) {
    const Outcome o = read(c.arguments, c.automaticArgument);
    EXPECT_EQ(o.line.next, Next::Exit) << c.named;
    EXPECT_EQ(o.line.exitStatus, kExitWrongCommandLine) << c.named;
    EXPECT_EQ(o.out, "") << c.named;
    // rfind with position 0 can match only at the very start, so this checks the prefix.
    EXPECT_EQ(o.err.rfind("brvprog: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("brvprog --help"), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace shared
