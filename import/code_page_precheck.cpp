#include "import/code_page_precheck.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/dbf/code_page_check.h"
#include "engine/dbf/dbf_file.h"
#include "engine/dbf/file_lookup.h"
#include "import/export_code_page.h"
#include "import/import_paths.h"

namespace brvimp {

namespace {

// The tables are read from the smallest up to this many bytes in all: catalogues, code lists
// and names tell the page; a large table of numbers and codes would only add a second read of
// the export before its copy.
constexpr std::uintmax_t kBytesToRead = 8u << 20;

}  // namespace

std::optional<platform::CodePage> suspectedCodePage(const std::filesystem::path& exportDir,
                                                    platform::CodePage configured) {
  std::vector<std::pair<std::uintmax_t, std::filesystem::path>> tables;
  for (const std::filesystem::path& p : engine::dbf::filesWithExtension(exportDir, ".dbf")) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    if (!ec) tables.emplace_back(size, p);
  }
  std::sort(tables.begin(), tables.end());
  long cp852 = 0, kamenicky = 0;
  std::uintmax_t read = 0;
  for (const auto& [size, path] : tables) {
    if (read > 0 && read + size > kBytesToRead) break;
    read += size;
    try {
      // A table whose header names another page is read in the page its own text tells.
      if (engine::dbf::DbfFile(path, false, configured).codePage() != configured) continue;
      const platform::SlovakCodePageScore score = engine::dbf::scoreTableText(path);
      cp852 += score.cp852();
      kamenicky += score.kamenicky();
    } catch (const std::exception&) {
      continue;  // a table that cannot be read is reported by its transfer
    }
    if (std::labs(cp852 - kamenicky) >= engine::dbf::kClearCodePageEvidence) break;
  }
  if (cp852 == kamenicky) return std::nullopt;
  const platform::CodePage verdict =
      cp852 > kamenicky ? platform::CodePage::Cp852 : platform::CodePage::Kamenicky;
  if (verdict == configured) return std::nullopt;
  return verdict;
}

std::string codePageWarning(platform::CodePage suspected, platform::CodePage configured) {
  const std::string name(platform::codePageName(suspected));
  return "POZOR ! Texty exportu vyzerajú ako kódová stránka " + name + ", import ich číta ako " +
         std::string(platform::codePageName(configured)) +
         " !\r\rPísmená s mäkčeňom by sa pri prevode zmenili. Ak je export v kódovej stránke " +
         name + ", nastavte ju: kľúč " + kCodePageKey + "=" + name + " v sekcii " +
         kCodePageSection + " súboru " + kSettingsFileName +
         ", pre jeden beh brvimp10 --batch --code-page " + name + ".";
}

}  // namespace brvimp
