// The test fixture of the year dictionary: the tree of support/dictionary_tree.h is made once
// per test program (some thousand statements), and every test works on its own copy of it, so a
// test may change anything.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/error.h"
#include "engine/tests/test_support.h"
#include "scripts/tests/support/dictionary_tree.h"

namespace scripts::testing {

// Runs `f` and returns the message of the engine error it threw ("" when it did not throw).
template <class F>
std::string errorMessage(F&& f) {
  try {
    f();
  } catch (const engine::Error& e) {
    return e.what();
  }
  return "";
}

// Every test gets its own copy of the complete tree and an administrator connection to its
// year dictionary.
class YearDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  engine::Connection& year() { return *year_; }
  const DataTree& tree() const { return tree_; }

  TextRows query(const std::string& sql, const Params& params = {}) {
    return testing::query(*year_, sql, params);
  }
  std::string scalar(const std::string& sql, const Params& params = {}) {
    return testing::scalar(*year_, sql, params);
  }
  void run(const std::string& sql, const Params& params = {}) { testing::run(*year_, sql, params); }

 private:
  engine::testing::TempDir dir_;
  DataTree tree_;
  std::unique_ptr<engine::Connection> year_;
};

}  // namespace scripts::testing
