/*
 * Gives each test a private copy of a ready-made dictionary tree and short helpers to log in and
 * read values from it. The TreeCopy constructor asks prepared() for the tree and copies it
 * recursively into its own temporary directory, so changes made by one test never reach another.
 * Query results pass as text rows from query() to scalar() and column().
 */
#include "scripts/tests/dictionaries/dictionary_tree.h"

#include "engine/connection/connection.h"

namespace scripts::testing {

namespace {

// A prepared tree, made on first use and removed when the program ends.
class Prepared {
 public:
  explicit Prepared(TreeCopy::With what) {
    useTestSettings();
    tree_.root = dir_.path() / "BRVN-D10";
    createCommonAndOrganization(tree_);
    if (what == TreeCopy::With::Year) createYear(tree_, dir_.path());
  }
  const std::filesystem::path& dataDir() const { return tree_.root; }

 private:
  engine::testing::TempDir dir_;
  DataTree tree_;
};

// The first call builds both trees, whichever one is asked for, since both statics are initialized
// before the choice is made.
const Prepared& prepared(TreeCopy::With what) {
  static const Prepared organization(TreeCopy::With::Organization);
  static const Prepared year(TreeCopy::With::Year);
  return what == TreeCopy::With::Year ? year : organization;
}

}  // namespace

TreeCopy::TreeCopy(With what) {
  useTestSettings();
  tree_.root = dir_.path() / "BRVN-D10";
  std::filesystem::copy(prepared(what).dataDir(), tree_.root,
                        std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(workDir());
}

std::unique_ptr<TAdsConnection> login(const std::filesystem::path& file, const std::string& user,
                                      const std::string& password) {
  auto c = std::make_unique<TAdsConnection>();
  c->ConnectPath = file.string();
  c->Username = user;
  c->Password = password;
  c->Connect();
  return c;
}

Rows query(TAdsConnection& c, const std::string& sql) {
  try {
    return query(*c.Handle(), sql);
  } catch (const engine::Error& e) {
    // The engine's own error is turned into the component's exception, so tests can expect the
    // same type from query() as from Execute().
    throw EADSDatabaseError(e);
  }
}

std::string scalar(TAdsConnection& c, const std::string& sql) {
  Rows rows = query(c, sql);
  if (rows.size() != 1 || rows[0].size() != 1) {
    ADD_FAILURE() << "not one value: " << sql;
    return "<" + std::to_string(rows.size()) + " rows>";
  }
  return rows[0][0];
}

std::vector<std::string> column(const Rows& rows, std::size_t index) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.at(index));
  return out;
}

}  // namespace scripts::testing
