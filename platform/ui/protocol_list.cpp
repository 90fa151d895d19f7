/*
 * Shows a growing list of text lines in a fixed-pitch font, each regular, bold or bold red.
 * ProtocolList stores the lines as list items and tells its delegate the widest length; the
 * delegate derives one common line size from it and paints the text. A style set on an item
 * overrides the one the rule computes from the text. Changes to the text are painted at once, not
 * when the event loop next runs, so progress is visible while the caller is still busy.
 */
#include "platform/ui/protocol_list.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>

#include <algorithm>

namespace platform::ui {
namespace {

constexpr int kFontPointSize = 9;
const QColor kErrorRed(255, 0, 0);
// Where a line given with its style keeps it.
constexpr int kStyleRole = Qt::UserRole + 1;

QString toQt(const std::string& text) { return QString::fromStdString(text); }

QFont boldOf(QFont font) {
  font.setBold(true);
  return font;
}

}  // namespace

ProtocolLineDelegate::ProtocolLineDelegate(LineStyleRule rule, QFont baseFont, QObject* parent)
    : QStyledItemDelegate(parent),
      rule_(std::move(rule)),
      regular_(baseFont),
      bold_(boldOf(baseFont)) {}

LineStyle ProtocolLineDelegate::ruleStyle(const std::string& line) const {
  // An empty std::function would throw when called, so a list without a rule shows regular lines.
  return rule_ ? rule_(line) : LineStyle::Regular;
}

LineLook ProtocolLineDelegate::lookOf(const std::string& line, const QColor& windowText) const {
  return lookOf(ruleStyle(line), windowText);
}

LineLook ProtocolLineDelegate::lookOf(LineStyle style, const QColor& windowText) const {
  switch (style) {
    case LineStyle::BoldRed: return {bold_, kErrorRed};
    case LineStyle::Bold: return {bold_, windowText};
    case LineStyle::Regular: break;
  }
  return {regular_, windowText};
}

void ProtocolLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const QPalette::ColorGroup group =
      option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
  // The selected line keeps its own text colour on the highlight, so an error stays red.
  const QColor windowText = option.palette.color(group, QPalette::WindowText);
  // An invalid QVariant means no style was set on this line, and the rule then decides from the
  // text at each painting.
  const QVariant given = index.data(kStyleRole);
  const LineLook look = given.isValid() ? lookOf(static_cast<LineStyle>(given.toInt()), windowText)
                                        : lookOf(text.toStdString(), windowText);

  // The painter is shared with the other lines of the view; save and restore keep this clip, font
  // and pen from reaching them.
  painter->save();
  painter->setClipRect(option.rect);
  painter->fillRect(option.rect, option.palette.brush(
                                     group, selected ? QPalette::Highlight : QPalette::Base));
  painter->setFont(look.font);
  painter->setPen(look.color);
  painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  painter->restore();
}

QSize ProtocolLineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  // Fixed pitch: the widest line in characters times the (bold) character width, so every
  // line may share one size and appending a line measures nothing.
  const QFontMetrics metrics(bold_);
  // With 80 characters of 7 pixels each the width is 80 * 7 + 4 = 564. The index is ignored, which
  // is what makes the uniform item sizes of the list valid.
  return {widestLine_ * metrics.horizontalAdvance(QLatin1Char('M')) + 4, kLineHeight};
}

