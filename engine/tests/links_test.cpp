// Links between the dictionaries of one data directory, as the organization and year scripts
// declare them: relative paths with ".." and "...", alias.table in any statement, writes
// through a link inside the year's creating transaction, and a login that keeps no password.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "engine/base/error.h"
#include "engine/links/link_path.h"
#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;
using testing::query;
using testing::run;
using testing::TextRows;

TEST(LinkPathTest, DotsClimbAndBothSeparatorsWork) {
  std::filesystem::path year = "/data/BRVN-D10/12345678/ROK-2018";
  struct Case {
    const char* written;
    const char* target;
  } cases[] = {
      {"..\\bvico.add", "/data/BRVN-D10/12345678/bvico.add"},
      {"...\\COMMON\\bvcom.add", "/data/BRVN-D10/COMMON/bvcom.add"},
      {".../COMMON/bvcom.add", "/data/BRVN-D10/COMMON/bvcom.add"},
      {"..\\..\\COMMON\\bvcom.add", "/data/BRVN-D10/COMMON/bvcom.add"},
      {".\\other.add", "/data/BRVN-D10/12345678/ROK-2018/other.add"},
      {"sub\\x.add", "/data/BRVN-D10/12345678/ROK-2018/sub/x.add"},
      {"/srv/x.add", "/srv/x.add"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::path(c.target), links::resolveLinkPath(year, c.written)) << c.written;
  for (const char* bad : {"", "  ", "C:\\BRVN\\bvico.add", "....\\bvico.add"})
    EXPECT_EQ(code::LinkUnusable, errorCode([&] { links::resolveLinkPath(year, bad); }))
        << bad;
}

std::string createLink(const std::string& alias, const std::string& path,
                       const std::string& password, const char* activeUser = "FALSE") {
  return "EXECUTE PROCEDURE sp_CreateLink( '" + alias + "', '" + path + "', TRUE, " + activeUser +
         ", FALSE, 'AdsSys', '" + password + "' );";
}

// The data directory of one organization and year: common, organization and year dictionary.
class LinksTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = dir.path() / "BRVN-D10";
    run(*testing::createDictionary(root / "COMMON" / "bvcom.add", "com-heslo"),
        "CREATE TABLE bvcom_rec ( rCis Char(15), rNaz Char(30) ) IN DATABASE;"
        "INSERT INTO bvcom_rec VALUES ('01.001', 'Chlieb');");
    run(*testing::createDictionary(root / "12345678" / "bvico.add", "ico-heslo"),
        "CREATE TABLE cis_obd ( Obd Char(6) ) IN DATABASE;"
        "INSERT INTO cis_obd VALUES ('201809');"
        "EXECUTE PROCEDURE sp_CreateUser( 'public', 'tamrok', '' );"
        "GRANT SELECT ON cis_obd TO [PUBLIC];");
    year = testing::createDictionary(yearFile(), "rok-heslo");
  }
  std::filesystem::path yearFile() const { return root / "12345678" / "ROK-2018" / "bvicorok.add"; }
  TextRows periods() {
    auto ico = Connection::toDictionary(root / "12345678" / "bvico.add", "AdsSys", "ico-heslo");
    return query(*ico, "SELECT Obd FROM cis_obd ORDER BY Obd");
  }
  void createBothLinks() {
    run(*year, createLink("LinkIco", "..\\bvico.add", "ico-heslo") +
                   createLink("LinkCom", "...\\COMMON\\bvcom.add", "com-heslo"));
  }
  std::filesystem::path root;
  std::unique_ptr<Connection> year;
};

TEST_F(LinksTest, YearReadsAndWritesItsNeighboursInsideItsCreatingTransaction) {
  // As the year's creation runs: links made and used in one transaction. What is written
  // through a link is stored as the linked field keeps it (without the trailing blanks).
  run(*year, "BEGIN TRANSACTION; TRY " + createLink("LinkIco", "..\\bvico.add", "ico-heslo") +
                 createLink("LinkCom", "...\\COMMON\\bvcom.add", "com-heslo") +
                 "  IF ( SELECT COUNT(*) FROM LinkIco.cis_obd WHERE Obd = '201909' ) <= 0 THEN "
                 "    INSERT INTO LinkIco.cis_obd ( Obd ) VALUES ( '201909  ' ); "
                 "  END IF;"
                 "  COMMIT WORK; "
                 "CATCH ALL ROLLBACK WORK; RAISE; END;");
  EXPECT_EQ((TextRows{{"201809"}, {"201909"}}), periods());
  EXPECT_EQ((TextRows{{"Chlieb", "201809"}}),
            query(*year, "SELECT c.rNaz, MIN(o.Obd) FROM LinkCom.bvcom_rec c, LinkIco.cis_obd o"));

  // A failing transaction takes back what it wrote through the link.
  EXPECT_NE(0, errorCode([&] {
              run(*year, "BEGIN TRANSACTION; TRY "
                         "  INSERT INTO LinkIco.cis_obd VALUES ('202009'); "
                         "  RAISE chyba(1, 'stop'); "
                         "  COMMIT WORK; "
                         "CATCH ALL ROLLBACK WORK; RAISE; END;");
            }));
  EXPECT_EQ((TextRows{{"201809"}, {"201909"}}), periods());

  // A new connection finds the links in its dictionary.
  year.reset();
  auto again = Connection::toDictionary(yearFile(), "AdsSys", "rok-heslo");
  EXPECT_EQ((TextRows{{"01.001"}}), query(*again, "SELECT rCis FROM LinkCom.bvcom_rec"));
}

