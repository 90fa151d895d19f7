/*
 * Settles the code page a run's DOS tables are read in and holds the engine to it for a scope. A
 * page from the command line wins, then the settings file's value, then CP852; a name that no page
 * answers to gives an error text and no page. ScopedExportCodePage changes a process-wide setting,
 * so nested guards must end in reverse order of their creation.
 */
#include "import/export_code_page.h"

#include "engine/base/text.h"
#include "engine/dbf/free_table.h"
#include "import/import_paths.h"

namespace brvimp {

CodePageSetting exportCodePage(const std::string& pathRoot,
                               std::optional<platform::CodePage> option) {
  if (option) return {option, {}};
  const std::string value = fIniRead(pathRoot, kCodePageSection, kCodePageKey);
  const std::string_view name = engine::trimBlanks(value);
  // fIniRead gives an empty text when the settings file does not exist, so that case and a value
  // of blanks both end in CP852.
  if (name.empty()) return {platform::CodePage::Cp852, {}};
  if (const auto page = platform::codePageFromName(name)) return {page, {}};
  return {std::nullopt, "POZOR ! Kódová stránka exportu \"" + value + "\" (kľúč " +
                            kCodePageKey + " v sekcii " + kCodePageSection + " súboru " +
                            pathRoot + kSettingsFileName + ") nie je známa ! Známe sú " +
                            kKnownCodePages + "."};
}

std::optional<platform::CodePage> codePageOption(const std::string& value, std::string& error) {
  if (const auto page = platform::codePageFromName(value)) return page;
  error = "unknown code page \"" + value + "\" for --code-page (known: " + kKnownCodePages + ")";
  return std::nullopt;
}

ScopedExportCodePage::ScopedExportCodePage(platform::CodePage page)
    : before_(engine::dbf::oemCodePage()) {
  engine::dbf::setOemCodePage(page);
}

ScopedExportCodePage::~ScopedExportCodePage() { engine::dbf::setOemCodePage(before_); }

}  // namespace brvimp
