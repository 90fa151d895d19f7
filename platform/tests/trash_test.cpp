/*
 * Checks moving files and directories to the trash and restoring them, on real files in temporary
 * directories. A trashed item lands under "files", while a ".trashinfo" file under "info" records
 * its original path and deletion date; readEntry() turns that file back into an entry that
 * restore() accepts. TrashTest keeps data and trash in one temporary directory, and
 * OtherFileSystemTrashTest puts the items on a different file system from the home trash.
 */
#include "platform/trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "YYYY-MM-DDThh:mm:ss"
bool looksLikeLocalTimestamp(const std::string& t) {
  // A "d" stands for any digit and other characters for themselves. Only the shape counts:
  // "9999-99-99T99:99:99" would pass.
  const std::string shape = "dddd-dd-ddTdd:dd:dd";
  if (t.size() != shape.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(t[i])) : t[i] != shape[i])
      return false;
  return true;
}

class TrashTest : public ::testing::Test {
 protected:
  // Every call builds a new Trash on the same directory, so a restore relies on the entry and the
  // disk, not on state kept in the object that trashed the item.
  Trash trash() const { return Trash(Trash::Settings{home_, true}); }
  // Members are initialised in the order they are declared, so dir_ must stay above the two paths
  // built from it.
  testing::TempDir dir_;
  // Neither "share" nor "Trash" exists at first, so the first move has to create the whole path.
  fs::path home_ = dir_.path() / "share" / "Trash";
  fs::path data_ = dir_.path() / "DATA";
};

TEST_F(TrashTest, FileGoesToTheTrashWithItsOriginalPathAndComesBack) {
  const fs::path original = data_ / "BRVN-D10" / "k118 čaev.dbf";
  fs::create_directories(original.parent_path());
  std::ofstream(original) << "records";

  std::error_code ec;
  const auto entry = trash().moveToTrash(original, ec);
  ASSERT_TRUE(entry) << ec.message();
  EXPECT_FALSE(fs::exists(original));
  EXPECT_EQ(entry->trashedPath(), home_ / "files" / "k118 čaev.dbf");
  EXPECT_EQ(contentOf(entry->trashedPath()), "records");

  const std::string info = contentOf(home_ / "info" / "k118 čaev.dbf.trashinfo");
  EXPECT_EQ(info, "[Trash Info]\nPath=" + percentEncodePath(original.string()) +
                      "\nDeletionDate=" + entry->deletionDate + "\n");
  EXPECT_TRUE(looksLikeLocalTimestamp(entry->deletionDate)) << entry->deletionDate;
  // The space is written as %20 and the accented letter as its two UTF-8 bytes, C4 and 8D.
  EXPECT_NE(info.find("k118%20%C4%8Daev.dbf"), std::string::npos) << info;

  // The entry is read back from disk and used for the restore, which shows that the info file
  // alone holds enough.
  const auto read = Trash::readEntry(entry->infoPath());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->originalPath, original);
  EXPECT_EQ(read->name, entry->name);
  EXPECT_EQ(read->deletionDate, entry->deletionDate);

  ASSERT_TRUE(trash().restore(*read, ec)) << ec.message();
  EXPECT_EQ(contentOf(original), "records");
  EXPECT_FALSE(fs::exists(entry->infoPath()));
  EXPECT_FALSE(fs::exists(entry->trashedPath()));
}

TEST_F(TrashTest, DirectoryTreeGoesWholeAndComesBackWhole) {
  const fs::path tree = data_ / "BRVN-D10";
  fs::create_directories(tree / "12345678" / "ROK-2018");
  std::ofstream(tree / "12345678" / "ROK-2018" / "bvicorok.add") << "dictionary";
  fs::create_symlink("12345678", tree / "link");

  std::error_code ec;
  const auto entry = trash().moveToTrash(tree, ec);
  ASSERT_TRUE(entry) << ec.message();
  EXPECT_FALSE(fs::exists(tree));
  // is_symlink() does not follow the link, so this passes only if the link itself was kept and not
  // replaced by what it points to.
  EXPECT_TRUE(fs::is_symlink(entry->trashedPath() / "link"));
  fs::remove_all(data_);  // the parent went away meanwhile: restore recreates it
  ASSERT_TRUE(trash().restore(*entry, ec)) << ec.message();
  EXPECT_EQ(contentOf(tree / "12345678" / "ROK-2018" / "bvicorok.add"), "dictionary");
}

