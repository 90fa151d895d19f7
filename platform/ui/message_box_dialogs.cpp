/*
 * Shows a message as a modal Qt message box and turns the clicked button back into an answer. The
 * kind selects the icon, and the answers of the button set decide which buttons are added and in
 * what roles. show blocks until the box closes.
 */
#include "platform/ui/message_box_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform::ui {
namespace {

QMessageBox::Icon iconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Confirmation: return QMessageBox::Question;
    case MessageKind::Plain: return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

// The role tells Qt where to place a button on the platform at hand; it does not decide the
// answer, which show finds by comparing pointers.
QMessageBox::ButtonRole roleOf(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Ok: return QMessageBox::AcceptRole;
    case MessageAnswer::Yes: return QMessageBox::YesRole;
    case MessageAnswer::No: return QMessageBox::NoRole;
    case MessageAnswer::Abort: return QMessageBox::RejectRole;
    case MessageAnswer::Retry: return QMessageBox::AcceptRole;
  }
  return QMessageBox::AcceptRole;
}

}  // namespace

MessageAnswer MessageBoxDialogService::show(const Message& message) {
  const QString title = message.title.empty() ? QApplication::applicationName()
                                              : QString::fromStdString(message.title);
  QMessageBox box(iconOf(message.kind), title,
                  QString::fromStdString(withLineBreaks(message.text)), QMessageBox::NoButton,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);  // a path with "<" in it is text, not markup
  const auto answers = buttonAnswers(message.buttons);
  std::vector<QPushButton*> buttons;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // A Message filled in by hand may have too few labels; the standard ones then stand in for
    // those missing.
    const std::string label = i < message.labels.size() ? message.labels[i]
                                                        : buttonLabels(message.buttons)[i];
    buttons.push_back(box.addButton(QString::fromStdString(label), roleOf(answers[i])));
  }
  // Enter picks the first button and Escape the cancelling one: Yes and No for a YesNo question.
  box.setDefaultButton(buttons.front());
  const MessageAnswer onEscape = cancelAnswer(message.buttons);
  for (std::size_t i = 0; i < answers.size(); ++i)
    if (answers[i] == onEscape) box.setEscapeButton(buttons[i]);
  box.exec();
  // The box owns the buttons, so these pointers are valid as long as it lives.
  for (std::size_t i = 0; i < answers.size(); ++i)
    if (box.clickedButton() == buttons[i]) return answers[i];
  return onEscape;
}

}  // namespace platform::ui
