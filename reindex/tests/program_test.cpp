// Start-up discovery and checks, and the checks before a run, with their messages.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <fstream>
#include <functional>

#include "platform/ini.h"
#include "platform/tests/support/dialog_testing.h"
#include "platform/tests/support/file_lock_holder.h"
#include "reindex/program.h"
#include "reindex/tests/reindex_tree.h"

namespace reindex {
namespace {

namespace fs = std::filesystem;
using namespace platform::testing::dialog_names;
using testing::ReindexTree;

// Ending shared by the messages that stop the start. The expected texts keep the program's own
// "\r" line breaks, because the scripted dialogs are compared with them character by character.
const std::string kCannot = "\r\rReindexácia nemôže byť prevedená !";

std::string versionQuestion(const std::string& main) {
  return "Základná verzia programu Borvana v" + main +
         " sa nezhoduje s aktuálnou verziou Reindexácie v1.0 !\r\rNapriek tomu pokračovať?";
}

// One row of the start-up table. arrange damages a fresh tree before the checks run, and answers
// are queued in the order the questions are expected. messages is a function of the tree, not a
// plain list, because the texts contain paths that are known only once the tree exists.
struct StartupCase {
  const char* name;
  std::function<void(const ReindexTree&)> arrange;
  std::vector<MessageAnswer> answers;
  bool proceeds;
  std::function<std::vector<std::string>(const ReindexTree&)> messages;  // texts, in order
};

TEST(StartupTest, ChecksInOrderWithTheirMessages) {
  const std::vector<StartupCase> cases = {
      {"all in place", [](auto&) {}, {}, true, [](auto&) { return std::vector<std::string>{}; }},
      {"main program missing: nothing to compare, no question",
       [](const ReindexTree& t) { fs::remove(t.installDir() / "brvn.exe"); }, {}, true,
       [](auto&) { return std::vector<std::string>{}; }},
      {"another main version, stop",
       [](const ReindexTree& t) {
         // The tree already holds a brvn.exe of version 1.0, and copy_file would throw on it
         // without overwrite_existing.
         fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "pe" / "brvn-1.1.exe",
                       t.installDir() / "brvn.exe", fs::copy_options::overwrite_existing);
       },
       {MessageAnswer::No}, false,
       [](auto&) { return std::vector<std::string>{versionQuestion("1.1")}; }},
      {"no settings file",
       [](const ReindexTree& t) { fs::remove(t.installDir() / "brvn.ini"); }, {}, false,
       [](auto&) {
         // Without brvn.ini there is no PathDat to read, so this message names no directory,
         // unlike the two cases that follow.
         return std::vector<std::string>{"Adresár hlavnej databázy Borvana nie je známy !" +
                                         kCannot};
       }},
      {"main data directory missing",
       [](const ReindexTree& t) {
         platform::writeIniValue(t.installDir() / "brvn.ini", "OPTIONS", "PathDat",
                                 (t.root() / "NOWHERE").string());
       },
       {}, false,
       [](const ReindexTree& t) {
         // The directory appears exactly as it was written to PathDat, which here has no trailing
         // slash.
         return std::vector<std::string>{"Adresár hlavnej databázy Borvana " +
                                         (t.root() / "NOWHERE").string() + " neexistuje !" +
                                         kCannot};
       }},
      {"versioned data directory missing",
       [](const ReindexTree& t) { fs::rename(t.datVer(), t.dat() / "BRVN-D09"); }, {}, false,
       [](const ReindexTree& t) {
         // The rename leaves DATA itself in place, so the check of the main directory passes and
         // the one for BRVN-D10 is reached. datVer() only composes a path and still gives the old
         // name after the rename.
         return std::vector<std::string>{"Adresár aktuálnej databázy Borvana " +
                                         t.datVer().string() + " neexistuje !" + kCannot};
       }},
      {"version question first, then the data directory",
       [](const ReindexTree& t) {
         // Two faults at once prove the order of the checks. The answer Yes gets past the version
         // question, and the start still ends at the missing settings file.
         fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "pe" / "brvn-1.1.exe",
                       t.installDir() / "brvn.exe", fs::copy_options::overwrite_existing);
         fs::remove(t.installDir() / "brvn.ini");
       },
       {MessageAnswer::Yes}, false,
       [](auto&) {
         return std::vector<std::string>{
             versionQuestion("1.1"), "Adresár hlavnej databázy Borvana nie je známy !" + kCannot};
       }},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tree for every row, since arrange deletes or renames parts of it. Its constructor also
    // moves the process into the tree's work directory, and its destructor moves it back before
    // the next row.
    ReindexTree tree;
    c.arrange(tree);
    platform::testing::ScriptedDialogs dialogs;
    // Queued before formCreateChecks, which asks its questions during the call.
    for (MessageAnswer a : c.answers) dialogs.queueAnswer(a);
    const Startup s = formCreateChecks(startupInputs(testing::testProgramPath(), tree.installDir()));
    EXPECT_EQ(c.proceeds, s.proceed);
    // A start-up message is a warning in every row, and just the version question offers a choice;
    // the others have a plain Ok.
    for (const Message& m : dialogs.messages()) {
      EXPECT_EQ(MessageKind::Warning, m.kind);
      EXPECT_EQ(m.text.find("Napriek tomu") != std::string::npos ? MessageButtons::YesNo
                                                                 : MessageButtons::Ok,
                m.buttons);
    }
    EXPECT_EQ(c.messages(tree), dialogs.texts());
    // The program's own version, status text and caption are expected in the rows that stop as
    // well, so they have to be filled whatever the checks decide.
    EXPECT_EQ("1.0.0.2", s.ownVersion);
    EXPECT_EQ("  Borvana - Reindexácia v1.0.0.2 zo dňa 23.07.2018 ...", s.statusText);
    EXPECT_EQ("Borvana - Reindexácia súborov v1.0", s.caption);
    if (c.proceeds) {
      EXPECT_EQ(tree.datVer().string(), s.datVer);
    }
  }
}

