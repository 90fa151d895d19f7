// Helpers of the tests that work on dictionaries through scripts: creating a dictionary,
// logging in, running a script and reading a query's rows as text.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/connection/connection.h"
#include "engine/script/host.h"
#include "engine/store/dictionary.h"
#include "engine/tests/test_support.h"

namespace engine::testing {

// Rows of a query as text; null is "NULL".
using TextRows = std::vector<std::vector<std::string>>;

class TextRowSink : public script::RowSink {
 public:
  void columns(const std::vector<std::string>&) override {}
  void row(const std::vector<Value>& values) override {
    std::vector<std::string> out;
    for (const Value& v : values) {
      if (const auto* s = std::get_if<std::string>(&v)) out.push_back(*s);
      else if (const auto* n = std::get_if<std::int64_t>(&v)) out.push_back(std::to_string(*n));
      else if (const auto* d = std::get_if<double>(&v)) out.push_back(std::to_string(*d));
      else out.push_back("NULL");
    }
    rows.push_back(std::move(out));
  }
  TextRows rows;
};

inline std::unique_ptr<Connection> createDictionary(const std::filesystem::path& file,
                                                    const std::string& adminPassword) {
  store::Dictionary::create(file, adminPassword, false);
  return Connection::toDictionary(file, "AdsSys", adminPassword);
}

inline void run(Connection& c, const std::string& script) { c.runScript(script, {}, nullptr); }

inline TextRows query(Connection& c, const std::string& sql) {
  TextRowSink sink;
  c.runScript(sql, {}, &sink);
  return sink.rows;
}

// A test on one dictionary, `file` in the test's directory, made by a script of the
// administrator (password "9062").
class DictionaryTest : public EngineTest {
 protected:
  void makeDictionary(const std::string& script, const std::string& name = "bvico.add") {
    file = dir.path() / name;
    run(*createDictionary(file, "9062"), script);
  }
  std::unique_ptr<Connection> login(const std::string& user, const std::string& password) {
    return Connection::toDictionary(file, user, password);
  }
  std::unique_ptr<Connection> admin() { return login("AdsSys", "9062"); }
  std::filesystem::path file;
};

}  // namespace engine::testing
