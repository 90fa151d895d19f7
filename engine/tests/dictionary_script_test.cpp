// The common dictionary's creating script, as the import carries it, run on the engine: the
// properties, the tables with their files, the stamp row and the user "public".
#include <gtest/gtest.h>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"
#include "engine/connection/session.h"
#include "engine/store/dictionary.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;

class DictionaryScriptTest : public testing::EngineTest {};

TEST_F(DictionaryScriptTest, CommonDictionaryScriptBuildsTheDictionary) {
  std::string file = (dir.path() / "COMMON" / "bvcom.add").string();
  TAdsQuery create;
  create.DatabaseName = dir.path().string();
  create.SQL.SetText("CREATE DATABASE \"" + file + "\" PASSWORD '9062' ENCRYPT False;");
  create.ExecSQL();

  TAdsConnection c;
  c.ConnectPath = file;
  c.Password = "9062";
  c.Connect();
  TAdsQuery script(&c);
  script.SQL.SetText(testing::readFile(std::string(BRV_SOURCE_DIR) + "/scripts/qComCreate.sql"));
  script.ParamByName("AdminPassword").SetAsString("admin-heslo");
  script.ParamByName("PublicPassword").SetAsString("public-heslo");
  script.Prepare();
  script.ExecSQL();

  store::Dictionary& d = *engine::connection::sessionOf(*c.Handle()).dictionary();
  EXPECT_EQ("True", d.property("Log_In_Required"));
  EXPECT_EQ("5", d.property("Max_Failed_Attempts"));
  std::vector<std::string> expected = {"bvcom_sor", "bvcom_rec", "bvcom_ree", "bvcom_ret",
                                       "bvcom_upd"};
  EXPECT_EQ(expected, d.tableNames());
  for (const std::string& t : expected) {
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "COMMON" / (t + ".adt"))) << t;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "COMMON" / (t + ".adi"))) << t;
  }
  TAdsTable upd(&c);
  upd.TableName = "bvcom_upd";
  upd.Open();
  ASSERT_EQ(1, upd.RecordCount());
  EXPECT_EQ("", upd.FieldByName("UpdateSor").AsString());
  upd.Close();
  c.Disconnect();

  // The new administrator password is the one the script set; "public" can log in.
  c.Password = "9062";
  EXPECT_EQ(code::LoginFailed, errorCode([&] { c.Connect(); }));
  c.Password = "admin-heslo";
  EXPECT_NO_THROW(c.Connect());
  TAdsConnection pub;
  pub.ConnectPath = file;
  pub.Username = "public";
  pub.Password = "public-heslo";
  EXPECT_NO_THROW(pub.Connect());
  EXPECT_FALSE(engine::connection::sessionOf(*pub.Handle()).dictionary()->isAdministrator());
}

}  // namespace
}  // namespace engine