TEST(StartupTest, VersionLabelNamesADifferentMainVersion) {
  ReindexTree tree;
  fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "pe" / "brvn-1.1.exe", tree.installDir() / "brvn.exe",
                fs::copy_options::overwrite_existing);
  platform::testing::ScriptedDialogs dialogs;
  dialogs.queueAnswer(MessageAnswer::Yes);
  const Startup s = formCreateChecks(startupInputs(testing::testProgramPath(), tree.installDir()));
  EXPECT_TRUE(s.proceed);
  EXPECT_EQ("v1.0 (aktuálna verzia v1.1)", s.labVer);
  EXPECT_EQ("1.1.0.5", s.mainVersion);
  EXPECT_EQ("", s.mainProgramNote);
}

// No answer is queued here, because a missing brvn.exe leaves no version to compare and so raises
// no question. The start goes on, and the label and the note tell the user about it instead.
TEST(StartupTest, AMissingMainProgramIsSaidNotTakenForAnotherVersion) {
  ReindexTree tree;
  fs::remove(tree.installDir() / "brvn.exe");
  platform::testing::ScriptedDialogs dialogs;
  const Startup s = formCreateChecks(startupInputs(testing::testProgramPath(), tree.installDir()));
  EXPECT_TRUE(s.proceed);
  EXPECT_EQ("v1.0 (hlavný program nenájdený)", s.labVer);
  EXPECT_NE(std::string::npos, s.mainProgramNote.find(tree.installDir().string()))
      << s.mainProgramNote;
}

TEST(StartupTest, NoInstallationDirectoryStopsWithTheReason) {
  ReindexTree tree;
  platform::testing::ScriptedDialogs dialogs;
  const Startup s =
      formCreateChecks(startupInputs(testing::testProgramPath(), tree.root() / "NOWHERE"));
  EXPECT_FALSE(s.proceed);
  // An ASSERT, since the next lines read the first text. One message has to carry both the
  // directory and the closing sentence.
  ASSERT_EQ(1u, dialogs.texts().size());
  EXPECT_NE(std::string::npos, dialogs.texts()[0].find((tree.root() / "NOWHERE").string()));
  EXPECT_NE(std::string::npos, dialogs.texts()[0].find(kCannot)) << dialogs.texts()[0];
}

TEST(StartupTest, PreviousProtocolIsLoaded) {
  ReindexTree tree;
  // Written to the tree's work directory, which is the current directory at this point;
  // startupInputs is given no path to it. Binary mode keeps the "\r\n" ends as they stand, and the
  // loaded lines must come back without them.
  std::ofstream(tree.work() / "brvidx10.log", std::ios::binary) << "first\r\nDatabáza x\r\n";
  platform::testing::ScriptedDialogs dialogs;
  const Startup s = formCreateChecks(startupInputs(testing::testProgramPath(), tree.installDir()));
  EXPECT_EQ((std::vector<std::string>{"first", "Databáza x"}), s.previousProtocol);
}