TEST_F(LinksTest, UnusableLinksAreRefusedAndNotStored) {
  createBothLinks();
  std::filesystem::create_directories(root / "plain");
  std::ofstream(root / "plain" / "text.add") << "not a dictionary";
  auto pub = [&] {
    run(*year, "EXECUTE PROCEDURE sp_CreateUser( 'public', 'tamrok', '' );");
  };
  pub();
  struct Case {
    std::string script;
    int code;
    bool asPublic = false;
  } cases[] = {
      {createLink("LinkX", "..\\bvico.add", "zle-heslo"), code::LinkLoginFailed},
      {createLink("LinkX", "..\\chyba.add", "ico-heslo"), code::LinkUnusable},
      {createLink("LinkX", "...\\plain\\text.add", "ico-heslo"), code::LinkUnusable},
      {createLink("LinkX", "bvicorok.add", "rok-heslo"), code::LinkUnusable},
      {createLink("LinkIco", "..\\bvico.add", "ico-heslo"), code::ObjectExists},
      {createLink("Link X", "..\\bvico.add", "ico-heslo"), code::UnusableArgument},
      {createLink("LinkX", "..\\bvico.add", "ico-heslo", "TRUE"), code::Unsupported},
      {"EXECUTE PROCEDURE sp_CreateLink( 'LinkX', '..\\bvico.add', TRUE );", code::UnusableArgument},
      {createLink("LinkX", "..\\bvico.add", "ico-heslo"), code::AccessDenied, true},
  };
  auto asPublic = Connection::toDictionary(yearFile(), "public", "tamrok");
  for (const Case& c : cases)
    EXPECT_EQ(c.code, errorCode([&] { run(c.asPublic ? *asPublic : *year, c.script); }))
        << c.script;
  EXPECT_EQ((TextRows{{"LinkCom"}, {"LinkIco"}}),
            query(*year, "SELECT alias FROM _dd_links ORDER BY alias"));
  // A file that is no database is not a dictionary; a damaged dictionary is said to be
  // unreadable, with SQLite's reason, not taken for some other file.
  {
    std::string header = testing::readFile(root / "12345678" / "bvico.add").substr(0, 100);
    std::ofstream(root / "plain" / "damaged.add", std::ios::binary)
        << header << std::string(8192, '\xFF');
  }
  for (auto [file, said] : {std::pair{"text.add", "is not a dictionary"},
                            std::pair{"damaged.add", "cannot be read: "}}) {
    std::string message;
    EXPECT_EQ(code::LinkUnusable,
              errorCode([&] {
                run(*year, createLink("LinkX", std::string("...\\plain\\") + file, "ico-heslo"));
              }, &message));
    EXPECT_NE(std::string::npos, message.find(said)) << message;
  }
  // Only links reach other files: a plain ATTACH is refused, the administrator's too.
  EXPECT_EQ(code::RightMissing, errorCode([&] {
              run(*year, "ATTACH '" + (root / "COMMON" / "bvcom.add").string() + "' AS x");
            }));
}

TEST_F(LinksTest, LinkKeepsNoPasswordAndStopsWhenTheTargetsPasswordChanges) {
  createBothLinks();
  year.reset();
  std::string bytes = testing::readFile(yearFile());
  EXPECT_EQ(std::string::npos, bytes.find("ico-heslo"));
  EXPECT_EQ(std::string::npos, bytes.find("com-heslo"));

  run(*Connection::toDictionary(root / "12345678" / "bvico.add", "AdsSys", "ico-heslo"),
      "EXECUTE PROCEDURE sp_ModifyDatabase( 'ADMIN_PASSWORD', 'nove-heslo' );");
  auto again = Connection::toDictionary(yearFile(), "AdsSys", "rok-heslo");
  std::string message;
  EXPECT_EQ(code::LinkLoginFailed,
            errorCode([&] { query(*again, "SELECT Obd FROM LinkIco.cis_obd"); }, &message));
  EXPECT_NE(std::string::npos, message.find("LinkIco")) << message;
  // The other link still works.
  EXPECT_EQ((TextRows{{"01.001"}}), query(*again, "SELECT rCis FROM LinkCom.bvcom_rec"));
}

