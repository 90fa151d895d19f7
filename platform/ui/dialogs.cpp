/*
 * Builds messages and passes them to whichever dialog service is installed. showMessage checks the
 * calling thread, lets makeMessage fill in title and labels, and hands the result to
 * dialogService(), which falls back to a console service when none is set. The installed service
 * is one process-wide pointer that does not own its target; ScopedDialogService swaps it for a
 * scope. Labels and answers are two parallel lists joined by index, which the services rely on
 * when they turn a button into an answer.
 */
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cassert>
#include <iostream>

namespace platform::ui {
namespace {

// Being atomic protects the pointer alone; the service behind it must outlive the calls still
// using it.
std::atomic<DialogService*> g_service{nullptr};

DialogService& standardErrorService() {
  // Built on first use, which C++ makes thread-safe, so no static initialisation order matters.
  static ConsoleDialogService service;
  return service;
}

}  // namespace

std::string messageTitle(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning: return "Upozornenie";
    case MessageKind::Error: return "Chyba";
    case MessageKind::Information: return "Informácia";
    case MessageKind::Confirmation: return "Potvrdenie";
    case MessageKind::Plain: return "";
  }
  return {};
}

std::vector<std::string> buttonLabels(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return {"OK"};
    case MessageButtons::YesNo: return {"&Áno", "&Nie"};
    case MessageButtons::AbortRetry: return {"&Prerušiť", "&Opakovať"};
  }
  return {};
}

// Position i here must match position i in buttonLabels; a changed order in one of them would give
// a button the wrong meaning.
std::vector<MessageAnswer> buttonAnswers(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return {MessageAnswer::Ok};
    case MessageButtons::YesNo: return {MessageAnswer::Yes, MessageAnswer::No};
    case MessageButtons::AbortRetry: return {MessageAnswer::Abort, MessageAnswer::Retry};
  }
  return {};
}

MessageAnswer cancelAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::AbortRetry: return MessageAnswer::Abort;
  }
  return MessageAnswer::Ok;
}

std::string withLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR takes a following LF with it, so "a\r\nb\rc" becomes "a\nb\nc"; a lone LF is copied by
    // the other branch.
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string withoutAccelerator(std::string_view label) {
  std::string out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    // A "&" at the very end marks nothing and is kept.
    if (label[i] == '&' && i + 1 < label.size()) ++i;  // "&&" stands for one "&"
    out += label[i];
  }
  return out;
}

Message makeMessage(MessageKind kind, std::string_view text, MessageButtons buttons) {
  return Message{kind, messageTitle(kind), std::string(text), buttons, buttonLabels(buttons)};
}

DialogService& dialogService() {
  DialogService* s = g_service.load();
  return s ? *s : standardErrorService();
}

void setDialogService(DialogService* service) {
  g_service.store(service);
}

MessageAnswer showMessage(MessageKind kind, std::string_view text, MessageButtons buttons) {
  const QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no user-interface thread to compare with, so calls from
  // any thread pass, as a program without Qt's event loop needs.
  const bool onUserInterfaceThread = !app || app->thread() == QThread::currentThread();
  assert(onUserInterfaceThread && "a message shown from a thread other than the UI thread");
  if (!onUserInterfaceThread)
    throw DialogFromWrongThread("message \"" + std::string(text.substr(0, 80)) +
                                "\" shown from a thread other than the user-interface thread");
  return dialogService().show(makeMessage(kind, text, buttons));
}

void ScriptedDialogService::queueAnswer(MessageAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

MessageAnswer ScriptedDialogService::show(const Message& message) {
  std::lock_guard lock(mutex_);
  // Recorded before an answer is chosen, so messages() also lists those that found the queue
  // empty. A queued answer is returned as it is, without a check that it fits the buttons.
  messages_.push_back(message);
  if (answers_.empty()) return cancelAnswer(message.buttons);
  const MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

// Returns a copy, because a reference would be read after the lock is released.
std::vector<Message> ScriptedDialogService::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::size_t ScriptedDialogService::pendingAnswers() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

void ScriptedDialogService::clear() {
  std::lock_guard lock(mutex_);
  messages_.clear();
  answers_.clear();
}

ConsoleDialogService::ConsoleDialogService() : ConsoleDialogService(std::cerr) {}

// The stream is kept by reference and must outlive the service.
ConsoleDialogService::ConsoleDialogService(std::ostream& out, MessageAnswer yesNoAnswer,
                                           MessageAnswer abortRetryAnswer)
    : out_(out), yesNoAnswer_(yesNoAnswer), abortRetryAnswer_(abortRetryAnswer) {}

MessageAnswer ConsoleDialogService::show(const Message& message) {
  MessageAnswer answer = MessageAnswer::Ok;
  if (message.buttons == MessageButtons::YesNo) answer = yesNoAnswer_;
  if (message.buttons == MessageButtons::AbortRetry) answer = abortRetryAnswer_;
  if (!message.title.empty()) out_ << message.title << ": ";
  out_ << withLineBreaks(message.text) << "\n";
  // A question with the fixed answer No ends with the line "  -> Nie". A fixed answer that does
  // not belong to the button set is still returned, but no such line is written.
  if (message.buttons != MessageButtons::Ok) {
    const auto answers = buttonAnswers(message.buttons);
    const auto labels = buttonLabels(message.buttons);
    for (std::size_t i = 0; i < answers.size(); ++i)
      if (answers[i] == answer) out_ << "  -> " << withoutAccelerator(labels[i]) << "\n";
  }
  out_.flush();
  return answer;
}

// The old pointer is read before the body replaces it. Scopes must end in reverse order of their
// start, or a service already gone could be put back; a null pointer restores the console
// fallback.
ScopedDialogService::ScopedDialogService(DialogService& service) : previous_(g_service.load()) {
  setDialogService(&service);
}

ScopedDialogService::~ScopedDialogService() { setDialogService(previous_); }

}  // namespace platform::ui