// Fixture for the checks made before a run. ico and rok receive the organizations and years that
// startChecks lists, and waits collects the pauses it asks for, so that the tests do not really
// sleep.
class StartChecksTest : public ::testing::Test {
 protected:
  ReindexTree tree;
  platform::testing::ScriptedDialogs dialogs;
  std::vector<std::string> ico, rok;
  std::vector<int> waits;

  // onWait runs inside the pause between two tries, which lets a test change the state of the
  // files just before the next try.
  StartCheck check(const std::function<void()>& onWait = {}) {
    return startChecks(tree.datVer().string(), ico, rok, [&](int ms) {
      waits.push_back(ms);
      if (onWait) onWait();
    });
  }
};

// Neither nested directories nor a file without content count as data, so a tree made of just
// these is reported as empty.
TEST_F(StartChecksTest, EmptyDirectoryHasNothingToReindex) {
  fs::remove_all(tree.datVer());
  fs::create_directories(tree.datVer() / "12345678" / "ROK-2018");
  std::ofstream(tree.datVer() / "12345678" / "empty.txt");  // 0 bytes count as empty
  EXPECT_EQ(StartCheck::Empty, check());
  ASSERT_EQ(1u, dialogs.messages().size());
  EXPECT_EQ(MessageKind::Information, dialogs.messages()[0].kind);
  EXPECT_EQ("Aktuálny adresár databázy Borvana " + tree.datVer().string() +
                " je prázdny !\r\rNie je čo reindexovať !",
            dialogs.messages()[0].text);
}

TEST_F(StartChecksTest, BusyCommonDictionaryAsksUntilAbort) {
  // The lock has to belong to another process to stand for a second user. A shared lock is already
  // enough to make the dictionary count as in use.
  platform::testing::ForkedHolder holder =
      platform::testing::holdFileLock(tree.datVer() / "COMMON" / "bvcom.add", LOCK_SH | LOCK_NB);
  ASSERT_TRUE(holder.holding());
  dialogs.queueAnswer(MessageAnswer::Retry);
  dialogs.queueAnswer(MessageAnswer::Retry);
  dialogs.queueAnswer(MessageAnswer::Abort);
  EXPECT_EQ(StartCheck::CommonInUse, check());
  ASSERT_EQ(3u, dialogs.messages().size());
  for (const Message& m : dialogs.messages()) {
    EXPECT_EQ("Databázu Borvana práve niekto používa!\r\rUkončite prácu v module BORVANA a "
              "skúste znova ...",
              m.text);
    EXPECT_EQ(MessageButtons::AbortRetry, m.buttons);
    EXPECT_EQ(MessageKind::Warning, m.kind);
  }
  // Three messages but two pauses: each Retry is followed by 500 ms, while Abort returns at once.
  // The lists stay unfilled.
  EXPECT_EQ((std::vector<int>{500, 500}), waits);
  EXPECT_TRUE(ico.empty());
}

TEST_F(StartChecksTest, BusyCommonDictionaryRetriedAfterItWasClosed) {
  platform::testing::ForkedHolder holder =
      platform::testing::holdFileLock(tree.datVer() / "COMMON" / "bvcom.add", LOCK_SH | LOCK_NB);
  ASSERT_TRUE(holder.holding());
  dialogs.queueAnswer(MessageAnswer::Retry);
  // The first try meets the lock, the lock is released during the pause, and the second try
  // succeeds. Hence one message, then two organizations and three years (2018 and 2019 of the
  // first, 2018 of the second).
  EXPECT_EQ(StartCheck::Go, check([&] { holder.release(); }));
  EXPECT_EQ(1u, dialogs.messages().size());
  EXPECT_EQ(2u, ico.size());
  EXPECT_EQ(3u, rok.size());
}

TEST_F(StartChecksTest, NoYearDirectoryEndsSilently) {
  // Removing just the subdirectories keeps the organizations' own files, so the data directory is
  // not empty and the result is NothingListed without a message, not Empty with one.
  for (const char* ico1 : {testing::kIco1, testing::kIco2})
    for (const auto& e : fs::directory_iterator(tree.organization(ico1)))
      if (e.is_directory()) fs::remove_all(e.path());
  EXPECT_EQ(StartCheck::NothingListed, check());
  EXPECT_TRUE(dialogs.messages().empty());
}

}  // namespace
}  // namespace reindex
