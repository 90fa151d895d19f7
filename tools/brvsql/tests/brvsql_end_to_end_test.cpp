// The brvsql program itself on real dictionaries in a temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/connection.h"
#include "engine/settings.h"
#include "engine/store/dictionary.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct Result {
  int status;
  std::string out, err;
};

class BrvsqlProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("brvsql-test-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs brvsql with `args` and `script` as its script file.
  Result run(const std::string& args, const std::string& script) {
    writeFile(dir_ / "script.sql", script);
    std::string command = std::string(BRVSQL_PATH) + " " + args + " " +
                          quoted((dir_ / "script.sql").string()) + " > " +
                          quoted((dir_ / "out").string()) + " 2> " +
                          quoted((dir_ / "err").string()) + "; echo $? > " +
                          quoted((dir_ / "status").string());
    if (std::system(command.c_str()) == -1) ADD_FAILURE() << "cannot run " << command;
    return {std::stoi(readFile(dir_ / "status")), readFile(dir_ / "out"), readFile(dir_ / "err")};
  }

  // The dictionary created by the builder's eight lines with the configured password.
  fs::path createDictionary() {
    fs::path file = dir_ / "ORG" / "bvico.add";
    Result r = run(quoted(dir_.string()),
                   "BEGIN TRANSACTION; \nTRY  \n  CREATE DATABASE \"" + file.string() +
                       "\" PASSWORD '" + engine::passwords().admin +
                       "' ENCRYPT False;  \n  COMMIT WORK;  \nCATCH ALL  \n  ROLLBACK WORK;  \n"
                       "  RAISE;  \nEND;  \n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(file));
    return file;
  }

  fs::path dir_;
};

TEST_F(BrvsqlProgram, RunsScriptPrintsRowsAndReportsFailures) {
  fs::path dict = createDictionary();
  Result r = run("--param nObd=201809 " + quoted(dict.string()),
                 "CREATE TABLE cis_obd (Obd Char(6), Poc Numeric(9,3)) IN DATABASE;\n"
                 "EXECUTE PROCEDURE sp_CreateIndex90('cis_obd', 'cis_obd.adi', '[OBD]', 'Obd', '',"
                 " 2051, 512, '');\n"
                 "INSERT INTO cis_obd VALUES (:nObd, 0.07);\n"
                 "INSERT INTO cis_obd VALUES (:nObd, 1);  // the same key again\n"
                 "SELECT TOP 1 Obd, Poc FROM cis_obd ORDER BY Obd;\n"
                 ".tables\n");
  EXPECT_EQ(r.out, "Obd\tPoc\n201809\t0.07\ncis_obd\n");
  EXPECT_EQ(r.err.rfind("error 7057: ", 0), 0u) << r.err;
  EXPECT_EQ(r.status, 1);
}

TEST_F(BrvsqlProgram, WrongPasswordIsRefused) {
  fs::path dict = createDictionary();
  Result r = run("--password Xq7secret " + quoted(dict.string()), "SELECT 1;\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("error ", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find("Xq7secret"), std::string::npos) << "the password must not be shown";
}

TEST_F(BrvsqlProgram, ExclusiveOpenFailsWhileTheTableIsOpenElsewhere) {
  fs::path dict = createDictionary();
  Result created = run(quoted(dict.string()),
                       "CREATE TABLE t (a Char(3)) IN DATABASE;\nINSERT INTO t VALUES ('x');\n");
  ASSERT_EQ(created.status, 0) << created.err;
  {
    auto holder = engine::Connection::toDictionary(dict, "AdsSys", engine::passwords().admin);
    auto table = holder->dictionary()->openTable("t", engine::OpenMode::Shared,
                                                 engine::CollationMismatch::Error);
    Result busy = run(quoted(dict.string()), ".open t EXCLUSIVE\n");
    EXPECT_EQ(busy.status, 1);
    EXPECT_EQ(busy.err.rfind("error ", 0), 0u);
    EXPECT_EQ(busy.out, "");
    table->close();
  }
  Result free = run(quoted(dict.string()), ".open t EXCLUSIVE\n");
  EXPECT_EQ(free.status, 0) << free.err;
  EXPECT_EQ(free.out, "1\n");
}

TEST_F(BrvsqlProgram, TableIndexedUnderAnotherCollatorVersionIsRefusedUntilReindexed) {
  fs::path dict = createDictionary();
  Result created = run(quoted(dict.string()),
                       "CREATE TABLE t (a Char(3)) IN DATABASE;\n"
                       "EXECUTE PROCEDURE sp_CreateIndex90( 't', 't.adi', '[A]', 'a', '', 2, 512, '' );\n"
                       "INSERT INTO t VALUES ('x');\n");
  ASSERT_EQ(created.status, 0) << created.err;
  // The stamp a newer collation library would leave behind.
  const fs::path adi = dict.parent_path() / "t.adi";
  std::ifstream in(adi);
  std::stringstream stamped;
  for (std::string line; std::getline(in, line);)
    stamped << (line.rfind("collation\t", 0) == 0 ? "collation\tsk\t999.999" : line) << "\n";
  in.close();
  std::ofstream(adi, std::ios::trunc) << stamped.str();

  for (const char* script : {"SELECT count(*) FROM t;\n", ".open t\n"}) {
    Result refused = run(quoted(dict.string()), script);
    EXPECT_EQ(refused.status, 1) << script;
    EXPECT_EQ(refused.err.rfind("error 5175: ", 0), 0u) << refused.err;
  }
  Result repaired = run(quoted(dict.string()), ".reindex t\nSELECT count(*) FROM t;\n");
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  EXPECT_NE(repaired.out.find("1\n"), std::string::npos) << repaired.out;
}

TEST_F(BrvsqlProgram, StartFailuresExitWithStatusTwo) {
  Result missing = run(quoted((dir_ / "nowhere" / "bvico.add").string()), "SELECT 1;\n");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.rfind("error ", 0), 0u) << missing.err;
  Result usage = run("--bogus " + quoted(dir_.string()), "SELECT 1;\n");
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err.rfind("brvsql: unknown option --bogus\nusage: brvsql", 0), 0u) << usage.err;
}

TEST_F(BrvsqlProgram, DirectoryTargetOpensFreeTables) {
  for (const char* file : {"k118cale.dbf", "k118cale.ntx"}) {
    fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "EXPORT" / file, dir_ / file);
  }
  Result r = run(quoted(dir_.string()), ".tables\n.open k118cale\n.reindex k118cale\n.open k118cale EXCLUSIVE\n.objects\n");
  EXPECT_EQ(r.out, "k118cale\n8\n8\n");
  EXPECT_EQ(r.err, "error 2106: .objects needs a dictionary, not a directory\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
