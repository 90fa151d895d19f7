// A run's protocol as records: each line the window, the log, the terminal and the report
// show is one record of a kind, with its columns as fields and a status. Everything a reader
// needs to know (colour, exit status, report) comes from the fields, never from the text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace runmodel {

enum class RecordKind {
  RunHeader,      // a line of the run's header (title, directories, rule)
  Heading,        // a dictionary or a group of steps, completed by its status
  TableTransfer,  // one DOS table copied into a dictionary table (import)
  TableReindex,   // one table's indexes rebuilt or checked (reindex)
  Message,        // a line of its own under a heading (a refused catalogue row, a finding)
  Summary,        // the run's result lines
  Footer,         // the rule that ends a run
};

enum class StatusKind {
  None,     // the record has no status (header, footer, plain lines)
  Pending,  // begun, not yet completed
  Ok,
  Failed,   // with the engine's error code (0 when not an engine error) and its message
  Skipped,  // not done, with the reason
  Refused,  // input that does not fit was turned away, with the reason
};

struct Status {
  StatusKind kind = StatusKind::None;
  int code = 0;         // Failed: the engine's error code, 0 when none
  std::string message;  // Failed: the error's message; Skipped, Refused: the reason
  // Skipped: skipped because something it depends on failed (not because there was nothing
  // to do): the run counts it as a failure.
  bool becauseOfFailure = false;

  static Status none() { return {}; }
  static Status pending() { return {StatusKind::Pending, 0, {}, false}; }
  static Status ok() { return {StatusKind::Ok, 0, {}, false}; }
  static Status failed(std::string message, int code = 0) {
    return {StatusKind::Failed, code, std::move(message), false};
  }
  static Status skipped(std::string reason, bool becauseOfFailure = false) {
    return {StatusKind::Skipped, 0, std::move(reason), becauseOfFailure};
  }
  static Status refused(std::string reason) {
    return {StatusKind::Refused, 0, std::move(reason), false};
  }

  // Whether this status makes the run's exit status nonzero.
  bool countsAsFailure() const {
    return kind == StatusKind::Failed || kind == StatusKind::Refused ||
           (kind == StatusKind::Skipped && becauseOfFailure);
  }
};

// How the copied rows compared with the source's (import).
enum class ContentCheck { NotChecked, Equal, Different };

// One record of a DOS table that a copy would refuse (the export check lists every one).
struct RecordFailure {
  long long record = 0;  // the DOS table's record number
  std::string field;     // the field whose value is refused; empty for a whole-row refusal
  std::string value;     // the value as read, as text ("" for a null)
  std::string reason;    // the engine's message
  int code = 0;          // the engine's error code
  // A duplicate key: the earlier record that holds the same key, and the unique index.
  std::optional<long long> earlierRecord;
  std::string index;
};

struct RunRecord {
  RecordKind kind = RecordKind::Message;
  // RunHeader, Heading, Message, Summary, Footer: the line's text (a heading's without its
  // status). Text from outside may be in it; every rendering makes it printable.
  std::string text;

  // TableTransfer
  std::string source;                       // the DOS file's name as shown ("k118cale.dbf")
  std::string sourcePath;                   // its full path
  std::optional<long long> sourceCount;     // unknown when the source was not opened
  std::string destination;                  // the destination as shown (shortened path)
  std::string destinationPath;              // the destination table's full path
  std::optional<long long> destinationCount;  // none when no copy ran
  ContentCheck contentCheck = ContentCheck::NotChecked;
  // Fields of the DOS table that no destination field takes: the copy pairs fields by name
  // and leaves these out, and the content check compares only the destination's fields.
  std::vector<std::string> droppedFields;
  // The export check: every record the copy would refuse, in record order.
  std::vector<RecordFailure> recordFailures;

  // TableReindex (and a reindex dictionary heading: dictionary only)
  std::string dictionary;  // the dictionary's directory or file
  std::string table;       // the table's name
  std::string action;      // what was done to it ("reindexed", "checked", ...)
  std::string detail;      // the reindex line's middle column

  // Message: a finding a report names ("code_page", "index"), so that it is reported too;
  // empty for a plain line.
  std::string finding;

  Status status;
  double seconds = 0;  // how long the step took, when timed
};

// A record of kind `kind` with only its text.
RunRecord textRecord(RecordKind kind, std::string text, Status status = Status::none());

}  // namespace runmodel
