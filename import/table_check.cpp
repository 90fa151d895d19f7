#include "import/table_check.h"

#include <charconv>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "engine/base/content_sum.h"
#include "engine/base/error.h"
#include "engine/base/field_values.h"
#include "engine/base/text.h"
#include "engine/dbf/file_lookup.h"
#include "import/field_pairing.h"
#include "import/table_transfer.h"

namespace brvimp {

namespace {

using runmodel::RecordFailure;
using runmodel::Status;

// A value as the report shows it: text as it is, numbers in their shortest form, "" for null.
std::string valueText(const engine::Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, *d);
    return std::string(buf, r.ptr);
  }
  return {};
}

// The DOS reader names a value it cannot read in quotes in its message (a date that does not
// exist, a number field that holds no number): that quoted text is the value as read.
std::string quotedValue(const std::string& message) {
  const std::size_t open = message.rfind(": \"");
  if (open == std::string::npos) return {};
  const std::size_t close = message.find('"', open + 3);
  return close == std::string::npos ? std::string() : message.substr(open + 3, close - open - 3);
}

// A unique index of the destination: its tag, its fields (most significant first), and a
// cursor of its own on the scratch table in its order, so that finding a key costs one
// search and never a reload of the table's order.
struct UniqueIndex {
  std::string tag;
  std::vector<int> fields;
  std::unique_ptr<TAdsTable> probe;
};

// Opened while the scratch table is empty.
std::vector<UniqueIndex> uniqueIndexes(TAdsConnection& scratch, const std::string& table,
                                       const engine::Cursor& destination) {
  std::vector<UniqueIndex> out;
  for (const engine::IndexDef& index : destination.indexes()) {
    if (!index.unique()) continue;
    auto probe = std::make_unique<TAdsTable>(&scratch);
    probe->TableName = table;
    probe->Open();
    probe->SetIndexName(index.tag);
    out.push_back({index.tag, probe->Handle()->indexFields(), std::move(probe)});
  }
  return out;
}

// The content hash of a key's values: equal for a value as converted and as stored.
std::uint64_t keyHash(const std::vector<engine::Value>& values) {
  engine::RowHash hash;
  for (const engine::Value& v : values) hash.value(v);
  return hash.digest();
}

std::vector<engine::Value> keyOf(const UniqueIndex& index, const std::vector<engine::Value>& row) {
  std::vector<engine::Value> key;
  for (int field : index.fields) key.push_back(row[static_cast<std::size_t>(field)]);
  return key;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ";") + part;
  return out;
}

// Closes the source however the check of a table ends, and lets later opens share it again.
struct SourceClosed {
  TAdsTable& table;
  ~SourceClosed() {
    table.Close();
    table.Exclusive = false;
  }
};

}  // namespace

TableCheck::TableCheck(TAdsTable& source, TAdsTable& destination)
    : source_(source), destination_(destination) {
  // The import's batch move, without the content sum its content check needs.
  copy_.Mode = batCopy;
  copy_.AbortOnKeyViol = false;
  copy_.AbortOnProblem = false;
}

bool TableCheck::openSource(TableCheckResult& result, Status& status) {
  try {
    source_.Open();
    return true;
  } catch (const EADSDatabaseError& e) {
    if (e.ACEErrorCode() == engine::code::IndexMustBeRebuilt) {
      // The import rebuilds such an index on an exclusive open and then copies; the check
      // writes nothing, so it reads the records through an exclusive open without the index.
      runmodel::RunRecord finding = runmodel::textRecord(
          runmodel::RecordKind::Message,
          "    Index tabuľky " + source_.TableName +
              " nesúhlasí so záznamami: import ho pred prenosom znovu vytvorí (" + e.what() +
              ")");
      finding.finding = "index";
      result.findings.push_back(std::move(finding));
      try {
        source_.Close();
        source_.Exclusive = true;
        source_.Open();
        return true;
      } catch (const std::exception& again) {
        status = Status::failed("Tabuľka " + source_.DatabasePath() + "/" + source_.TableName +
                                    "\r\r" + again.what(),
                                engine::code::IndexMustBeRebuilt);
        return false;
      }
    }
  } catch (const std::exception&) {
    // Reported below as the import reports it.
  }
  source_.Close();
  std::string message;
  int code = 0;
  if (TableTransfer::fOpenTable(source_, message, &code)) return true;
  status = Status::failed(message, code);
  return false;
}

