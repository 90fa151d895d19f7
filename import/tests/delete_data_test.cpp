/*
 * Exercises the command that clears the import's data directory, from its question to the move
 * into the trash. A fixture builds a small data tree and a log in a temporary directory, and a
 * scripted dialog service records each message and supplies the answer. Tests call VymazatUdaje
 * with a target (path, log, callback) and a trash function, then compare the return code, the
 * messages in order, the disk and the number of callback calls. A full success removes tree and
 * log and runs the callback once; a refusal or failure leaves the log alone and the callback
 * uncalled.
 */
#include "import/delete_data.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/filelock.h"
#include "platform/tests/temp_dir.h"
#include "platform/trash.h"
#include "platform/tests/support/dialog_testing.h"
#include "platform/ui/dialogs.h"

namespace brvimp {
namespace {

namespace fs = std::filesystem;
using namespace platform::testing::dialog_names;

// Answers the question of the command, and may change the disk while it is open (as another
// program could while the user reads it).
class AnsweringDialogs : public platform::ui::DialogService {
 public:
  MessageAnswer answer = MessageAnswer::Yes;
  // Runs after the question is recorded and before the answer is returned, so a change it makes
  // falls between the command's first look at the directory and the deletion.
  std::function<void()> whileAsked;
  std::vector<Message> messages;

  MessageAnswer show(const Message& message) override {
    messages.push_back(message);
    // Plain notices get Ok and never run whileAsked; only the Yes/No question uses the scripted
    // answer.
    if (message.buttons != MessageButtons::YesNo) return MessageAnswer::Ok;
    if (whileAsked) whileAsked();
    return answer;
  }
};

// One expected message. The default button lets notices be written with two values, while a
// question has to state YesNo.
struct Shown {
  MessageKind kind;
  std::string text;
  MessageButtons buttons = MessageButtons::Ok;
};

class DeleteDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(pathWin_ / "COMMON");
    fs::create_directories(pathWin_ / "12345678" / "ROK-2018");
    // Files are needed here, since a tree of bare directories counts as holding no data and the
    // question would not be asked.
    std::ofstream(pathWin_ / "COMMON" / "bvcom.add") << "common";
    std::ofstream(pathWin_ / "12345678" / "ROK-2018" / "cis_ale.adt") << "table";
    std::ofstream(log_) << "IMPORT ÚDAJOV zo dňa 01.02.2026\r\n";
  }

  DeleteDataTarget target() {
    // The callback only counts its calls, which stands in for emptying the list on screen.
    return {PathWin(), log_, [this] { ++emptied_; }};
  }
  std::string PathWin() const { return pathWin_.string() + "/"; }
  MoveToTrash trash() { return moveToTrashOf(trash_); }

  std::string question() const {
    return "Vymazať aktuálny adresár databáz " + PathWin() +
           " a tým sprístupniť voľbu Import údajov ?\r\rPOZOR ! Vymažú sa údaje !!!";
  }
  void expectMessages(const std::vector<Shown>& expected) const {
    // Stops here on a different count, so the loop can't index past the recorded messages. It
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(dialogs_.messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(dialogs_.messages[i].kind, expected[i].kind) << i;
      EXPECT_EQ(dialogs_.messages[i].text, expected[i].text) << i;
      EXPECT_EQ(dialogs_.messages[i].buttons, expected[i].buttons) << i;
    }
  }

  // Declared first because the paths and the trash below are initialized from it. Members are
  // destroyed in reverse order, so the directory outlives them, and scope_ goes before the
  // dialogs_ it refers to.
  platform::testing::TempDir dir_;
  fs::path pathWin_ = dir_.path() / "DATA" / "BRVN-D10";
  fs::path log_ = dir_.path() / "brvimp10.log";
  // The trash lies inside the temporary directory, so a test run leaves the user's own trash
  // alone.
  platform::Trash trash_{platform::Trash::Settings{dir_.path() / "home" / "Trash", false}};
  AnsweringDialogs dialogs_;
  platform::ui::ScopedDialogService scope_{dialogs_};
  int emptied_ = 0;
};

