/*
 * Makes a record from a kind, a text and a status, leaving the other fields at their defaults.
 */
#include "shared/run/run_record.h"

namespace runmodel {

RunRecord textRecord(RecordKind kind, std::string text, Status status) {
  RunRecord record;
  record.kind = kind;
  record.text = std::move(text);
  record.status = std::move(status);
  return record;
}

}  // namespace runmodel
