#include "import/table_transfer.h"

#include <chrono>
#include <filesystem>

#include "engine/components/ads_content_check.h"
#include "engine/dbf/file_lookup.h"
#include "engine/error.h"
#include "engine/text.h"
#include "platform/ui/dialogs.h"

namespace brvimp {

namespace {

using platform::ui::MessageKind;

// A protocol line holds one line: the line breaks of a message become blanks there (the
// message box keeps them).
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string trimmedCopy(const std::string& s) { return std::string(engine::trimBlanks(s)); }

// Every occurrence of `what` in `text`, compared without regard to ASCII case, replaced.
std::string replaceAllNoCase(const std::string& text, const std::string& what,
                             const std::string& with) {
  if (what.empty()) return text;
  const std::string lower = engine::dbf::lowerAscii(text);
  const std::string key = engine::dbf::lowerAscii(what);
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, from)) {
    out += text.substr(from, at - from) + with;
    from = at + what.size();
  }
  return out + text.substr(from);
}

// The directory that holds T, for the messages of fOpenTable.
std::string placeOf(const TAdsTable& T) { return T.DatabasePath() + "/" + T.TableName; }

std::string failureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

TableTransfer::TableTransfer(ImportProtocol& protocol, ImportView& view, TfData& data,
                             TransferReport* report)
    : protocol_(protocol), view_(view), data_(data), report_(report) {
  AdsBatchMove.Mode = batCopy;
  AdsBatchMove.AbortOnKeyViol = false;
  AdsBatchMove.AbortOnProblem = false;
  // The content check's source side is summed while the copy stores the records, so the
  // check reads only the destination.
  AdsBatchMove.SumCopiedContent = true;
}

void TableTransfer::PathOld(const std::string& Tablename) {
  data_.tOld.Close();
  data_.tOld.DatabaseName = view_.dirImportText();
  data_.tOld.TableName = Tablename + ".dbf";
}

bool TableTransfer::fOpenTable(TAdsTable& T, std::string& ErrMessage) {
  ErrMessage.clear();
  try {
    T.Open();
    return true;
  } catch (const EADSDatabaseError& e) {
    if (e.ACEErrorCode() == engine::code::TableNotFound) {
      ErrMessage = "Tabuľka " + placeOf(T) + " neexistuje !";
    } else if (e.ACEErrorCode() == engine::code::IndexMustBeRebuilt) {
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
  platform::ui::showMessage(MessageKind::Error, ErrMessage);
  return false;
}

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

std::string TableTransfer::destinationText() const {
  std::string text = data_.tNew.DatabasePath() + "/" + data_.tNew.TableName;
  const std::string exportDir = trimmedCopy(view_.dirExportText());
  if (!exportDir.empty() && text.find(exportDir) != std::string::npos)
    text = replaceAllNoCase(text, exportDir, ".../");
  return text;
}

bool TableTransfer::BatchMoveExecute(const std::string& OldName, const std::string& NewName,
                                     const std::string& Typ) {
  const auto started = std::chrono::steady_clock::now();
  TransferRecord record;
  auto finish = [&](long long destinationCount, const std::string& status) {
    record.destinationCount = destinationCount;
    record.status = status;
    record.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (report_) report_->add(record);
  };

  PathOld(OldName);
  TAdsTable& tOld = data_.tOld;
  TAdsTable& tNew = data_.tNew;
  const std::string name14 = fStrLengthLeft("  " + tOld.TableName, 14);
  const auto sourceFile = engine::dbf::findFileNoCase(tOld.DatabasePath(), tOld.TableName);
  record.source = sourceFile ? sourceFile->string() : tOld.DatabasePath() + "/" + tOld.TableName;

  if (!sourceFile) {
    const std::string status = "?       Pôvodný súbor neexistuje !";
    protocol_.ListBoxItemsAdd(name14 + std::string(73, ' ') + "  " + status);
    finish(-1, status);
    return false;
  }
  std::string message;
  if (!fOpenTable(tOld, message)) {
    const std::string status = "Chyba ! " + oneLine(message);
    protocol_.ListBoxItemsAdd(name14 + std::string(73, ' ') + "  " + status);
    finish(-1, status);
    return false;
  }
  const long long n = tOld.RecordCount();
  record.sourceCount = n;
  const std::string sourceColumns = name14 + "  (" + recordCountColumn(n) + " záz.)  ";
  if (n < 1) {
    const std::string status = "?       Pôvodný súbor je prázdny !";
    protocol_.ListBoxItemsAdd(sourceColumns + std::string(57, ' ') + "  " + status);
    finish(-1, status);
    return false;
  }

  tNew.Close();
  const std::string kind = engine::dbf::lowerAscii(Typ);
  if (kind == "com") tNew.AdsConnection = &data_.ConCom;
  if (kind == "ico") tNew.AdsConnection = &data_.ConIco;
  if (kind == "rok") tNew.AdsConnection = &data_.ConRok;
  tNew.TableName = NewName;
  const std::string destination = destinationText();
  record.destination = tNew.DatabasePath() + "/" + tNew.TableName;
  protocol_.ListBoxItemsAdd(sourceColumns + fStrLengthLeft(destination, 43));
  view_.processEvents();

  bool result = false;
  long long m = 0;
  std::string status;
  record.contentCheck = "not checked";
  if (!fOpenTable(tNew, message)) {
    status = "Chyba ! " + oneLine(message);
  } else {
    std::exception_ptr failure;
    AdsBatchMove.Source = &tOld;
    AdsBatchMove.Destination = &tNew;
    AdsBatchMove.OnCopyProgress = [&](long long copied) {
      view_.recordsCopied(tOld.TableName, copied);
      view_.processEvents();
    };
    try {
      AdsBatchMove.Execute();
      m = tNew.RecordCount();
    } catch (...) {
      failure = std::current_exception();
    }
    AdsBatchMove.OnCopyProgress = nullptr;
    if (failure) {
      const std::string text = failureText(failure);
      status = "Chyba ! " + oneLine(text);
      m = 0;
      platform::ui::showMessage(MessageKind::Error, text);
    } else {
      result = true;
      if (m != n) {
        status = "Chyba ! Počty záznamov nesúhlasia !";
      } else {
        // Equal counts say nothing of the rows themselves; their content must agree too.
        TableContentComparison comparison;
        if (AdsCompareCopiedContents(AdsBatchMove.CopiedContent(), tOld.Handle(), tNew.Handle(),
                                     &comparison) != 0) {
          std::string why;
          AdsGetLastError(nullptr, &why);
          status = "Chyba ! " + oneLine(why);
        } else if (comparison.equal()) {
          status = "Ok";
          record.contentCheck = "equal";
        } else {
          status = kContentDiffers;
          record.contentCheck = "different";
        }
      }
    }
  }
  protocol_.ListBoxLastAdd("  (" + recordCountColumn(m) + " záz.)" + "  " + status);
  view_.processEvents();
  finish(m, status);
  return result;
}

}  // namespace brvimp