TEST_F(DeleteDataTest, YesMovesTheTreeToTheTrashDeletesTheLogAndEmptiesTheList) {
  EXPECT_EQ(VymazatUdaje(target(), trash()), kDirDeleted);
  expectMessages({{MessageKind::Warning, question(), MessageButtons::YesNo},
                  {MessageKind::Information,
                   "Vymazanie aktuálneho adresára databáz bolo úspešné !"}});
  EXPECT_FALSE(fs::exists(pathWin_));
  EXPECT_FALSE(fs::exists(log_));
  EXPECT_EQ(emptied_, 1);

  // The tree can be restored, whole, from the trash.
  const auto info = dir_.path() / "home" / "Trash" / "info" / "BRVN-D10.trashinfo";
  const auto entry = platform::Trash::readEntry(info);
  ASSERT_TRUE(entry);
  std::error_code ec;
  ASSERT_TRUE(trash_.restore(*entry, ec)) << ec.message();
  EXPECT_TRUE(fs::exists(pathWin_ / "12345678" / "ROK-2018" / "cis_ale.adt"));
}

TEST_F(DeleteDataTest, WithoutALogTheListKeepsItsLinesAndSuccessIsStillReported) {
  fs::remove(log_);
  EXPECT_EQ(VymazatUdaje(target(), trash()), kDirDeleted);
  EXPECT_FALSE(fs::exists(pathWin_));
  // The callback is tied to the deletion of a log: with no log to delete it isn't called, though
  // the result is still kDirDeleted.
  EXPECT_EQ(emptied_, 0);
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[1].text, "Vymazanie aktuálneho adresára databáz bolo úspešné !");
}

