/*
 * Builds the text of an error report, writes it to a file and shows the error in a message box.
 * pErrorSave() takes the time from errorTimestamp() and lets reportLines() assemble the text, to
 * which appendDataSetBlock() adds the details of the query or table involved. The file's content
 * is replaced, not appended to, so it holds just the latest error.
 */
#include "import/error_report.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"
#include "platform/atomic_file.h"
#include "platform/ui/dialogs.h"

namespace brvimp {

namespace {

// The path of a connection component as its ConnectPath holds it (also when it is not
// connected any more).
std::string connectionPath(const TAdsConnection& c) {
  // A live connection is asked for its path; a closed one has only the configured ConnectPath left
  // to show.
  return c.IsConnected() ? c.GetConnectionPath() : c.ConnectPath;
}

// std::monostate means that no data set was given, while a query or table pointer that is null
// falls through to the last branch and gets a different NIL line. A pointer that is not null must
// refer to a living component, as its fields are read here.
void appendDataSetBlock(std::vector<std::string>& lines, DataSetRef D) {
  if (std::holds_alternative<std::monostate>(D)) {
    lines.push_back("DataSet.SQL : NIL ");
  } else if (const TAdsQuery* const* q = std::get_if<const TAdsQuery*>(&D); q && *q) {
    const TAdsQuery& query = **q;
    lines.push_back(query.AdsConnection
                        ? "Query.AdsConnectionPath : " + connectionPath(*query.AdsConnection)
                        : "Query.DatabaseName      : " + query.DatabaseName);
    lines.push_back(" ");
    lines.push_back("Query.SQL :");
    for (int i = 0; i < query.SQL.Count(); ++i) lines.push_back(query.SQL[i]);
  } else if (const TAdsTable* const* t = std::get_if<const TAdsTable*>(&D); t && *t) {
    const TAdsTable& table = **t;
    lines.push_back(table.AdsConnection
                        ? "Table.AdsConnectionPath : " + connectionPath(*table.AdsConnection)
                        : "Table.DatabaseName      : " + table.DatabaseName);
    lines.push_back(" ");
    lines.push_back("Table.TableName : " + table.TableName);
  } else {
    lines.push_back("Query OR Table.SQL : NIL ");
  }
}

}  // namespace

ErrorReporter::ErrorReporter(std::string pathRoot, std::string fileVersion,
                             std::string fileDescription)
    : pathRoot_(std::move(pathRoot)),
      fileVersion_(std::move(fileVersion)),
      fileDescription_(std::move(fileDescription)) {}

std::filesystem::path ErrorReporter::reportFile() const {
  // Plain concatenation: a root of "/data/" gives "/data/_errors.txt", so the root must bring its
  // own separator.
  return std::filesystem::path(pathRoot_ + "_errors.txt");
}

std::vector<std::string> ErrorReporter::reportLines(const std::string& Txt,
                                                    const std::string& EMessage, DataSetRef D,
                                                    const std::string& now) const {
  std::vector<std::string> lines = {
      "Verzia programu: v" + fileVersion_ + " zo dňa " + fileDescription_,
      " ",
      "Dátum chyby    : " + now,
      " ",
      "Chybová správa : ",
      Txt,
      " ",
      "Error message : ",
      EMessage,
      " ",
  };
  appendDataSetBlock(lines, D);
  return lines;
}

void ErrorReporter::pErrorSave(const std::string& Txt, const std::string& EMessage,
                               DataSetRef D) const {
  std::string content;
  // Each line gets its CR LF here, the last one too.
  for (const std::string& line : reportLines(Txt, EMessage, D, errorTimestamp()))
    content += line + "\r\n";
  // A report that cannot be written must not hide the error: the message still follows.
  platform::replaceFileContent(reportFile(), content);
  platform::ui::showMessage(platform::ui::MessageKind::Error, Txt + "\r\r" + EMessage);
}

std::string errorTimestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps the part within the second: 1500042 ms since the epoch gives 42, printed
  // as 042.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[96];
  // tm_mon counts from 0 and tm_year from 1900, so 0 and 99 print as 01 and 1999.
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d:%03d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

}  // namespace brvimp
