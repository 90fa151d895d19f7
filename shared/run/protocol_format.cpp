/*
 * Turns a record into a fixed-column line, a drawing style or a JSON report line, and reads a
 * status back from a logged line. Both directions share one StatusWords table for each layout, so
 * a changed word or space alters what is written and what is recognised in older logs. Column
 * widths count characters, not bytes, because the texts hold accented letters. Protocol lines pass
 * their fields through printableLine, while the report takes the raw fields and leaves the
 * escaping to the JSON functions.
 */
#include "shared/run/protocol_format.h"

#include <algorithm>

#include "shared/run/json.h"
#include "shared/run/text_columns.h"

namespace runmodel {

namespace {

// How each layout writes a status, and so how a log's line is read back.
struct StatusWords {
  std::string_view ok;            // the whole status of a success
  std::string_view failed;        // a failure's status begins with it
  std::string_view beforeReason;  // between that word and a failure's reason
  std::string_view skipped;       // a skip's status: this, then the reason
};
constexpr StatusWords kImportWords{"Ok", "Chyba", " ! ", "?       "};
constexpr StatusWords kReindexWords{"   Ok", "Chyba ", "", "?     "};

// A status as a layout writes it; `withReason` false: a failure as its bare word (an import
// heading's).
std::string statusText(const Status& status, const StatusWords& words, bool withReason = true) {
  // An empty result means there is no status to show, as for None and Pending.
  const std::string reason = printableLine(status.message);
  switch (status.kind) {
    case StatusKind::Ok:
      return std::string(words.ok);
    case StatusKind::Failed:
    case StatusKind::Refused:
      return std::string(words.failed) +
             (withReason ? std::string(words.beforeReason) + reason : std::string());
    case StatusKind::Skipped:
      return std::string(words.skipped) + reason;
    case StatusKind::None:
    case StatusKind::Pending:
      break;
  }
  return {};
}

std::string importStatus(const RunRecord& r) {
  // A failed heading gets only the bare word; a skipped one still shows its reason, since the flag
  // affects failures alone.
  return statusText(r.status, kImportWords, r.kind != RecordKind::Heading);
}

bool completed(const Status& status) {
  return status.kind != StatusKind::None && status.kind != StatusKind::Pending;
}

// The widths add up to put the status in column 90: the name takes 14 characters, the source count
// 16, the destination 43, the destination count 14 and the gap 2, which makes 89. Changing one
// width or the fixed text around a count moves the status away from where loggedStatus looks for
// it.
std::string importTransfer(const RunRecord& r) {
  using namespace import_columns;
  const std::string name = alignLeft("  " + printableLine(r.source), kSourceName);
  const std::string gap(kGap, ' ');
  // The columns between the name and the status.
  const int middle = kStatus - 1 - kGap - kSourceName;
  // Without a source count the 73 characters between name and gap stay blank, so the status keeps
  // its column.
  if (!r.sourceCount) return name + std::string(middle, ' ') + gap + importStatus(r);
  const std::string source = "  (" + recordCountColumn(r.sourceCount) + " záz.)  ";
  // Here the source count is known but there is no destination: 73 - 16 = 57 spaces stand in for
  // the missing columns.
  if (r.destination.empty())
    return name + source + std::string(middle - characterCount(source), ' ') + gap +
           importStatus(r);
  std::string line = name + source + alignLeft(printableLine(r.destination), kDestination);
  // Until the transfer is completed the line ends after the destination, with neither a count nor
  // a status.
  if (completed(r.status))
    line += "  (" + recordCountColumn(r.destinationCount) + " záz.)" + gap + importStatus(r);
  return line;
}

std::string importLine(const RunRecord& r) {
  switch (r.kind) {
    case RecordKind::Heading: {
      std::string line = alignLeft(printableLine(r.text), import_columns::kHeading);
      return line + importStatus(r);
    }
    case RecordKind::TableTransfer:
      return importTransfer(r);
    case RecordKind::Footer:
      // A footer without text stands for the standard separator.
      return r.text.empty() ? importSeparator() : printableLine(r.text);
    default:
      return printableLine(r.text);
  }
}

std::string reindexLine(const RunRecord& r) {
  using namespace reindex_columns;
  const std::string text = printableLine(r.text);
  const std::string detail = printableLine(r.detail);
  // A summary's text says how the run ended; its status only colours it, as in the import.
  const std::string status = r.kind == RecordKind::Summary ? "" : statusText(r.status, kReindexWords);
  // With nothing to put in the later columns, the text is returned without padding.
  if (detail.empty() && status.empty()) return text;
  // Table lines split the space as 26 + 35 and other lines as 48 + 13. Both make 61, so the status
  // starts in column 62 either way.
  const bool table = r.kind == RecordKind::TableReindex;
  const int first = table ? kTableName : kLineText;
  const int second = table ? kTableDetail : kLineDetail;
  // A detail longer than its column runs on rather than being cut (an error count of ten
  // or more stays whole).
  const std::string middle =
      characterCount(detail) > static_cast<std::size_t>(second) ? detail : alignLeft(detail, second);
  return alignLeft(text, first) + middle + status;
}

}  // namespace

std::string protocolLine(const RunRecord& record, ProtocolLayout layout) {
  return layout == ProtocolLayout::Import ? importLine(record) : reindexLine(record);
}

LineStyle lineStyle(const RunRecord& record) {
  // Tested before the heading, so a failed heading is bold red and not just bold.
  if (record.status.countsAsFailure()) return LineStyle::BoldRed;
  if (record.kind == RecordKind::Heading) return LineStyle::Bold;
  return LineStyle::Regular;
}

// For the import, 89 characters followed by "Chyba ! disk full" give a failure with the reason
// "disk full". A refusal is written with the same word, so it reads back as failed, and the error
// code, which the line does not hold, comes back as 0.
Status loggedStatus(const std::string& line, ProtocolLayout layout) {
  const bool import = layout == ProtocolLayout::Import;
  const StatusWords& words = import ? kImportWords : kReindexWords;
  const int column = import ? import_columns::kStatus : reindex_columns::kStatus;
  // The column is counted in characters, but the size of this prefix is in bytes, which is what
  // substr needs to find the start of the status.
  const std::string before = leftCharacters(line, column - 1);
  if (characterCount(before) < static_cast<std::size_t>(column - 1)) return Status::none();
  const std::string_view status = std::string_view(line).substr(before.size());
  // A success must match exactly; a longer text that merely begins with the word is no success.
  if (status == words.ok) return Status::ok();
  if (status.starts_with(words.skipped))
    return Status::skipped(std::string(status.substr(words.skipped.size())));
  if (!status.starts_with(words.failed)) return Status::none();
  std::string_view reason = status.substr(words.failed.size());
  // An import heading's failure is the bare word; a table's carries " ! " and its reason.
  if (!reason.empty() && !reason.starts_with(words.beforeReason)) return Status::none();
  // The bare word leaves an empty reason, and remove_prefix must not be given more than the view
  // holds.
  reason.remove_prefix(std::min(reason.size(), words.beforeReason.size()));
  return Status::failed(std::string(reason));
}

std::string_view statusName(StatusKind kind) {
  switch (kind) {
    case StatusKind::Ok: return "ok";
    case StatusKind::Failed: return "failed";
    case StatusKind::Skipped: return "skipped";
    case StatusKind::Refused: return "refused";
    case StatusKind::Pending: return "pending";
    case StatusKind::None: break;
  }
  return "";
}

std::string_view contentCheckName(ContentCheck check) {
  switch (check) {
    case ContentCheck::Equal: return "equal";
    case ContentCheck::Different: return "different";
    case ContentCheck::NotChecked: break;
  }
  return "not checked";
}

namespace {

std::string failureJson(const RecordFailure& f) {
  JsonObject json;
  json.number("record", f.record)
      .text("field", f.field)
      .text("value", f.value)
      .text("reason", f.reason)
      .number("code", static_cast<long long>(f.code));
  // These two members appear only for a duplicate key, so their absence tells the other failures
  // apart.
  if (f.earlierRecord) json.number("earlier_record", *f.earlierRecord).text("index", f.index);
  return json.str();
}

}  // namespace

// Transfers, reindexed tables and messages with a finding each write their own members first, then
// share the closing ones: status, code, message and seconds. The empty string returned for other
// records makes ReportFile::add write nothing.
std::string reportLine(const RunRecord& r) {
  JsonObject json;
  if (r.kind == RecordKind::TableTransfer) {
    std::vector<std::string> dropped;
    // jsonArray joins values that are already JSON, so each name has to become a string literal
    // first.
    for (const std::string& field : r.droppedFields) dropped.push_back(jsonString(field));
    json.text("source", r.sourcePath)
        .text("destination", r.destinationPath)
        .number("source_count", r.sourceCount)
        .number("destination_count", r.destinationCount)
        .text("content_check", contentCheckName(r.contentCheck))
        .raw("dropped_fields", jsonArray(dropped));
    // Left out when there are no failures, whereas dropped_fields is written even as an empty
    // array.
    if (!r.recordFailures.empty()) {
      std::vector<std::string> failures;
      for (const RecordFailure& f : r.recordFailures) failures.push_back(failureJson(f));
      json.raw("record_failures", jsonArray(failures));
    }
  } else if (r.kind == RecordKind::Message && !r.finding.empty()) {
    json.text("finding", r.finding).text("text", r.text);
  } else if (r.kind == RecordKind::TableReindex) {
    json.text("dictionary", r.dictionary).text("table", r.table).text("action", r.action);
  } else {
    return {};
  }
  json.text("status", statusName(r.status.kind));
  // Only a failure has a code, possibly 0; the empty optional selects the overload that writes
  // null for other statuses.
  if (r.status.kind == StatusKind::Failed) json.number("code", r.status.code);
  else json.number("code", std::optional<long long>());
  return json.text("message", r.status.message).seconds("seconds", r.seconds).str();
}

std::string recordCountColumn(std::optional<long long> count) {
  const std::string digits = std::to_string(count.value_or(0));
  return digits.size() > static_cast<std::size_t>(import_columns::kCount)
             ? std::string(import_columns::kCount, '*')
             : alignRight(digits, import_columns::kCount);
}

std::string importSeparator() { return std::string(100, '='); }

}  // namespace runmodel
