// The one formatter of protocol records: the fixed-column text of a line (window, log,
// terminal), its drawing style and its report line all come from the record's fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/line_style.h"
#include "shared/run/run_record.h"

namespace runmodel {

// The import's lines: a status starts in column 90.
namespace import_columns {
inline constexpr int kStatus = 90;              // 1-based column of a status
inline constexpr int kHeading = kStatus - 1;    // a heading's text, padded
inline constexpr int kSourceName = 14;          // "  " + the DOS file name
inline constexpr int kCount = 5;                // a record count
inline constexpr int kDestination = 43;         // the destination's shown path
inline constexpr int kGap = 2;                  // spaces before a status
}  // namespace import_columns

// The reindex program's lines: a name column, a detail column, then the status.
namespace reindex_columns {
inline constexpr int kTableName = 26;
inline constexpr int kTableDetail = 35;
inline constexpr int kLineText = 48;
inline constexpr int kLineDetail = 13;
// 1-based column of a status: the same for table lines and other lines.
inline constexpr int kStatus = kTableName + kTableDetail + 1;
static_assert(kLineText + kLineDetail + 1 == kStatus);
}  // namespace reindex_columns

enum class ProtocolLayout { Import, Reindex };

using LineStyle = platform::LineStyle;

// The line's text in `layout`. Every field is made printable (see printableLine), so no text
// from outside can break the line, colour it or reach the terminal as a control sequence.
std::string protocolLine(const RunRecord& record, ProtocolLayout layout);

// Bold red for a status that counts as a failure, bold for headings, regular otherwise.
LineStyle lineStyle(const RunRecord& record);

// The status a line of a log (which keeps no records) was written with: the status column of
// `layout` read back as the formatter writes it ("Ok", "Chyba ...", "? ..."), nothing else of
// the line, so no name or path before the column can change it. A skip's cause is not in the
// line: a "?" reads as a plain skip. No status, or text that is no status, is `none`.
Status loggedStatus(const std::string& line, ProtocolLayout layout);

// The record as one JSON object (report files); empty for kinds a report leaves out (only
// table records are reported).
std::string reportLine(const RunRecord& record);

// The report's name of a status: "ok", "failed", "skipped", "refused", "pending", "".
std::string_view statusName(StatusKind kind);
// "equal", "different", "not checked".
std::string_view contentCheckName(ContentCheck check);

// A record count in the import's five columns: right-aligned; a count of more than five
// digits shows as "*****" (its first five digits would read as another number); an unknown
// count as 0.
std::string recordCountColumn(std::optional<long long> count);

// The separator line that ends an import run: 100 "=".
std::string importSeparator();

}  // namespace runmodel
