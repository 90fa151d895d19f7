// The registry of error codes (engine/base/error_codes.h) held to docs/errors.md and to the code
// that raises them: every code documented once, every documented code in the registry, and
// every code's name used by some program or library outside the tests and the registry.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "engine/base/error.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Each row "| 7245 | ... |" of docs/errors.md, by code, counted.
std::map<int, int> documentedCodes() {
  const std::string docs = testing::readFile(std::string(BRV_SOURCE_DIR) + "/docs/errors.md");
  static const std::regex row(R"(^\| *([0-9]{4}) *\|)", std::regex::multiline);
  std::map<int, int> counts;
  for (auto it = std::sregex_iterator(docs.begin(), docs.end(), row); it != std::sregex_iterator();
       ++it) {
    ++counts[std::stoi((*it)[1].str())];
  }
  return counts;
}

// The text of every C++ file of the tree's programs and libraries: no tests, not the registry.
std::string productionSources() {
  static const char* const kFolders[] = {"engine",   "batchmove", "import", "reindex",
                                         "shared",   "tools",     "scripts", "platform"};
  const fs::path root(BRV_SOURCE_DIR);
  std::string all;
  for (const char* folder : kFolders) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / folder)) {
      const fs::path& p = e.path();
      if (!e.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
      if (p.string().find("/tests/") != std::string::npos) continue;
      if (p.filename() == "error_codes.h") continue;
      all += testing::readFile(p.string());
      all += '\n';
    }
  }
  return all;
}

// Whether `text` holds `name` as a whole name (not the start of a longer one).
bool usesName(const std::string& text, const std::string& name) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    const bool nameGoesOn = end < text.size() &&
                            (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_');
    if (!nameGoesOn) return true;
  }
  return false;
}

TEST(ErrorRegistry, EveryCodeIsDocumentedOnceAndEveryDocumentedCodeIsRegistered) {
  const std::map<int, int> documented = documentedCodes();
  ASSERT_FALSE(documented.empty()) << "docs/errors.md has no rows of codes";
  for (const ErrorCodeEntry& e : errorCodes()) {
    auto it = documented.find(e.code);
    const int rows = it == documented.end() ? 0 : it->second;
    EXPECT_EQ(1, rows) << e.code << " " << e.name << " (" << e.text
                       << ") needs one row in docs/errors.md";
  }
  for (const auto& [value, count] : documented) {
    EXPECT_NE(nullptr, findErrorCode(value))
        << "docs/errors.md documents " << value << ", which engine/base/error_codes.h does not list";
  }
}

TEST(ErrorRegistry, EveryCodeIsRaisedByName) {
  const std::string sources = productionSources();
  for (const ErrorCodeEntry& e : errorCodes()) {
    EXPECT_TRUE(usesName(sources, "code::" + std::string(e.name)))
        << e.code << " " << e.name << " is used nowhere outside the tests";
  }
}

}  // namespace
}  // namespace engine