TableCheckResult TableCheck::check(const std::string& exportDir, const std::string& OldName,
                                   const std::string& NewName, TAdsConnection& scratch,
                                   const std::string& shownDestination,
                                   const std::string& destinationPath) {
  const auto started = std::chrono::steady_clock::now();
  TableCheckResult result;
  runmodel::RunRecord& record = result.transfer;
  record.kind = runmodel::RecordKind::TableTransfer;
  auto finish = [&](Status status) {
    record.status = std::move(status);
    record.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
  };

  source_.Close();
  source_.Exclusive = false;
  source_.DatabaseName = exportDir;
  source_.TableName = OldName + ".dbf";
  SourceClosed closed{source_};
  const auto sourceFile = engine::dbf::findFileNoCase(source_.DatabasePath(), source_.TableName);
  record.source = source_.TableName;
  record.sourcePath =
      sourceFile ? sourceFile->string() : source_.DatabasePath() + "/" + source_.TableName;
  if (!sourceFile) return finish(Status::skipped(kSourceMissing, true));
  Status status;
  if (!openSource(result, status)) return finish(status);
  const long long n = source_.RecordCount();
  record.sourceCount = n;
  if (n < 1) return finish(Status::skipped(kSourceEmpty));

  destination_.Close();
  destination_.AdsConnection = &scratch;
  destination_.TableName = NewName;
  record.destination = shownDestination;
  record.destinationPath = destinationPath;
  std::string message;
  int code = 0;
  if (!TableTransfer::fOpenTable(destination_, message, &code)) {
    record.destinationCount = 0;
    return finish(Status::failed(message, code));
  }
  record.droppedFields = droppedSourceFields(*source_.Handle(), *destination_.Handle());

  // The import's own copy decides the table's status: what it refuses, and how.
  std::exception_ptr failure;
  long long m = 0;
  copy_.Source = &source_;
  copy_.Destination = &destination_;
  try {
    copy_.Execute();
    m = destination_.RecordCount();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    status = Status::failed(failureText(failure), engineCodeOf(failure));
    m = 0;
    record.recordFailures = refusedRecords(scratch);
  } else {
    result.ran = true;
    status = m == n ? Status::ok() : Status::failed(kCountsDiffer);
  }
  destination_.Close();
  record.destinationCount = m;
  return finish(status);
}

