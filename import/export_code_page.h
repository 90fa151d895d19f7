// The DOS code page the export's text is read in: a setting of the installation, key
// DosCodePage of section OPTIONS of brvn.ini (CP852 when the key is missing or empty), which
// `--code-page` replaces for one run. A value that names no code page is refused, never
// replaced by the default: an export read in a guessed page is garbled without a word.
#pragma once

#include <optional>
#include <string>

#include "platform/codepage.h"

namespace brvimp {

inline constexpr const char* kCodePageSection = "OPTIONS";
inline constexpr const char* kCodePageKey = "DosCodePage";
// What a wrong value is told to use instead.
inline constexpr const char* kKnownCodePages = "CP852, KAMENICKY, CP437";

struct CodePageSetting {
  std::optional<platform::CodePage> codePage;  // nullopt: `error` names the value and its place
  std::string error;
};

// The export's code page for a run: `option` (the command line's, already parsed) when given,
// else the setting in PathRoot + "brvn.ini", else CP852. The import and its pre-flight check
// both take the page from here.
CodePageSetting exportCodePage(const std::string& pathRoot,
                               std::optional<platform::CodePage> option = std::nullopt);

// The value of `--code-page`; nullopt with `error` naming the value when it names no page.
std::optional<platform::CodePage> codePageOption(const std::string& value, std::string& error);

// Every DOS table of a run is read in the export's page; the engine's setting is the
// process's, so the page it had is restored however the run ends.
class ScopedExportCodePage {
 public:
  explicit ScopedExportCodePage(platform::CodePage page);
  ~ScopedExportCodePage();
  ScopedExportCodePage(const ScopedExportCodePage&) = delete;
  ScopedExportCodePage& operator=(const ScopedExportCodePage&) = delete;

 private:
  platform::CodePage before_;
};

}  // namespace brvimp
