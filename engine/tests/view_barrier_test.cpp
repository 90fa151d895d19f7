// A view that filters rows is a barrier: a user who reads through it never has his own
// conditions and functions run on the rows it leaves out. CONVERT quotes the value it could
// not convert, so a condition evaluated on a hidden row would show that row's text.
#include <gtest/gtest.h>

#include "engine/tests/session_support.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using testing::errorCode;
using testing::query;
using testing::TextRows;

// The open department's names are dates, so that CONVERT takes them; the hidden names are not.
constexpr const char* kDictionary = R"(
CREATE TABLE staff ( id Integer, name Char(20), dept Char(5) ) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'staff', 'staff.adi', 'NAME', 'name', '', 2, 512, '' );
CREATE TABLE dept ( dept Char(5), open Logical ) IN DATABASE;
CREATE TABLE kar ( k Integer ) IN DATABASE;
INSERT INTO staff VALUES (1, '2020-01-01', 'OPEN');
INSERT INTO staff VALUES (2, 'Tajna Anna', 'HID');
INSERT INTO staff VALUES (3, '2020-02-02', 'OPEN');
INSERT INTO staff VALUES (4, 'Skryty Jan', 'HID');
INSERT INTO dept VALUES ('OPEN', True);
INSERT INTO dept VALUES ('HID', False);
INSERT INTO kar VALUES (1);
CREATE VIEW wOpen AS SELECT id, name FROM staff WHERE dept = 'OPEN';
CREATE VIEW wJoin AS SELECT s.id, s.name FROM staff s JOIN dept d ON d.dept = s.dept WHERE d.open = 1;
CREATE VIEW wExists AS SELECT id, name FROM staff s
  WHERE EXISTS (SELECT 1 FROM dept d WHERE d.dept = s.dept AND d.open = 1);
CREATE VIEW wOverView AS SELECT id, name FROM wOpen;
EXECUTE PROCEDURE sp_CreateUser( 'public', 'tamrok', '' );
GRANT SELECT ON wOpen TO [PUBLIC];
GRANT SELECT ON wJoin TO [PUBLIC];
GRANT SELECT ON wExists TO [PUBLIC];
GRANT SELECT ON wOverView TO [PUBLIC];
GRANT SELECT ON kar TO [PUBLIC];
)";

class ViewBarrierTest : public testing::DictionaryTest {};

TEST_F(ViewBarrierTest, ConditionsOfTheReaderSeeOnlyTheViewsRows) {
  makeDictionary(kDictionary);
  auto pub = login("public", "tamrok");
  const char* const shapes[] = {
      "SELECT id FROM % WHERE CONVERT(name, SQL_DATE) IS NOT NULL ORDER BY id",
      "SELECT id FROM % WHERE name > '' AND CONVERT(name, SQL_DATE) IS NOT NULL ORDER BY id",
      "SELECT id FROM % WHERE name BETWEEN 'A' AND 'z' OR CONVERT(name, SQL_DATE) > '2000-01-01' "
      "ORDER BY id",
      "SELECT w.id FROM % w JOIN kar ON CONVERT(w.name, SQL_DATE) IS NOT NULL ORDER BY w.id",
      "SELECT id FROM % ORDER BY CONVERT(name, SQL_DATE)",
      "SELECT id FROM % GROUP BY id HAVING max(CONVERT(name, SQL_DATE)) IS NOT NULL ORDER BY id",
      "SELECT k FROM kar WHERE 2 = (SELECT count(*) FROM % WHERE CONVERT(name, SQL_DATE) > '')",
      "SELECT DISTINCT id FROM % WHERE YEAR(name) = 2020 ORDER BY id",
  };
  for (const char* view : {"wOpen", "wJoin", "wExists", "wOverView"}) {
    for (std::string sql : shapes) {
      sql.replace(sql.find('%'), 1, view);
      std::string message;
      TextRows rows;
      EXPECT_EQ(0, errorCode([&] { rows = query(*pub, sql); }, &message)) << sql << ": " << message;
      const TextRows expected = sql.rfind("SELECT k ", 0) == 0 ? TextRows{{"1"}}
                                                               : TextRows{{"1"}, {"3"}};
      EXPECT_EQ(expected, rows) << sql;
    }
  }
}

}  // namespace
}  // namespace engine