// The list is the delegate's parent and so deletes it; setItemDelegate itself takes no ownership.
ProtocolList::ProtocolList(LineStyleRule rule, QWidget* parent)
    : QListWidget(parent),
      delegate_(new ProtocolLineDelegate(std::move(rule), protocolFont(), this)) {
  setFont(protocolFont());
  setItemDelegate(delegate_);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QFont ProtocolList::protocolFont() {
  QFont font(QStringLiteral("Courier New"), kFontPointSize);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  // QFontInfo describes the font actually matched, whereas the QFont would merely repeat the
  // request.
  if (QFontInfo(font).fixedPitch()) return font;
  // Without Courier New the matcher may pick a proportional family; the columns need a
  // fixed-pitch one.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(kFontPointSize);
  return fixed;
}

void ProtocolList::appendLine(const std::string& line) {
  // The width is noted before the item is added, so the layout that follows already uses the new
  // size.
  noteWidth(line);
  addItem(toQt(line));
  // This repaint also lays out the items, giving scrollToBottom a range that includes the new
  // line. The second one shows the moved selection and scroll position.
  repaintNow();
  setCurrentRow(count() - 1);
  scrollToBottom();
  repaintNow();
}

void ProtocolList::extendLastLine(const std::string& text) {
  // In an empty list lineAt(-1) gives an empty string, and replaceLastLine then adds `text` as the
  // first line.
  replaceLastLine(lineAt(count() - 1) + text);
}

void ProtocolList::replaceLastLine(const std::string& line) {
  if (count() == 0) {
    noteWidth(line);
    addItem(toQt(line));
  } else {
    noteWidth(line);
    // setText leaves a style set earlier in place; a line without one is judged anew by the rule.
    // The noted width does not shrink when the new text is shorter.
    item(count() - 1)->setText(toQt(line));
  }
  repaintNow();
}

void ProtocolList::resetLines(const std::vector<std::string>& lines) {
  clear();
  widestLine_ = 0;
  delegate_->setWidestLine(0);
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(lines.size()));
  for (const auto& line : lines) {
    // Counts UTF-16 units, not UTF-8 bytes, so "á" counts as one. The maximum is gathered here and
    // passed on once, instead of scheduling a layout for each wider line through noteWidth.
    widestLine_ = std::max(widestLine_, static_cast<int>(toQt(line).size()));
    texts.append(toQt(line));
  }
  delegate_->setWidestLine(widestLine_);
  addItems(texts);
  repaintNow();
}

void ProtocolList::setStyle(int row, LineStyle style) {
  // item() returns null for a row outside the list, so such a row is ignored. Painting at once is
  // left to the callers.
  if (QListWidgetItem* line = item(row)) line->setData(kStyleRole, static_cast<int>(style));
}

void ProtocolList::appendLine(const std::string& line, LineStyle style) {
  noteWidth(line);
  addItem(toQt(line));
  // Set before the first repaint, so the line does not appear briefly in the style of the rule.
  setStyle(count() - 1, style);
  repaintNow();
  setCurrentRow(count() - 1);
  scrollToBottom();
  repaintNow();
}

void ProtocolList::replaceLine(int row, const std::string& line, LineStyle style) {
  QListWidgetItem* existing = item(row);
  if (!existing) return;
  noteWidth(line);
  existing->setText(toQt(line));
  setStyle(row, style);
  repaintNow();
}

void ProtocolList::replaceLastLine(const std::string& line, LineStyle style) {
  replaceLastLine(line);
  // The call above leaves at least one line, so this row exists even if the list was empty.
  setStyle(count() - 1, style);
  repaintNow();
}

void ProtocolList::resetStyledLines(const std::vector<std::pair<std::string, LineStyle>>& lines) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& line : lines) texts.push_back(line.first);
  // Clears the old items together with their styles, so the new ones start without any; the rows
  // then match the indexes of `lines`.
  resetLines(texts);
  for (std::size_t row = 0; row < lines.size(); ++row)
    setStyle(static_cast<int>(row), lines[row].second);
  repaintNow();
}

LineStyle ProtocolList::styleAt(int row) const {
  const QListWidgetItem* line = item(row);
  if (!line) return LineStyle::Regular;
  // The same precedence as in paint: a given style first, then the rule.
  const QVariant given = line->data(kStyleRole);
  if (given.isValid()) return static_cast<LineStyle>(given.toInt());
  return delegate_->ruleStyle(lineAt(row));
}

std::vector<std::string> ProtocolList::lines() const {
  std::vector<std::string> result;
  result.reserve(static_cast<std::size_t>(count()));
  for (int row = 0; row < count(); ++row) result.push_back(lineAt(row));
  return result;
}

std::string ProtocolList::lineAt(int row) const {
  const QListWidgetItem* line = item(row);
  return line ? line->text().toStdString() : std::string();
}

// Must run before a text is added or changed, as a line longer than the noted width would be cut
// off by the clipping in paint. The width only grows here; resetLines starts it again from zero.
void ProtocolList::noteWidth(const std::string& line) {
  const int characters = static_cast<int>(toQt(line).size());
  if (characters <= widestLine_) return;
  widestLine_ = characters;
  delegate_->setWidestLine(widestLine_);
  // The shared line size is cached by the view; a wider line must reach the scroll range.
  scheduleDelayedItemsLayout();
}

void ProtocolList::repaintNow() {
  // A hidden list has nothing to show, so filling it costs no layout or painting here.
  if (!isVisible()) return;
  // Performs a pending layout now; left to the event loop, it would come after the repaint below.
  doItemsLayout();
  viewport()->repaint();
}

}  // namespace platform::ui
