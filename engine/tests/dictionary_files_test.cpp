// Where a dictionary's files go: only the administrator creates dictionaries from a
// connection, and a table name from an edited catalog never leads a table's files out of the
// dictionary's directory.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <filesystem>

#include "engine/base/error.h"
#include "engine/connection/session.h"
#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;
using testing::run;

class DictionaryFilesTest : public testing::DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    makeDictionary("CREATE TABLE t ( a Char(5) ) IN DATABASE;"
                   "CREATE TABLE u ( a Char(5) ) IN DATABASE;"
                   "EXECUTE PROCEDURE sp_CreateUser( 'public', 'tamrok', '' );",
                   "ORG/bvico.add");
  }
};

TEST_F(DictionaryFilesTest, OnlyTheAdministratorCreatesDictionaries) {
  auto pub = login("public", "tamrok");
  const auto elsewhere = dir.path() / "new" / "deeper" / "bvico.add";
  std::string message;
  EXPECT_EQ(code::AccessDenied,
            errorCode([&] {
              run(*pub, "CREATE DATABASE '" + elsewhere.string() + "' PASSWORD 'x' ENCRYPT False;");
            }, &message));
  EXPECT_NE(std::string::npos, message.find("administrator")) << message;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "new"));
  run(*admin(), "CREATE DATABASE '" + elsewhere.string() + "' PASSWORD 'x' ENCRYPT False;");
  EXPECT_TRUE(std::filesystem::exists(elsewhere));
}

// A catalog edited with another SQLite program: the stored name of table u leads out of the
// dictionary's directory. Opening, reindexing and listing the tables are refused as damage
// naming the dictionary, and nothing is written outside.
TEST_F(DictionaryFilesTest, TableNamesThatLeadOutOfTheDirectoryAreDamage) {
  for (const std::string bad : {"../evil", "/tmp/brv-evil", "sub/evil", "..", "a\\..\\b"}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "UPDATE _dd_tables SET name = ?1 WHERE name <> 't'", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, bad.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(SQLITE_DONE, sqlite3_step(s));
    sqlite3_finalize(s);
    sqlite3_close(db);

    auto adsSys = admin();
    store::Dictionary& d = *connection::sessionOf(*adsSys).dictionary();
    std::string message;
    EXPECT_EQ(code::CatalogDamaged,
              errorCode([&] { adsSys->openTable(bad, OpenMode::Exclusive,
                                               CollationMismatch::Reindex); }, &message))
        << bad;
    EXPECT_NE(std::string::npos, message.find(file.string())) << message;
    EXPECT_EQ(code::CatalogDamaged, errorCode([&] { d.reindexTable(bad); })) << bad;
    EXPECT_EQ(code::CatalogDamaged, errorCode([&] { d.reindexAll(); })) << bad;
    EXPECT_EQ(code::CatalogDamaged, errorCode([&] { d.tableNames(); })) << bad;
    // The sound table still opens.
    EXPECT_EQ(0, errorCode([&] { adsSys->openTable("t", OpenMode::Shared, CollationMismatch::Error); }));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "evil.adt"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "evil.adi"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/brv-evil.adt"));
}

mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(0, ::stat(p.c_str(), &st)) << p;
  return st.st_mode & 07777;
}

// The dictionary file holds the password hashes: it and its tables' files are the owner's
// alone whatever the umask, or the owner's group's too in a directory marked set-group-ID;
// so are a table's files put back when its deletion is rolled back.
TEST_F(DictionaryFilesTest, FilesAreTheOwnersAloneOrTheGroupsWhereTheDirectoryAsks) {
  const mode_t old = ::umask(022);
  const auto shared = dir.path() / "SHARED";
  std::filesystem::create_directories(shared);
  ASSERT_EQ(0, ::chmod(shared.c_str(), 02770));
  auto inShared = testing::createDictionary(shared / "bvico.add", "9062");
  run(*inShared, "CREATE TABLE s ( a Char(5) ) IN DATABASE;");
  auto adsSys = admin();
  const auto deleteRolledBack = [](Connection& c, const std::string& table) {
    store::Dictionary& d = *connection::sessionOf(c).dictionary();
    d.beginTransaction();
    d.deleteTable(table);
    d.rollback();
  };
  deleteRolledBack(*inShared, "s");
  deleteRolledBack(*adsSys, "t");
  ::umask(old);
  EXPECT_EQ(0600u, modeOf(file));
  EXPECT_EQ(0600u, modeOf(dir.path() / "ORG" / "t.adt"));
  EXPECT_EQ(0600u, modeOf(dir.path() / "ORG" / "t.adi"));
  EXPECT_EQ(0660u, modeOf(shared / "bvico.add"));
  EXPECT_EQ(0660u, modeOf(shared / "s.adt"));
}

