/*
 * Copies one DOS table at a time into a table of a new dictionary and records how it went.
 * BatchMoveExecute is the main path: it points tOld at the source file, opens it, binds tNew to
 * one of three connections, runs the batch move, then compares the counts and, when they agree,
 * the content. Both table components belong to the shared TfData and are closed and pointed anew
 * for each transfer, so transfers must run one after another. The outcome goes to the protocol and
 * to lastStatus_. fOpenTable and the two failure helpers use no object state, and the export check
 * calls them too.
 */
#include "import/table_transfer.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/components/ads_content_check.h"
#include "engine/dbf/file_lookup.h"
#include "import/field_pairing.h"
#include "platform/ui/dialogs.h"

namespace brvimp {

namespace {

using platform::ui::MessageKind;

std::string trimmedCopy(const std::string& s) { return std::string(engine::trimBlanks(s)); }

// Every occurrence of `what` in `text`, compared without regard to ASCII case, replaced.
std::string replaceAllNoCase(const std::string& text, const std::string& what,
                             const std::string& with) {
  // An empty key would be found at every position without moving the search on, so the loop below
  // would never end.
  if (what.empty()) return text;
  const std::string lower = engine::dbf::lowerAscii(text);
  const std::string key = engine::dbf::lowerAscii(what);
  std::string out;
  std::size_t from = 0;
  // The search runs on the lowered copy but the cuts are made in the original text, so both must
  // have the same length. With "D:/New/Rok/T1", key "d:/new/" and ".../", the match at 0 sets from
  // to 7 and the result is ".../Rok/T1".
  for (std::size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, from)) {
    out += text.substr(from, at - from) + with;
    from = at + what.size();
  }
  return out + text.substr(from);
}

// The directory that holds T, for the messages of fOpenTable.
std::string placeOf(const TAdsTable& T) { return T.DatabasePath() + "/" + T.TableName; }

}  // namespace

// The pointer must hold an exception, since rethrowing a null one is undefined. Rethrowing is how
// the stored failure gets its type back for the handlers.
int engineCodeOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const EADSDatabaseError& e) {
    return static_cast<int>(e.ACEErrorCode());
  } catch (...) {
    return 0;
  }
}

std::string failureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// The protocol, view and data are kept by reference and must outlive this object. The batch move
// settings made here hold for every transfer; source, destination and progress callback are set
// anew each time.
TableTransfer::TableTransfer(ImportProtocol& protocol, ImportView& view, TfData& data)
    : protocol_(protocol), view_(view), data_(data) {
  AdsBatchMove.Mode = batCopy;
  AdsBatchMove.AbortOnKeyViol = false;
  AdsBatchMove.AbortOnProblem = false;
  // The content check's source side is summed while the copy stores the records, so the
  // check reads only the destination.
  AdsBatchMove.SumCopiedContent = true;
}

// Leaves tOld closed. The directory is read from the view on each call, so a changed text takes
// effect with the next transfer.
void TableTransfer::PathOld(const std::string& Tablename) {
  data_.tOld.Close();
  data_.tOld.DatabaseName = view_.dirImportText();
  data_.tOld.TableName = Tablename + ".dbf";
}

bool TableTransfer::fOpenTable(TAdsTable& T, std::string& ErrMessage, int* engineCode) {
  ErrMessage.clear();
  if (engineCode) *engineCode = 0;
  try {
    T.Open();
    return true;
  } catch (const EADSDatabaseError& e) {
    if (engineCode) *engineCode = static_cast<int>(e.ACEErrorCode());
    if (e.ACEErrorCode() == engine::code::TableNotFound) {
      ErrMessage = "Tabuľka " + placeOf(T) + " neexistuje !";
    } else if (e.ACEErrorCode() == engine::code::IndexMustBeRebuilt) {
      // One retry only. ReindexTable leaves the table closed and no longer exclusive, so the
      // second open is an ordinary shared one. If the retry fails, the text comes from the second
      // error while engineCode keeps the first one's code; read the code only when the result is
      // false.
      try {
        ReindexTable(T);
        T.Open();
        return true;
      } catch (const std::exception& again) {
        ErrMessage = "Tabuľka " + placeOf(T) + "\r\r" + again.what();
      }
    } else {
      ErrMessage = "Tabuľka " + placeOf(T) + "\r\r" + e.what();
    }
  } catch (const std::exception& e) {
    ErrMessage = "POZOR ! Chyba pri otváraní tabuľky " + placeOf(T) + " !\r\r" + e.what();
  } catch (...) {
    ErrMessage = "POZOR ! Chyba pri otváraní tabuľky " + placeOf(T) + " !\r\runknown error";
  }
  // Only failures get here, since both successful opens return earlier.
  platform::ui::showMessage(MessageKind::Error, ErrMessage);
  return false;
}

// T is closed again on return, after success as well as after an error, so the caller has to open
// it.
void TableTransfer::ReindexTable(TAdsTable& T) {
  T.Close();
  T.Exclusive = true;
  // The exclusive setting is cleared however the rebuild ends, so that no later open of the
  // table shuts others out.
  struct Shared {
    TAdsTable& t;
    ~Shared() {
      t.Close();
      t.Exclusive = false;
    }
  } shared{T};
  T.Open();
  T.AdsReindex();
}

// Reads tNew as it stands, so the connection and table name must be set first.
std::string TableTransfer::destinationText() const {
  std::string text = data_.tNew.DatabasePath() + "/" + data_.tNew.TableName;
  const std::string exportDir = trimmedCopy(view_.dirExportText());
  if (!exportDir.empty() && text.find(exportDir) != std::string::npos)
    text = replaceAllNoCase(text, exportDir, ".../");
  return text;
}

