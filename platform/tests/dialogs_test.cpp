/*
 * Checks the message dialogs from their Slovak texts up to the Qt box on screen. Most tests need
 * no window: a scripted service installed for a scope answers showMessage from a queue, and a
 * console service writes to a string stream. The last test opens real message boxes and presses
 * their buttons from a timer, so it needs a running QApplication.
 */
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <sstream>

#include <gtest/gtest.h>

#include "platform/ui/message_box_dialogs.h"

namespace platform::ui {
namespace {

TEST(DialogsTest, KindsHaveSlovakTitlesAndButtonSetsSlovakLabels) {
  EXPECT_EQ(messageTitle(MessageKind::Warning), "Upozornenie");
  EXPECT_EQ(messageTitle(MessageKind::Error), "Chyba");
  EXPECT_EQ(messageTitle(MessageKind::Information), "Informácia");
  EXPECT_EQ(messageTitle(MessageKind::Confirmation), "Potvrdenie");
  EXPECT_EQ(buttonLabels(MessageButtons::Ok), (std::vector<std::string>{"OK"}));
  EXPECT_EQ(buttonLabels(MessageButtons::YesNo), (std::vector<std::string>{"&Áno", "&Nie"}));
  EXPECT_EQ(buttonLabels(MessageButtons::AbortRetry),
            (std::vector<std::string>{"&Prerušiť", "&Opakovať"}));
  EXPECT_EQ(withoutAccelerator("&Prerušiť"), "Prerušiť");
  // A doubled "&" stands for one literal ampersand and marks no accelerator.
  EXPECT_EQ(withoutAccelerator("A&&B"), "A&B");
}

TEST(DialogsTest, CarriageReturnIsALineBreakAndTwoAreAnEmptyLine) {
  EXPECT_EQ(withLineBreaks("Žiadny adresár na import nenájdený !\r\rPravdepodobne ..."),
            "Žiadny adresár na import nenájdený !\n\nPravdepodobne ...");
  // "\r\n" counts as one break, not two, and a lone "\n" stays as it is.
  EXPECT_EQ(withLineBreaks("a\r\nb\nc\r"), "a\nb\nc\n");
}

TEST(DialogsTest, ScriptedServiceRecordsEveryMessageAndAnswersAsQueued) {
  ScriptedDialogService scripted;
  ScopedDialogService scope(scripted);
  // Answers are used up in the order queued: Yes goes to the first message, Retry to the second.
  scripted.queueAnswer(MessageAnswer::Yes);
  scripted.queueAnswer(MessageAnswer::Retry);

  EXPECT_EQ(showMessage(MessageKind::Confirmation, "Vymazať ?", MessageButtons::YesNo),
            MessageAnswer::Yes);
  EXPECT_EQ(showMessage(MessageKind::Error, "Súbor je otvorený !", MessageButtons::AbortRetry),
            MessageAnswer::Retry);
  // Nothing queued: answered as a dialog closed without a choice.
  EXPECT_EQ(showMessage(MessageKind::Confirmation, "Znova ?", MessageButtons::YesNo),
            MessageAnswer::No);
  // Called without buttons, showMessage offers only OK, so an unanswered message gives Ok here
  // where the YesNo one above gave No.
  EXPECT_EQ(showMessage(MessageKind::Warning, "Pozor"), MessageAnswer::Ok);

  const auto messages = scripted.messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0], (Message{MessageKind::Confirmation, "Potvrdenie", "Vymazať ?",
                                  MessageButtons::YesNo, {"&Áno", "&Nie"}}));
  EXPECT_EQ(messages[1].title, "Chyba");
  EXPECT_EQ(messages[1].labels, (std::vector<std::string>{"&Prerušiť", "&Opakovať"}));
  EXPECT_EQ(messages[3], (Message{MessageKind::Warning, "Upozornenie", "Pozor",
                                  MessageButtons::Ok, {"OK"}}));
  // The two unanswered messages must not have disturbed the count.
  EXPECT_EQ(scripted.pendingAnswers(), 0u);
}