TEST_F(TrashTest, SameNamesGetUniqueEntriesEachRestoringToItsOwnPlace) {
  std::vector<TrashEntry> entries;
  for (const char* org : {"11111111", "22222222", "33333333"}) {
    fs::create_directories(data_ / org);
    // Each file holds the name of its own directory, so entries restored to each other's places
    // would show in the contents.
    std::ofstream(data_ / org / "bvico.add") << org;
    std::error_code ec;
    const auto e = trash().moveToTrash(data_ / org / "bvico.add", ec);
    ASSERT_TRUE(e) << ec.message();
    entries.push_back(*e);
  }
  EXPECT_EQ(entries[0].name, "bvico.add");
  // The number goes before the extension and starts at 2, as the first entry keeps the plain name.
  EXPECT_EQ(entries[1].name, "bvico.2.add");
  EXPECT_EQ(entries[2].name, "bvico.3.add");
  for (const auto& e : entries) {
    std::error_code ec;
    ASSERT_TRUE(trash().restore(*Trash::readEntry(e.infoPath()), ec)) << ec.message();
  }
  EXPECT_EQ(contentOf(data_ / "22222222" / "bvico.add"), "22222222");
}

TEST_F(TrashTest, FailuresChangeNothing) {
  std::error_code ec;
  EXPECT_FALSE(trash().moveToTrash(data_ / "missing.dbf", ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  // The info directory may exist by now, but an item that was never moved must leave no entry in
  // it.
  EXPECT_FALSE(fs::exists(home_ / "info") && !fs::is_empty(home_ / "info"));

  // Restoring onto something that came back meanwhile keeps both.
  fs::create_directories(data_);
  std::ofstream(data_ / "a.dbf") << "old";
  const auto entry = trash().moveToTrash(data_ / "a.dbf", ec);
  ASSERT_TRUE(entry);
  std::ofstream(data_ / "a.dbf") << "new";
  EXPECT_FALSE(trash().restore(*entry, ec));
  EXPECT_EQ(ec, std::errc::file_exists);
  EXPECT_EQ(contentOf(data_ / "a.dbf"), "new");
  EXPECT_EQ(contentOf(entry->trashedPath()), "old");
  EXPECT_TRUE(fs::exists(entry->infoPath()));
}

TEST(TrashInfoTest, PercentEncodingRoundTripsAndBadInfoFilesAreRefused) {
  const std::string path = "/mnt/c/TRIVAX/BRVN2018/DATA/Školská jedáleň/100%.dbf";
  // Slashes stay as they are. The percent sign itself is encoded too, or decoding would take it
  // for the start of an escape.
  EXPECT_EQ(percentEncodePath("/a b/č%"), "/a%20b/%C4%8D%25");
  EXPECT_EQ(percentDecode(percentEncodePath(path)), path);
  // What is not a percent sign followed by two hex digits passes unchanged: "zz" is not hex and
  // "%4" is cut short.
  EXPECT_EQ(percentDecode("%zz%4"), "%zz%4");

  testing::TempDir dir;
  fs::create_directories(dir.path() / "info");
  const struct {
    const char* name;
    const char* text;
  } bad[] = {
      {"nohead.trashinfo", "Path=/x\n"},
      {"nopath.trashinfo", "[Trash Info]\nDeletionDate=2020-01-01T00:00:00\n"},
      {"escape.trashinfo", "[Trash Info]\nPath=../../etc/passwd\n"},
      {"wrong.ext", "[Trash Info]\nPath=/x\n"},
  };
  for (const auto& b : bad) {
    std::ofstream(dir.path() / "info" / b.name) << b.text;
    EXPECT_FALSE(Trash::readEntry(dir.path() / "info" / b.name)) << b.name;
  }
}

// Items on another file system than the home trash: /dev/shm is a tmpfs of its own on
// Linux machines; the home trash lies in the temporary directory.
class OtherFileSystemTrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat a {}, b {};
    // Different st_dev values mean different file systems. The parent of home_ is asked because
    // home_ itself does not exist yet.
    if (::stat("/dev/shm", &a) != 0 || ::access("/dev/shm", W_OK) != 0 ||
        ::stat(home_.parent_path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
      GTEST_SKIP() << "no writable second file system at /dev/shm";
    char pattern[] = "/dev/shm/brvtest-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    other_ = pattern;
    // For user id 1000 this is /dev/shm/.Trash-1000.
    topTrash_ = fs::path("/dev/shm") / (".Trash-" + std::to_string(::getuid()));
    topTrashExisted_ = fs::exists(topTrash_);
  }
  void TearDown() override {
    std::error_code ec;
    // TearDown() also runs after a skip, when both paths are still empty. A top trash that was
    // there before the test is left in place.
    if (!other_.empty()) fs::remove_all(other_, ec);
    if (!topTrashExisted_ && !topTrash_.empty()) fs::remove_all(topTrash_, ec);
  }
  testing::TempDir dir_;
  fs::path home_ = dir_.path() / "Trash";
  fs::path other_, topTrash_;
  bool topTrashExisted_ = false;
};

TEST_F(OtherFileSystemTrashTest, GoesToTheTrashAtTheTopOfItsFileSystem) {
  std::ofstream(other_ / "x.dbf") << "x";
  std::error_code ec;
  const auto entry = Trash(Trash::Settings{home_, true}).moveToTrash(other_ / "x.dbf", ec);
  ASSERT_TRUE(entry) << ec.message();
  EXPECT_EQ(entry->trashDirectory, topTrash_);
  const std::string info = contentOf(entry->infoPath());
  // For an item in /dev/shm/brvtest-Ab12Cd the line is "Path=brvtest-Ab12Cd/x.dbf", and
  // readEntry() has to put /dev/shm back in front.
  EXPECT_NE(info.find("\nPath=" + percentEncodePath(other_.filename().string()) + "/x.dbf\n"),
            std::string::npos)
      << "the path is relative to the top directory: " << info;
  const auto read = Trash::readEntry(entry->infoPath());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->originalPath, other_ / "x.dbf");
  ASSERT_TRUE(Trash().restore(*read, ec)) << ec.message();
  EXPECT_EQ(contentOf(other_ / "x.dbf"), "x");
}

TEST_F(OtherFileSystemTrashTest, WithoutTopDirectoryTrashTheItemIsCopiedHome) {
  fs::create_directories(other_ / "dir" / "sub");
  std::ofstream(other_ / "dir" / "sub" / "y.dbf") << "y";
  std::error_code ec;
  // The false setting rules out a trash at the top directory, so the contents must cross to the
  // home trash and the original must then be removed.
  const auto entry = Trash(Trash::Settings{home_, false}).moveToTrash(other_ / "dir", ec);
  ASSERT_TRUE(entry) << ec.message();
  EXPECT_EQ(entry->trashDirectory, home_);
  EXPECT_FALSE(fs::exists(other_ / "dir"));
  EXPECT_EQ(contentOf(home_ / "files" / "dir" / "sub" / "y.dbf"), "y");
  ASSERT_TRUE(Trash().restore(*entry, ec)) << ec.message();
  EXPECT_EQ(contentOf(other_ / "dir" / "sub" / "y.dbf"), "y");
}

}  // namespace
}  // namespace platform
