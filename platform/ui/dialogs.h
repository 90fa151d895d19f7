// The dialog service: every message box of the programs goes through it.
//
// A message has a kind (with its Slovak title), a text and a set of buttons. The programs
// call showMessage(); which service shows it is chosen once: message boxes on the desktop,
// standard error for unattended runs, or a scripted service in tests that records every
// message and gives the answers queued for it.
//
// Messages are shown by the user-interface thread alone: while an application object exists,
// showMessage() from any other thread is a programming error (a worker must hand its
// dialogs over to that thread): an assertion in debug builds, DialogFromWrongThread in
// release builds, whatever the service in use.
#pragma once

#include <deque>
#include <iosfwd>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// Plain: a bare message without icon, titled with the application's name.
enum class MessageKind { Warning, Error, Information, Confirmation, Plain };
enum class MessageButtons { Ok, YesNo, AbortRetry };
enum class MessageAnswer { Ok, Yes, No, Abort, Retry };

struct Message {
  MessageKind kind = MessageKind::Information;
  std::string title;                // "Upozornenie", "Chyba", "Informácia", "Potvrdenie"; Plain: ""
  std::string text;                 // as the program gave it; a CR is a line break
  MessageButtons buttons = MessageButtons::Ok;
  std::vector<std::string> labels;  // "OK" / "&Áno", "&Nie" / "&Prerušiť", "&Opakovať"

  bool operator==(const Message&) const = default;
};

std::string messageTitle(MessageKind kind);
std::vector<std::string> buttonLabels(MessageButtons buttons);
std::vector<MessageAnswer> buttonAnswers(MessageButtons buttons);  // in the labels' order

// The answer of a dialog closed without a choice: the one that does not go on.
MessageAnswer cancelAnswer(MessageButtons buttons);

// The text with each CR, LF or CR LF as one "\n".
std::string withLineBreaks(std::string_view text);

// A label without its "&" accelerator marks ("&Áno" -> "Áno").
std::string withoutAccelerator(std::string_view label);

Message makeMessage(MessageKind kind, std::string_view text,
                    MessageButtons buttons = MessageButtons::Ok);

class DialogService {
 public:
  virtual ~DialogService() = default;
  // Shows the message modally and returns the user's answer.
  virtual MessageAnswer show(const Message& message) = 0;
};

// The service in use; until a program sets one, messages go to standard error.
DialogService& dialogService();
// Sets the service (nullptr: back to standard error). The caller keeps it alive.
void setDialogService(DialogService* service);

// Thrown (release builds) for a message shown from a thread other than the user-interface
// thread.
class DialogFromWrongThread : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Shows a message through the service in use.
MessageAnswer showMessage(MessageKind kind, std::string_view text,
                          MessageButtons buttons = MessageButtons::Ok);

// For tests: records every message, answers from a queue. With nothing queued it answers
// as if the dialog had been closed without a choice (cancelAnswer).
class ScriptedDialogService : public DialogService {
 public:
  void queueAnswer(MessageAnswer answer);
  MessageAnswer show(const Message& message) override;

  std::vector<Message> messages() const;
  std::size_t pendingAnswers() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::deque<MessageAnswer> answers_;
};

// For unattended runs: writes "<title>: <text>" to a stream (standard error by default);
// questions get a fixed answer, which is written too.
class ConsoleDialogService : public DialogService {
 public:
  ConsoleDialogService();
  explicit ConsoleDialogService(std::ostream& out, MessageAnswer yesNoAnswer = MessageAnswer::No,
                                MessageAnswer abortRetryAnswer = MessageAnswer::Abort);
  MessageAnswer show(const Message& message) override;

 private:
  std::ostream& out_;
  MessageAnswer yesNoAnswer_;
  MessageAnswer abortRetryAnswer_;
};

// Installs a service for the lifetime of a scope and puts the previous one back after it.
class ScopedDialogService {
 public:
  explicit ScopedDialogService(DialogService& service);
  ~ScopedDialogService();
  ScopedDialogService(const ScopedDialogService&) = delete;
  ScopedDialogService& operator=(const ScopedDialogService&) = delete;

 private:
  DialogService* previous_;
};

}  // namespace platform::ui