TEST(DialogsTest, ScopedServiceIsRestoredAfterTheScope) {
  ScriptedDialogService outer, inner;
  ScopedDialogService a(outer);
  {
    // While this inner scope lives, messages go to `inner` alone; when it ends, `outer` must be in
    // use again, not the service that was there before both.
    ScopedDialogService b(inner);
    showMessage(MessageKind::Information, "inner");
  }
  showMessage(MessageKind::Information, "outer");
  ASSERT_EQ(inner.messages().size(), 1u);
  ASSERT_EQ(outer.messages().size(), 1u);
  EXPECT_EQ(outer.messages()[0].text, "outer");
}

TEST(DialogsTest, ConsoleServiceWritesTitleTextAndItsFixedAnswer) {
  std::ostringstream out;
  ConsoleDialogService console(out, MessageAnswer::No);
  // The fixed answer No is not among the buttons of an OK message, so Ok comes back and no answer
  // line is written. In the expected output only the second message has its "  -> Nie", with the
  // "&" of the label removed.
  EXPECT_EQ(console.show(makeMessage(MessageKind::Error, "Chyba A\rriadok 2")), MessageAnswer::Ok);
  EXPECT_EQ(console.show(makeMessage(MessageKind::Confirmation, "Pokračovať ?",
                                     MessageButtons::YesNo)),
            MessageAnswer::No);
  EXPECT_EQ(out.str(), "Chyba: Chyba A\nriadok 2\nPotvrdenie: Pokračovať ?\n  -> Nie\n");
}

// Clicks the button labelled `label` of the next modal message box and keeps what it shows.
struct BoxSnapshot {
  QString title, text;
  QStringList buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Must be called before the box is shown, because show() does not return until the box is closed.
// The timer then fires inside the box's own event loop. `seen` is held by reference and has to
// outlive that loop.
void clickWhenShown(const QString& label, BoxSnapshot& seen) {
  QTimer::singleShot(0, [label, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Each retry is a new zero timer rather than a loop, so the event loop gets its turn to bring
    // the box up. If no box ever appears, the retries go on as long as events are processed.
    if (!box) return clickWhenShown(label, seen);  // not up yet: look again
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    // All labels are collected before the click, since the click closes the box.
    for (auto* b : box->buttons()) seen.buttons << b->text();
    for (auto* b : box->buttons())
      if (b->text() == label) b->click();
  });
}

TEST(DialogsTest, MessageBoxShowsTheMessageAndReturnsTheButtonClicked) {
  MessageBoxDialogService boxes;
  // Both YesNo buttons are pressed in turn, so a service that gave the same answer every time
  // would fail.
  const struct {
    MessageKind kind;
    MessageButtons buttons;
    const char* click;
    MessageAnswer expected;
    QMessageBox::Icon icon;
  } cases[] = {
      {MessageKind::Confirmation, MessageButtons::YesNo, "&Nie", MessageAnswer::No,
       QMessageBox::Question},
      {MessageKind::Confirmation, MessageButtons::YesNo, "&Áno", MessageAnswer::Yes,
       QMessageBox::Question},
      {MessageKind::Error, MessageButtons::AbortRetry, "&Opakovať", MessageAnswer::Retry,
       QMessageBox::Critical},
      {MessageKind::Warning, MessageButtons::Ok, "OK", MessageAnswer::Ok, QMessageBox::Warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.click);
    BoxSnapshot seen;
    clickWhenShown(QString::fromUtf8(c.click), seen);
    // The "\r" must arrive as a line break, while "<2>" must stay in the text as typed and not be
    // dropped or escaped as markup.
    EXPECT_EQ(boxes.show(makeMessage(c.kind, "Riadok 1\rRiadok <2>", c.buttons)), c.expected);
    EXPECT_EQ(seen.title.toStdString(), messageTitle(c.kind));
    EXPECT_EQ(seen.text, "Riadok 1\nRiadok <2>");
    EXPECT_EQ(seen.icon, c.icon);
    QStringList labels;
    for (const auto& l : buttonLabels(c.buttons)) labels << QString::fromStdString(l);
    // Equal counts plus the presence of each label prove the same set of buttons without depending
    // on their order, which Qt may arrange by platform.
    EXPECT_EQ(seen.buttons.size(), labels.size());
    for (const auto& l : labels) EXPECT_TRUE(seen.buttons.contains(l)) << l.toStdString();
  }
}

}  // namespace
}  // namespace platform::ui