// A connection to a directory reads DOS tables: it attaches no dictionary (whose catalog
// holds the password hashes), as a dictionary connection attaches only its links.
TEST_F(DictionaryFilesTest, DirectoryConnectionsAttachNothing) {
  auto directory = Connection::toDirectory(dir.path());
  for (const std::string& sql : {"ATTACH '" + file.string() + "' AS d",
                                std::string("ATTACH ':memory:' AS m")}) {
    std::string message;
    EXPECT_EQ(code::RightMissing, errorCode([&] { run(*directory, sql); }, &message))
        << sql << ": " << message;
  }
}

// Blobs are held to the bound of texts, with the same error, before their memory is taken.
// A transaction's table files reach the disk at its commit, once each however often it
// rewrote them. A file that cannot be flushed then (here one whose flush the device refuses)
// refuses the commit: the error names the file, and nothing of the transaction stays, files
// included. The same changes commit when the files can be flushed.
TEST_F(DictionaryFilesTest, ATableFileThatCannotReachTheDiskRefusesTheCommit) {
  auto adsSys = admin();
  const std::string changes =
      "BEGIN TRANSACTION;"
      "CREATE TABLE v ( a Char(5), b Char(5) ) IN DATABASE;"
      "EXECUTE PROCEDURE sp_ModifyFieldProperty( 'v', 'a', 'Field_Can_Be_Null', 'False', "
      "'APPEND_FAIL', 'vfail' );"
      "EXECUTE PROCEDURE sp_ModifyFieldProperty( 'v', 'b', 'Field_Can_Be_Null', 'False', "
      "'APPEND_FAIL', 'vfail' );";
  run(*adsSys, changes);
  const auto adt = file.parent_path() / "v.adt";
  ASSERT_TRUE(std::filesystem::exists(adt));
  std::filesystem::remove(adt);
  std::filesystem::create_symlink("/dev/full", adt);
  std::string message;
  EXPECT_EQ(code::FileCannotBeOpened, errorCode([&] { run(*adsSys, "COMMIT WORK;"); }, &message));
  EXPECT_NE(std::string::npos, message.find(adt.string())) << message;
  EXPECT_FALSE(std::filesystem::exists(adt) || std::filesystem::is_symlink(adt));
  EXPECT_FALSE(std::filesystem::exists(file.parent_path() / "v.adi"));
  EXPECT_NE(0, errorCode([&] { testing::query(*adsSys, "SELECT count(*) FROM v"); }));

  run(*adsSys, changes + "COMMIT WORK;");
  EXPECT_EQ((testing::TextRows{{"0"}}), testing::query(*adsSys, "SELECT count(*) FROM v"));
}

TEST_F(DictionaryFilesTest, BlobsAreBoundedAsTextsAre) {
  auto adsSys = admin();
  for (const char* sql : {"SELECT length(zeroblob(1e9))", "SELECT zeroblob(100000001)",
                          "SELECT length(randomblob(200000000))",
                          "SELECT length(CAST(zeroblob(60000000) AS TEXT) || "
                          "CAST(zeroblob(60000000) AS TEXT))"}) {
    std::string message;
    EXPECT_EQ(code::FunctionArgumentInvalid, errorCode([&] { run(*adsSys, sql); }, &message))
        << sql << ": " << message;
  }
  EXPECT_EQ((testing::TextRows{{"1000", "32"}}),
            testing::query(*adsSys, "SELECT length(hex(zeroblob(500))), length(hex(randomblob(16)))"));
}

}  // namespace
}  // namespace engine