TEST_F(DeleteDataTest, NothingIsAskedOrDeletedWhenTheDirectoryHoldsNoData) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
  };
  const std::vector<Case> cases = {
      {"missing", [](const fs::path& p) { fs::remove_all(p); }},
      {"only empty directories",
       [](const fs::path& p) {
         fs::remove_all(p);
         fs::create_directories(p / "COMMON");
         fs::create_directories(p / "12345678" / "ROK-2018");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so messages of the previous case would otherwise be counted
    // again.
    dialogs_.messages.clear();
    c.prepare(pathWin_);
    EXPECT_EQ(VymazatUdaje(target(), trash()), -1);
    expectMessages({{MessageKind::Information,
                     "Aktuálny adresár databáz " + PathWin() + " je pravdepodobne prázdny !"}});
    EXPECT_TRUE(fs::exists(log_));
    EXPECT_EQ(emptied_, 0);
  }
  // Checks the tree left by the last case: empty directories are not removed either.
  EXPECT_TRUE(fs::exists(pathWin_ / "12345678" / "ROK-2018"));
}

// A creation cut off by a kill leaves a dictionary of no bytes: it refuses the next import, so
// the command must offer to delete it, or nothing could clear the way.
TEST_F(DeleteDataTest, ADictionaryOfNoBytesIsDataToDelete) {
  fs::remove_all(pathWin_);
  fs::create_directories(pathWin_ / "COMMON");
  // Opening and at once closing the stream creates the file with zero bytes.
  std::ofstream(pathWin_ / "COMMON" / "bvcom.add");
  EXPECT_EQ(VymazatUdaje(target(), trash()), kDirDeleted);
  expectMessages({{MessageKind::Warning, question(), MessageButtons::YesNo},
                  {MessageKind::Information,
                   "Vymazanie aktuálneho adresára databáz bolo úspešné !"}});
  EXPECT_FALSE(fs::exists(pathWin_));
}

TEST_F(DeleteDataTest, NoLeavesTheDirectoryTheLogAndTheList) {
  dialogs_.answer = MessageAnswer::No;
  EXPECT_EQ(VymazatUdaje(target(), trash()), -1);
  expectMessages({{MessageKind::Warning, question(), MessageButtons::YesNo}});
  EXPECT_TRUE(fs::exists(pathWin_ / "COMMON" / "bvcom.add"));
  EXPECT_TRUE(fs::exists(log_));
  EXPECT_EQ(emptied_, 0);
}

TEST_F(DeleteDataTest, EachFailureOfTheDeletionHasItsMessageAndKeepsLogAndList) {
  const std::string notDeleted =
      "POZOR ! Nastala chyba pri mazaní aktuálneho adresára databáz ! "
      "Pravdepodobne údaje sú práve načítané !";
  // Lives outside the callback that fills it, so the lock is still held when the deletion runs
  // after the answer.
  std::optional<platform::FileLock> held;
  struct Case {
    const char* name;
    std::function<void()> whileAsked;
    MoveToTrash mover;
    int result;
    std::vector<Shown> after;  // the messages after the question
  };
  // The cases run in order on one tree. The one that renames the directory away must stay last,
  // because the others need the data in place.
  const std::vector<Case> cases = {
      {"a dictionary file is held open",
       [&] {
         std::error_code ec;
         held = platform::FileLock::tryAcquire(pathWin_ / "COMMON" / "bvcom.add",
                                               platform::LockMode::Shared, ec);
         ASSERT_TRUE(held) << ec.message();
       },
       trash(), kDirNotDeleted, {{MessageKind::Error, notDeleted}}},
      {"the trash refuses", nullptr,
       [](const fs::path&, std::error_code& ec) {
         ec = std::make_error_code(std::errc::permission_denied);
         return false;
       },
       kDirNotDeleted, {{MessageKind::Error, notDeleted}}},
      {"the trash raises an error", nullptr,
       [](const fs::path&, std::error_code&) -> bool {
         // The exception's text is expected as a message of its own, ahead of the general one, and
         // must not escape the command.
         throw std::runtime_error("Trash directory cannot be created");
       },
       kDirExternalError,
       {{MessageKind::Error, "Trash directory cannot be created"},
        {MessageKind::Error,
         "POZOR ! Nastala externá chyba pri mazaní aktuálneho adresára databáz !"}}},
      {"the directory vanished while the question was open",
       [&] { fs::rename(pathWin_, dir_.path() / "elsewhere"); }, trash(), kDirMissing,
       {{MessageKind::Error, "POZOR ! Nastala chyba pri mazaní aktuálneho adresára databáz !"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.messages.clear();
    dialogs_.whileAsked = c.whileAsked;
    EXPECT_EQ(VymazatUdaje(target(), c.mover), c.result);
    std::vector<Shown> expected{{MessageKind::Warning, question(), MessageButtons::YesNo}};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    expectMessages(expected);
    EXPECT_TRUE(fs::exists(log_));
    EXPECT_EQ(emptied_, 0);
    // In the vanished case the tree now sits under another name, so only the other failures can be
    // checked for untouched data.
    if (c.result != kDirMissing) {
      EXPECT_TRUE(fs::exists(pathWin_ / "COMMON" / "bvcom.add"));
    }
    // Released before the next case, which expects the same code and message and could otherwise
    // pass because of the lock.
    held.reset();
  }
}

TEST_F(DeleteDataTest, DeleteDirIgnoresATrailingSeparatorAndReportsAMissingDirectory) {
  EXPECT_EQ(fDeleteDir((dir_.path() / "none").string() + "/", trash()), kDirMissing);
  EXPECT_EQ(fDeleteDir("", trash()), kDirMissing);
  // Comes last because it consumes the tree. The path ends in a separator, for which a filesystem
  // path has an empty file name, yet the trash entry must still be called BRVN-D10.
  EXPECT_EQ(fDeleteDir(PathWin(), trash()), kDirDeleted);
  EXPECT_TRUE(
      fs::exists(dir_.path() / "home" / "Trash" / "files" / "BRVN-D10" / "COMMON" / "bvcom.add"));
}

}  // namespace
}  // namespace brvimp
