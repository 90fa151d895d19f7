/*
 * Checks the list widget that shows protocol lines, each drawn in the style a rule gives it. The
 * tests build a list with markerRule(), show it through settle(), then ask the widget for rows,
 * geometry and styles or grab its viewport and count coloured pixels with inkOfLine(). Showing
 * comes before grabbing or reading scroll ranges, because layout and painting depend on events
 * being processed. The QApplication they need is made by main() before the tests run.
 */
#include "platform/ui/protocol_list.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QScrollBar>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// A rule of the test's own: "!" starts an error line, "#" a heading.
LineStyle markerRule(const std::string& line) {
  if (line.starts_with("!")) return LineStyle::BoldRed;
  if (line.starts_with("#")) return LineStyle::Bold;
  return LineStyle::Regular;
}

// Pixel counts of one row. A pixel is never counted twice: red needs a red channel above 200, dark
// one below 100.
struct Ink {
  int red = 0;   // pure red pixels, as error lines are drawn
  int dark = 0;  // pixels of dark (window-text) ink
};

Ink inkOfLine(const QImage& image, int row) {
  Ink ink;
  const int top = row * ProtocolLineDelegate::kLineHeight;
  for (int y = top; y < top + ProtocolLineDelegate::kLineHeight && y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++ink.red;
      if (c.red() < 100 && c.green() < 100 && c.blue() < 100) ++ink.dark;
    }
  return ink;
}

// Several rounds of events are run because handling one event, such as a resize, can queue others
// that the next round has to deliver.
void settle(QWidget& widget) {
  widget.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(ProtocolListTest, FontIsFixedPitchAtNinePointsAndLinesAreSixteenPixelsHigh) {
  const QFont font = ProtocolList::protocolFont();
  // QFontInfo describes the font the system really matched, while QFont holds only what was asked
  // for, so a missing fixed-pitch font shows up here.
  EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
  EXPECT_EQ(font.pointSize(), 9);
  const QFontMetrics metrics(font);
  EXPECT_EQ(metrics.horizontalAdvance("iiiiiiii"), metrics.horizontalAdvance("MMMMMMMM"));
  // Slovak letters keep the columns too.
  EXPECT_EQ(metrics.horizontalAdvance("ČÍŽÝĽ"), metrics.horizontalAdvance("abcde"));

  ProtocolList list(markerRule);
  list.resize(300, 120);
  list.resetLines({"prvý", "druhý", "tretí"});
  settle(list);
  for (int row = 0; row < 3; ++row) {
    const QRect rect = list.visualItemRect(list.item(row));
    // The literal 16 pins the line height: inkOfLine() would silently follow a changed
    // kLineHeight, but this check would fail.
    EXPECT_EQ(rect.top(), row * 16);
    EXPECT_EQ(rect.height(), 16);
  }
}

TEST(ProtocolListTest, DrawsErrorLinesBoldRedHeadingsBoldAndTheRestRegular) {
  const std::string letters(24, 'M');
  ProtocolList list(markerRule);
  list.resize(400, 120);
  list.resetLines({" " + letters, "#" + letters, "!" + letters});
  settle(list);
  // A selected row has a highlight behind it, which would upset the pixel counts below.
  ASSERT_TRUE(list.selectedItems().isEmpty());

  const QImage image = list.viewport()->grab().toImage();
  const Ink regular = inkOfLine(image, 0);
  const Ink heading = inkOfLine(image, 1);
  const Ink error = inkOfLine(image, 2);

  EXPECT_EQ(regular.red, 0);
  EXPECT_EQ(heading.red, 0);
  EXPECT_GT(error.red, 50);
  EXPECT_GT(regular.dark, 50);
  // The same letters in the bold font leave clearly more ink.
  EXPECT_GT(heading.dark, regular.dark * 115 / 100)
      << "regular " << regular.dark << ", bold " << heading.dark;

  const QColor windowText = list.palette().color(QPalette::WindowText);
  const LineLook look = list.lineDelegate().lookOf("!x", windowText);
  EXPECT_TRUE(look.font.bold());
  EXPECT_EQ(look.color, QColor(255, 0, 0));
  EXPECT_EQ(list.lineDelegate().lookOf("#x", windowText).color, windowText);
  EXPECT_TRUE(list.lineDelegate().lookOf("#x", windowText).font.bold());
  EXPECT_FALSE(list.lineDelegate().lookOf(" x", windowText).font.bold());
}

TEST(ProtocolListTest, SelectedErrorLineStaysRedOnTheHighlight) {
  ProtocolList list(markerRule);
  list.resize(400, 60);
  settle(list);
  list.appendLine("!" + std::string(24, 'M'));
  ASSERT_EQ(list.currentRow(), 0);
  const QImage image = list.viewport()->grab().toImage();
  EXPECT_GT(inkOfLine(image, 0).red, 50);
  // Whether the test's window counts as active depends on the platform plugin, so the highlight of
  // either state is accepted.
  const QColor highlight = list.palette().color(QPalette::Inactive, QPalette::Highlight);
  const QColor active = list.palette().color(QPalette::Active, QPalette::Highlight);
  const QColor corner = image.pixelColor(list.viewport()->width() - 2, 1);
  EXPECT_TRUE(corner == highlight || corner == active) << corner.name().toStdString();
}

TEST(ProtocolListTest, AppendSelectsAndScrollsExtendAndReplaceKeepTheSelection) {
  ProtocolList list(markerRule);
  list.resize(300, 100);
  settle(list);

  // Forty lines take 640 pixels in a list 100 high, so row 39 can be visible only if appending
  // scrolled to it.
  for (int i = 0; i < 40; ++i) list.appendLine("riadok " + std::to_string(i));
  EXPECT_EQ(list.count(), 40);
  EXPECT_EQ(list.currentRow(), 39);
  const QRect last = list.visualItemRect(list.item(39));
  EXPECT_TRUE(list.viewport()->rect().contains(last)) << last.top();

  // With row 5 current, the next calls must still change row 39 and leave the selection alone.
  list.setCurrentRow(5);
  list.extendLastLine("Ok");
  EXPECT_EQ(list.lineAt(39), "riadok 39Ok");
  list.replaceLastLine("riadok 39 Chyba");
  EXPECT_EQ(list.lineAt(39), "riadok 39 Chyba");
  EXPECT_EQ(list.currentRow(), 5);
  EXPECT_EQ(list.count(), 40);

  list.resetLines({"a", "b"});
  EXPECT_EQ(list.lines(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(list.selectedItems().isEmpty());
  list.resetLines({});
  list.extendLastLine("first");  // an empty list gets its first line
  EXPECT_EQ(list.lines(), (std::vector<std::string>{"first"}));
}

TEST(ProtocolListTest, LongLineWidensTheHorizontalScrollRange) {
  ProtocolList list(markerRule);
  list.resize(200, 100);
  settle(list);
  list.appendLine("kratky");
  EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
  list.appendLine(std::string(100, '='));
  EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);
  const int afterSeparator = list.horizontalScrollBar()->maximum();
  // The last line grows from 100 to 130 characters, so its width must be measured again on
  // extending, not only on appending.
  list.extendLastLine(std::string(30, 'x'));
  EXPECT_GT(list.horizontalScrollBar()->maximum(), afterSeparator);
}

}  // namespace
}  // namespace platform::ui
