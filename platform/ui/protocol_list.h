// The protocol list of the programs: the lines of a run, one fixed-pitch text line each, in
// a list whose lines the program draws itself.
//
// Every line has one fixed height (16 pixels) and is drawn in Courier New 9 point (the
// system's fixed-pitch font where Courier New is missing), so that the columns of the
// protocol stand under each other. Which lines are drawn bold, or bold and red, is the
// program's rule: each program gives the list its own LineStyleRule. The list is repainted
// as soon as a line changes, so a protocol that grows while a long run keeps the event loop
// busy is still seen growing.
#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/line_style.h"

namespace platform::ui {

using LineStyle = platform::LineStyle;

using LineStyleRule = std::function<LineStyle(const std::string& line)>;

// How one protocol line is drawn: its font and the colour of its text.
struct LineLook {
  QFont font;
  QColor color;
};

// Draws the lines of a ProtocolList by its rule.
class ProtocolLineDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kLineHeight = 16;

  ProtocolLineDelegate(LineStyleRule rule, QFont baseFont, QObject* parent = nullptr);

  // Font and colour of `line`; `windowText` is the palette's window-text colour.
  LineLook lookOf(const std::string& line, const QColor& windowText) const;
  // The style the list's rule gives `line`.
  LineStyle ruleStyle(const std::string& line) const;
  // Font and colour of a line whose style the program gave with the line.
  LineLook lookOf(LineStyle style, const QColor& windowText) const;

  // The width of the widest line drawn so far decides the list's horizontal extent.
  void setWidestLine(int characters) { widestLine_ = characters; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  LineStyleRule rule_;
  QFont regular_;
  QFont bold_;
  int widestLine_ = 0;
};

class ProtocolList : public QListWidget {
  Q_OBJECT

 public:
  explicit ProtocolList(LineStyleRule rule, QWidget* parent = nullptr);

  // Courier New 9 point, or the system's fixed-pitch font at 9 point where it is missing.
  static QFont protocolFont();

  // Appends a line, repaints, and selects it, which scrolls it into view.
  void appendLine(const std::string& line);
  // Appends `text` to the last line (a first line when the list is empty) and repaints; the
  // selection stays.
  void extendLastLine(const std::string& text);
  // Replaces the last line by `line` (a first line when the list is empty) and repaints.
  void replaceLastLine(const std::string& line);
  // Replaces every line by `lines` (none selected) and repaints.
  void resetLines(const std::vector<std::string>& lines);

  // The same with the line's style given by the program: such a line is drawn by its style,
  // never by the list's rule (a style that comes from what a line records, not its text).
  void appendLine(const std::string& line, LineStyle style);
  void replaceLastLine(const std::string& line, LineStyle style);
  void resetStyledLines(const std::vector<std::pair<std::string, LineStyle>>& lines);
  // Replaces line `row` (a record completed after later lines were added) and repaints.
  void replaceLine(int row, const std::string& line, LineStyle style);
  // The style a line is drawn with.
  LineStyle styleAt(int row) const;

  std::vector<std::string> lines() const;
  std::string lineAt(int row) const;

  const ProtocolLineDelegate& lineDelegate() const { return *delegate_; }

 private:
  void noteWidth(const std::string& line);
  void repaintNow();
  void setStyle(int row, LineStyle style);

  ProtocolLineDelegate* delegate_;
  int widestLine_ = 0;
};

}  // namespace platform::ui
