// .schema of a year dictionary made by the dictionary scripts, run by brvsql on a new
// dictionary, makes the same objects: the same .objects and the same .schema text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "scripts/tests/support/dictionary_tree.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int status;
  std::string out, err;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

class BrvsqlSchema : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("brvsql-schema-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // brvsql on `target` with `script` on its standard input.
  Result brvsql(const fs::path& target, const std::string& script) {
    std::ofstream(dir_ / "in.sql", std::ios::binary) << script;
    std::string command = std::string(BRVSQL_PATH) + " " + quoted(target.string()) + " < " +
                          quoted((dir_ / "in.sql").string()) + " > " +
                          quoted((dir_ / "out").string()) + " 2> " +
                          quoted((dir_ / "err").string());
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(dir_ / "out"),
            readFile(dir_ / "err")};
  }

  fs::path dir_;
};

TEST_F(BrvsqlSchema, YearDictionaryMadeAgainFromItsSchema) {
  scripts::testing::DataTree tree{dir_ / "BRVN-D10"};
  scripts::testing::createTree(tree);

  Result objects = brvsql(tree.year(), ".objects\n");
  ASSERT_EQ(objects.status, 0) << objects.err;
  for (const char* kind : {"table\t", "index\t", "procedure\t", "function\t", "trigger\t",
                           "view\t", "integrity rule\t", "user\t", "link\t"}) {
    EXPECT_NE(objects.out.find(kind), std::string::npos) << "the year dictionary has a " << kind;
  }
  Result schema = brvsql(tree.year(), ".schema\n");
  ASSERT_EQ(schema.status, 0) << schema.err;

  // A new dictionary beside the year's, so that its links reach the same dictionaries.
  const fs::path copy = tree.organization().parent_path() / "ROK-2020" / "bvicorok.add";
  Result created = brvsql(dir_, "CREATE DATABASE \"" + copy.string() +
                                    "\" PASSWORD :AdminPassword ENCRYPT False;\n");
  ASSERT_EQ(created.status, 0) << created.err;
  Result made = brvsql(copy, schema.out);
  EXPECT_EQ(made.err, "");
  EXPECT_EQ(made.status, 0);

  EXPECT_EQ(brvsql(copy, ".objects\n").out, objects.out);
  Result again = brvsql(copy, ".schema\n");
  EXPECT_EQ(again.out, schema.out);

  // Each object's own statements are a part of the whole.
  Result trigger = brvsql(copy, ".schema kar_poh_After_Insert\n");
  EXPECT_EQ(trigger.out.rfind("CREATE TRIGGER kar_poh_After_Insert ON kar_poh AFTER INSERT\nBEGIN", 0),
            0u)
      << trigger.out;
  EXPECT_NE(schema.out.find(trigger.out), std::string::npos);
  Result procedure = brvsql(copy, ".schema sp_KarEvs_Change\n");
  EXPECT_EQ(procedure.out.rfind("CREATE PROCEDURE sp_KarEvs_Change ( PV Char(1), Chan Char(1), ", 0),
            0u)
      << procedure.out;
}

}  // namespace
