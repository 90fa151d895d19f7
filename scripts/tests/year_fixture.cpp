#include "scripts/tests/year_fixture.h"

namespace scripts::testing {

namespace {

// The tree every test copies, made on first use and removed when the program ends.
class TemplateTree {
 public:
  TemplateTree() {
    tree_.root = dir_.path() / "BRVN-D10";
    createTree(tree_);
  }
  const DataTree& tree() const { return tree_; }

 private:
  engine::testing::TempDir dir_;
  DataTree tree_;
};

}  // namespace

void YearDictionaryTest::SetUp() {
  useTestSettings();
  static TemplateTree made;
  tree_.root = dir_.path() / "BRVN-D10";
  std::filesystem::copy(made.tree().root, tree_.root, std::filesystem::copy_options::recursive);
  year_ = administrator(tree_.year());
}

void YearDictionaryTest::TearDown() { year_.reset(); }

}  // namespace scripts::testing