TEST_F(LinksTest, UserReachesThroughALinkWhatTheTargetGrantsAndRoutinesReachTheRest) {
  createBothLinks();
  run(*year, "EXECUTE PROCEDURE sp_CreateUser( 'public', 'tamrok', '' );"
             "CREATE FUNCTION fRecept() RETURNS Char(30) BEGIN "
             "  RETURN (SELECT rNaz FROM LinkCom.bvcom_rec); END;"
             "GRANT EXECUTE ON fRecept TO [PUBLIC];");
  auto pub = Connection::toDictionary(yearFile(), "public", "tamrok");
  EXPECT_EQ((TextRows{{"201809"}}), query(*pub, "SELECT Obd FROM LinkIco.cis_obd"));
  EXPECT_EQ((TextRows{{"Chlieb"}}), query(*pub, "SELECT RTRIM(fRecept()) FROM LinkIco.cis_obd"));
  for (const char* sql : {"SELECT rNaz FROM LinkCom.bvcom_rec",
                          "SELECT name FROM LinkIco._dd_users",
                          "INSERT INTO LinkIco.cis_obd VALUES ('209901')",
                          "DELETE FROM LinkIco.cis_obd"})
    EXPECT_EQ(code::RightMissing, errorCode([&] { run(*pub, sql); })) << sql;
  EXPECT_EQ((TextRows{{"201809"}}), periods());
}

TEST_F(LinksTest, AtMostTenLinkedDictionariesAreAttachedAtOnce) {
  std::string links, select = "SELECT 1";
  for (int i = 0; i <= 10; ++i) {
    std::string n = std::to_string(i);
    run(*testing::createDictionary(root / "many" / ("d" + n + ".add"), "heslo"),
        "CREATE TABLE t ( a Char(1) ) IN DATABASE;");
    links += createLink("L" + n, "...\\many\\d" + n + ".add", "heslo");
    if (i < 10) select += " + (SELECT count(*) FROM L" + n + ".t)";
  }
  run(*year, links);
  EXPECT_EQ((TextRows{{"1"}}), query(*year, select));
  std::string message;
  EXPECT_EQ(code::TooManyLinks,
            errorCode([&] { query(*year, "SELECT count(*) FROM L10.t"); }, &message));
  EXPECT_NE(std::string::npos, message.find("L10")) << message;
  // The ten stay usable.
  EXPECT_EQ((TextRows{{"0"}}), query(*year, "SELECT count(*) FROM L9.t"));
}

// A write transaction of the year takes the write lock of the year's dictionary alone: the
// organization's own writers go on beside it, until the year writes through the link too.
// Both the year's row and the one written through the link arrive with its commit.
TEST_F(LinksTest, AYearWriteLeavesTheLinkedDictionaryToItsWriters) {
  createBothLinks();
  run(*year, "CREATE TABLE t ( a Char(6) ) IN DATABASE;");
  EXPECT_EQ((TextRows{{"201809"}}), query(*year, "SELECT Obd FROM LinkIco.cis_obd"));

  run(*year, "BEGIN TRANSACTION; INSERT INTO t VALUES ('rok');");
  auto ico = Connection::toDictionary(root / "12345678" / "bvico.add", "AdsSys", "ico-heslo");
  const auto started = std::chrono::steady_clock::now();
  run(*ico, "INSERT INTO cis_obd VALUES ('201909');");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
      << "the organization's write waited for the year's transaction";
  ico.reset();
  run(*year, "INSERT INTO LinkIco.cis_obd VALUES ('202009'); COMMIT WORK;");
  EXPECT_EQ((TextRows{{"201809"}, {"201909"}, {"202009"}}), periods());
  EXPECT_EQ((TextRows{{"rok"}}), query(*year, "SELECT a FROM t"));
}

// Proving the link's user on the target is a login there: a wrong password counts toward the
// user's lockout, and a locked user cannot be linked to, even with the right password.
TEST_F(LinksTest, LinkCreationCountsTowardTheTargetUsersLockout) {
  const auto ico = root / "12345678" / "bvico.add";
  run(*Connection::toDictionary(ico, "AdsSys", "ico-heslo"),
      "EXECUTE PROCEDURE sp_ModifyDatabase( 'Max_Failed_Attempts', '2' );");
  for (const char* alias : {"L1", "L2"})
    EXPECT_EQ(code::LinkLoginFailed,
              errorCode([&] { run(*year, createLink(alias, "..\\bvico.add", "zle")); }));
  EXPECT_EQ(code::UserLocked,
            errorCode([&] { run(*year, createLink("L3", "..\\bvico.add", "ico-heslo")); }));
  EXPECT_EQ(code::UserLocked,
            errorCode([&] { Connection::toDictionary(ico, "AdsSys", "ico-heslo"); }));
  // An unknown name is refused as a wrong password is, and locks nobody.
  EXPECT_EQ(code::LoginFailed, errorCode([&] { Connection::toDictionary(ico, "nikto", "x"); }));
  EXPECT_EQ((TextRows{{"0"}}), query(*year, "SELECT count(*) FROM _dd_links"));
}

}  // namespace
}  // namespace engine