std::vector<RecordFailure> TableCheck::refusedRecords(TAdsConnection& scratch) {
  if (!destination_.Active()) destination_.Open();
  engine::Cursor& source = *source_.Handle();
  engine::Cursor& destination = *destination_.Handle();
  const std::vector<engine::FieldDef>& fields = destination.fields();
  const std::string table = destination.tableName();
  std::vector<int> sourceOf;
  for (const engine::FieldDef& f : fields) sourceOf.push_back(source.fieldIndex(f.name));

  std::vector<RecordFailure> failures;
  std::set<long long> refused;  // records the scratch table did not take

  scratch.BeginTransaction();
  struct RolledBack {
    TAdsConnection& connection;
    ~RolledBack() {
      try {
        if (connection.InTransaction()) connection.Rollback();
      } catch (const std::exception&) {
        // The scratch dictionary is thrown away with its directory.
      }
    }
  } rolledBack{scratch};
  scratch.Execute("delete from " + engine::quoteName(table));
  const std::vector<UniqueIndex> unique = uniqueIndexes(scratch, table, destination);
  // A duplicate whose earlier record is still to be named: by unique index, the stored key's
  // hash and the failures that repeat it.
  std::vector<std::unordered_map<std::uint64_t, std::vector<std::size_t>>> earlierOf(unique.size());

  std::vector<engine::Value> row(fields.size());
  std::int64_t ordinal = 0;
  auto recordNumber = [&] { return source.ownRecordNumber().value_or(ordinal); };
  for (source.first(); !source.eof(); source.next()) {
    ++ordinal;
    const long long recno = recordNumber();
    bool bad = false;
    for (std::size_t d = 0; d < fields.size(); ++d) {
      if (sourceOf[d] < 0) continue;
      engine::Value v;
      try {
        v = source.value(sourceOf[d]);
      } catch (const engine::Error& e) {
        const std::string field = source.fields()[static_cast<std::size_t>(sourceOf[d])].name;
        failures.push_back({recno, field, quotedValue(e.what()), e.what(), e.code(), {}, {}});
        bad = true;
        continue;
      }
      try {
        row[d] = engine::normalizeForField(table, fields[d], v);
      } catch (const engine::Error& e) {
        failures.push_back({recno, fields[d].name, valueText(v), e.what(), e.code(), {}, {}});
        bad = true;
      }
    }
    if (bad) {
      refused.insert(recno);
      continue;
    }
    try {
      destination.append();
      for (std::size_t d = 0; d < fields.size(); ++d)
        if (sourceOf[d] >= 0) destination.setValue(static_cast<int>(d), row[d]);
      destination.post();
      continue;
    } catch (const engine::Error& e) {
      if (destination.state() != engine::RecordState::Browse) destination.cancel();
      refused.insert(recno);
      RecordFailure f{recno, {}, {}, e.what(), e.code(), {}, {}};
      if (e.code() == engine::code::KeyViolation) {
        for (std::size_t u = 0; u < unique.size(); ++u) {
          engine::Cursor& probe = *unique[u].probe->Handle();
          const std::vector<engine::Value> key = keyOf(unique[u], row);
          if (!probe.findKey(key)) continue;
          std::vector<std::string> names, values;
          std::vector<engine::Value> stored;
          for (std::size_t k = 0; k < key.size(); ++k) {
            const int field = unique[u].fields[k];
            names.push_back(fields[static_cast<std::size_t>(field)].name);
            values.push_back(valueText(key[k]));
            stored.push_back(probe.value(field));
          }
          f.field = joined(names);
          f.value = joined(values);
          f.index = unique[u].tag;
          earlierOf[u][keyHash(stored)].push_back(failures.size());
          break;
        }
      }
      failures.push_back(std::move(f));
    }
  }

  // The earlier record of each duplicate: the first record the scratch table took whose key,
  // as stored, is the one the index found.
  bool pending = false;
  for (const auto& byKey : earlierOf) pending = pending || !byKey.empty();
  ordinal = 0;
  for (source.first(); pending && !source.eof(); source.next()) {
    ++ordinal;
    const long long recno = recordNumber();
    if (refused.count(recno)) continue;
    pending = false;
    for (std::size_t u = 0; u < unique.size(); ++u) {
      if (earlierOf[u].empty()) continue;
      std::vector<engine::Value> key;
      for (int field : unique[u].fields) {
        const int from = sourceOf[static_cast<std::size_t>(field)];
        key.push_back(from < 0 ? engine::Value{}
                               : engine::normalizeForField(
                                     table, fields[static_cast<std::size_t>(field)],
                                     source.value(from)));
      }
      const auto found = earlierOf[u].find(keyHash(key));
      if (found != earlierOf[u].end()) {
        for (std::size_t i : found->second) {
          RecordFailure& f = failures[i];
          f.earlierRecord = recno;
          f.reason = "the key of record " + std::to_string(recno) + " again (unique index " +
                     f.index + ")";
        }
        earlierOf[u].erase(found);
      }
      pending = pending || !earlierOf[u].empty();
    }
  }
  return failures;
}

}  // namespace brvimp
