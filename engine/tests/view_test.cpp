// Views of a dictionary: unions that keep duplicates, a column list that renames the query's
// columns, and a column list that does not fit the query.
#include <gtest/gtest.h>

#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;
using testing::query;
using testing::run;
using testing::TextRows;

class ViewTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    c = testing::createDictionary(dir.path() / "bvicorok.add", "9062");
    run(*c, R"(
CREATE TABLE kar_poh ( kCis Char(5), Poc Numeric(10,3) ) IN DATABASE;
CREATE TABLE pri_poh ( kCis Char(5), Poc Numeric(10,3) ) IN DATABASE;
INSERT INTO kar_poh VALUES ('00001', 2);
INSERT INTO pri_poh VALUES ('00001', 2);
INSERT INTO pri_poh VALUES ('00002', 1.5);
)");
  }
  std::unique_ptr<Connection> c;
};

TEST_F(ViewTest, UnionKeepsDuplicatesAndTheColumnListRenamesInOrder) {
  run(*c, "CREATE VIEW wPoh (Druh, Karta, Mnozstvo) AS "
          "SELECT 'K', kCis, Poc FROM kar_poh UNION ALL SELECT 'K', kCis, Poc FROM pri_poh;");
  EXPECT_EQ((TextRows{{"K", "00001", "2.0"}, {"K", "00001", "2.0"}, {"K", "00002", "1.5"}}),
            query(*c, "SELECT Druh, Karta, CAST(Mnozstvo AS TEXT) FROM wPoh "
                      "ORDER BY Karta, Mnozstvo;"));
  // The query's own names are gone: the view has only the listed ones.
  EXPECT_NE(0, errorCode([&] { query(*c, "SELECT kCis FROM wPoh;"); }));
}

TEST_F(ViewTest, ColumnListThatDoesNotFitTheQueryIsRefusedAndNothingIsCreated) {
  for (const char* list : {"(Karta)", "(Karta, Mnozstvo, Navyse)"}) {
    std::string message;
    EXPECT_EQ(code::UnusableArgument,
              errorCode([&] {
                run(*c, std::string("CREATE VIEW wZle ") + list + " AS SELECT kCis, Poc FROM kar_poh;");
              }, &message))
        << list;
    EXPECT_NE(std::string::npos, message.find("wZle")) << message;
    EXPECT_NE(std::string::npos, message.find("returns 2")) << message;
  }
  EXPECT_EQ((TextRows{{"0", "0"}}),
            query(*c, "SELECT (SELECT count(*) FROM _dd_views), "
                      "(SELECT count(*) FROM sqlite_schema WHERE type = 'view');"));
}

}  // namespace
}  // namespace engine