// Opens nothing and does not look for the file: the path is put together from the directory and
// name, and no counts are set.
void TableTransfer::skipTransfer(const std::string& OldName, const std::string& reason,
                                 bool becauseOfFailure) {
  PathOld(OldName);
  runmodel::RunRecord record;
  record.kind = runmodel::RecordKind::TableTransfer;
  record.source = data_.tOld.TableName;
  record.sourcePath = data_.tOld.DatabasePath() + "/" + data_.tOld.TableName;
  lastStatus_ = runmodel::Status::skipped(reason, becauseOfFailure);
  record.status = lastStatus_;
  protocol_.add(std::move(record));
}

bool TableTransfer::BatchMoveExecute(const std::string& OldName, const std::string& NewName,
                                     const std::string& Typ) {
  using runmodel::Status;
  const auto started = std::chrono::steady_clock::now();
  runmodel::RunRecord record;
  record.kind = runmodel::RecordKind::TableTransfer;
  std::optional<std::size_t> shown;  // the record's number once its line is shown
  // Works on the record by reference, so whatever was filled in before the call is written. Before
  // the pending line exists it adds a record; afterwards it updates that one, so a transfer never
  // leaves two.
  auto finish = [&](Status status) {
    record.status = status;
    record.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    lastStatus_ = status;
    if (shown) protocol_.update(*shown, record);
    else protocol_.add(record);
  };

  PathOld(OldName);
  TAdsTable& tOld = data_.tOld;
  TAdsTable& tNew = data_.tNew;
  const auto sourceFile = engine::dbf::findFileNoCase(tOld.DatabasePath(), tOld.TableName);
  record.source = tOld.TableName;
  record.sourcePath =
      sourceFile ? sourceFile->string() : tOld.DatabasePath() + "/" + tOld.TableName;

  if (!sourceFile) {
    // Every table of a year is exported, empty or not: a missing one is an incomplete export.
    finish(Status::skipped(kSourceMissing, true));
    return false;
  }
  std::string message;
  int code = 0;
  if (!fOpenTable(tOld, message, &code)) {
    finish(Status::failed(message, code));
    return false;
  }
  const long long n = tOld.RecordCount();
  record.sourceCount = n;
  if (n < 1) {
    finish(Status::skipped(kSourceEmpty));
    return false;
  }

  // Closed before it is bound to another connection. Typ must be one of the three kinds, because
  // any other text leaves the connection of the previous transfer in place.
  tNew.Close();
  const std::string kind = engine::dbf::lowerAscii(Typ);
  if (kind == "com") tNew.AdsConnection = &data_.ConCom;
  if (kind == "ico") tNew.AdsConnection = &data_.ConIco;
  if (kind == "rok") tNew.AdsConnection = &data_.ConRok;
  tNew.TableName = NewName;
  record.destination = destinationText();
  record.destinationPath = tNew.DatabasePath() + "/" + tNew.TableName;
  // The line is shown as pending before the long copy starts, and finish completes it later.
  record.status = Status::pending();
  shown = protocol_.add(record);
  view_.processEvents();

  bool result = false;
  long long m = 0;
  Status status;
  if (!fOpenTable(tNew, message, &code)) {
    status = Status::failed(message, code);
  } else {
    record.droppedFields = droppedSourceFields(*tOld.Handle(), *tNew.Handle());
    std::exception_ptr failure;
    AdsBatchMove.Source = &tOld;
    AdsBatchMove.Destination = &tNew;
    AdsBatchMove.OnCopyProgress = [&](long long copied) {
      view_.recordsCopied(tOld.TableName, copied);
      view_.processEvents();
    };
    // A failure is stored instead of handled in place, so that the progress callback, which refers
    // to locals of this call, is cleared on both paths. A failing RecordCount counts as a failed
    // copy.
    try {
      AdsBatchMove.Execute();
      m = tNew.RecordCount();
    } catch (...) {
      failure = std::current_exception();
    }
    AdsBatchMove.OnCopyProgress = nullptr;
    if (failure) {
      const std::string text = failureText(failure);
      status = Status::failed(text, engineCodeOf(failure));
      m = 0;
      platform::ui::showMessage(MessageKind::Error, text);
    } else {
      // True says only that the copy ran. With n = 100 and m = 98 the method returns true while
      // lastStatus_ is failed with kCountsDiffer, and the content is not compared.
      result = true;
      if (m != n) {
        status = Status::failed(kCountsDiffer);
      } else {
        // Equal counts say nothing of the rows themselves; their content must agree too.
        TableContentComparison comparison;
        // A nonzero result means the comparison itself failed: the engine's last error becomes the
        // status and contentCheck stays unset, as neither equal nor different was established.
        if (AdsCompareCopiedContents(AdsBatchMove.CopiedContent(), tOld.Handle(), tNew.Handle(),
                                     &comparison) != 0) {
          std::string why;
          UNSIGNED32 engineCode = 0;
          AdsGetLastError(&engineCode, &why);
          status = Status::failed(why, static_cast<int>(engineCode));
        } else if (comparison.equal()) {
          status = Status::ok();
          record.contentCheck = runmodel::ContentCheck::Equal;
        } else {
          status = Status::failed(kContentDiffers);
          record.contentCheck = runmodel::ContentCheck::Different;
        }
      }
    }
  }
  // Still 0 when the destination could not be opened or the copy failed.
  record.destinationCount = m;
  finish(status);
  view_.processEvents();
  return result;
}

}  // namespace brvimp
