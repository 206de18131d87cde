/*
 * Builds the dialog that lists applications with their built-in and assigned categories and lets
 * the user override, reset, search and filter them. Data runs one way: stored overrides and the
 * data store's summaries become entries_, filter_ narrows them, and redraw() hands the result to
 * the model, whose rows the delegate paints. Row signals lead to edits of the stored preferences,
 * which start the same path again. One geometry calculation serves row heights, painting, hit
 * testing and menu placement, so these agree. An edit rebuilds the list at once, while the data
 * store reloads on a zero-delay timer.
 */
#include "screens/settings/category_overrides_view.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "core/categorizer.h"
#include "core/data_store.h"
#include "core/theme.h"
#include "screens/settings/settings_parts.h"
#include "shell/components/primitives.h"
#include "draw/style.h"
#include "draw/icons.h"
#include "shell/components/focus_ring.h"

namespace tamsindor {

using settings::AppEntry;
using settingsparts::textButton;
using kit::Backdrop;
using kit::LayoutButton;

namespace {

// The three fixed columns take 120 + 200 + 70 = 390 pixels from the right of a row, and the
// application column gets the rest. The rows and the column header both use these widths, so a
// change here moves them together.
constexpr int kDefaultColumn = 120;
constexpr int kCategoryColumn = 200;
constexpr int kResetColumn = 70;

QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent) {
  return makeLabel(text, tamsindor::font(size, weight), color, parent);
}

// A rounded button whose fill and outline can change (the filter menu's label).
class TintButton : public LayoutButton {
 public:
  explicit TintButton(QWidget* parent) : LayoutButton(QColor(), 8, QColor(), parent) {}
  void setColors(const QColor& fill, const QColor& outline) {
    fill_ = fill;
    outline_ = outline;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintRoundedPanel(painter, QRectF(rect()), 8, fill_, outline_);
    // The base class paints on the same widget next, and a widget takes one active painter at a
    // time, so this one must end first.
    painter.end();
    // The pressed shade and the focus ring.
    LayoutButton::paintEvent(event);
  }

 private:
  QColor fill_;
  QColor outline_;
};

// A row of `widgets` on a plain background.
QHBoxLayout* rowLayout(QWidget* owner, int hPad, int vPad, int spacing) {
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(hPad, vPad, hPad, vPad);
  row->setSpacing(spacing);
  return row;
}

// A null `content` leaves an empty column that still takes its width, as the header needs over the
// reset links. Adding `content` to the layout makes it a child of the column, so labels made
// without a parent get their owner here.
QWidget* fixedColumn(QWidget* content, int width, QWidget* parent) {
  auto* column = new QWidget(parent);
  column->setFixedWidth(width);
  auto* layout = new QHBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content != nullptr) layout->addWidget(content, 0, Qt::AlignCenter);
  return column;
}

}  // namespace

// --- Rows ---

namespace {

constexpr int kRowSidePadding = 20;
constexpr int kRowVerticalPadding = 10;
constexpr int kIconSide = 32;
constexpr int kIconSpacing = 10;
constexpr int kNameSpacing = 6;
constexpr int kTextSpacing = 2;

// These fonts are shared by AppOverrideRowLayout::of(), which measures with them, and the
// delegate, which draws with them. Another font in one of the two would clip or misplace text.
QFont nameFont() { return tamsindor::font(13, QFont::Medium); }
QFont badgeFont() { return tamsindor::font(9, QFont::Bold); }
QFont bundleFont() {
  QFont mono = tamsindor::font(10);
  mono.setStyleHint(QFont::Monospace);
  mono.setFamily(QStringLiteral("monospace"));
  return mono;
}
QFont defaultFont(bool overridden) {
  QFont font = tamsindor::font(11);
  font.setStrikeOut(overridden);
  return font;
}
QFont menuFont() { return tamsindor::font(12, QFont::Medium); }
QFont resetFont() { return tamsindor::font(11); }

int textHeight(const QFont& font) { return QFontMetrics(font).height(); }

// A text's size as a label of one line takes it.
QSize labelSize(const QFont& font, const QString& text) {
  // No word wrap is asked for, so the 2000-pixel box does not narrow the text. The height is the
  // font's line height, not that of the measured box.
  const QFontMetrics metrics(font);
  return {metrics.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::AlignVCenter, text).width(), metrics.height()};
}

// One line: line and paragraph breaks read as spaces.
QString singleLine(QString text) {
  // Breaks are replaced one for one, so the length stays: "a\nb" becomes "a b", and a "\r\n" pair
  // becomes two spaces.
  for (QChar& c : text) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator) {
      c = QLatin1Char(' ');
    }
  }
  return text;
}

// `size` centred in `box`.
QRect centredIn(const QRect& box, QSize size) {
  // Integer halving leaves the odd pixel on the right or bottom: a width of 41 in a box 70 wide at
  // 100 starts at 100 + 29 / 2 = 114. A size larger than the box hangs over both sides.
  return {box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2, size.width(),
          size.height()};
}

const QString kCustom = QStringLiteral("CUSTOM");
const QString kReset = QStringLiteral("Reset");

}  // namespace

// Cuts the columns from the right edge, measures the texts, lets the tallest part set the row's
// height and then places the parts within it. Nothing is cached, so each call measures anew. The
// delegate repeats some inner offsets (the button's 10 and 6, the badge's 5 and 2), and both
// places must change together.
AppOverrideRowLayout AppOverrideRowLayout::of(const AppEntry& entry, int left, int top, int width) {
  AppOverrideRowLayout layout;
  // For left 0 and width 800, the content runs from 20 to 780, the reset column starts at 710, the
  // category column at 510 and the default column at 390. The application gets 370, of which the
  // icon and its gap leave 328 for the texts.
  const int contentLeft = left + kRowSidePadding;
  const int contentRight = left + width - kRowSidePadding;
  const int resetColumn = contentRight - kResetColumn;
  const int categoryColumn = resetColumn - kCategoryColumn;
  const int defaultColumn = categoryColumn - kDefaultColumn;
  const int appWidth = std::max(0, defaultColumn - contentLeft);

  // The application's texts: the name, wrapped to the room the badge leaves it, over the
  // bundle identifier.
  const int textsLeft = contentLeft + kIconSide + kIconSpacing;
  const int textsWidth = std::max(0, appWidth - kIconSide - kIconSpacing);
  QSize badge;
  // Without an override `badge` stays an empty size, which is the test used from here on: it takes
  // no room from the name, and customBadge stays a null rectangle.
  if (entry.isOverridden) {
    const QSize text = labelSize(badgeFont(), kCustom);
    badge = QSize(text.width() + 10, text.height() + 4);
  }
  // With 328 for the texts, a badge 50 wide leaves 328 - 50 - 6 = 272. At least 1 pixel is kept so
  // that wrapping has a positive width.
  const int nameRoom = std::max(1, textsWidth - (badge.isEmpty() ? 0 : badge.width() + kNameSpacing));
  const QRect nameBox = QFontMetrics(nameFont()).boundingRect(QRect(0, 0, nameRoom, 100000),
                                                              Qt::AlignLeft | Qt::TextWordWrap, entry.displayName);
  // An empty name measures to no height; one line is kept so that the row still has its name line.
  const int nameHeight = std::max(nameBox.height(), textHeight(nameFont()));
  const int nameRowHeight = std::max(nameHeight, badge.height());
  const int bundleHeight = textHeight(bundleFont());
  const int textsHeight = nameRowHeight + kTextSpacing + bundleHeight;

  const QSize menuText = labelSize(menuFont(), rawValue(entry.currentCategory));
  const int chevron = symbolPixelSize(9);
  // The width adds up the button from left to right: padding 10, dot 7, gap 6, text, gap 6,
  // chevron, padding 10. A text of 60 by 15 with a chevron of 12 gives 111 wide and 5 + 15 + 5 =
  // 25 high.
  const QSize menu(10 + 7 + 6 + menuText.width() + 6 + chevron + 10,
                   5 + std::max({7, menuText.height(), chevron}) + 5);
  const QSize resetText = labelSize(resetFont(), kReset);
  const QSize reset(resetText.width() + 8, resetText.height() + 4);
  const QSize defaultText = labelSize(defaultFont(entry.isOverridden), rawValue(entry.defaultCategory));

  // The reset link counts only while it is shown. The icon sets the least height, so a row is at
  // least 32 + 2 * 10 = 52 high.
  const int contentHeight = std::max({textsHeight, kIconSide, menu.height(),
                                      entry.isOverridden ? reset.height() : 0, defaultText.height()});
  const int contentTop = top + kRowVerticalPadding;
  layout.row = QRect(left, top, width, contentHeight + 2 * kRowVerticalPadding);
  layout.icon = QRect(contentLeft, contentTop + (contentHeight - kIconSide) / 2, kIconSide, kIconSide);
  // A word too long to wrap can measure wider than its room; the cap keeps the badge, placed after
  // the name, inside the text area.
  const int nameWidth = std::min(nameRoom, nameBox.width());
  layout.name = QRect(textsLeft, contentTop + (nameRowHeight - nameHeight) / 2, nameWidth, nameHeight);
  if (!badge.isEmpty()) {
    // QRect::right() is left + width - 1, so the 1 is added back: a name at 62, 100 wide, has its
    // right at 161 and the badge starts at 168.
    layout.customBadge = QRect(layout.name.right() + 1 + kNameSpacing,
                               contentTop + (nameRowHeight - badge.height()) / 2, badge.width(), badge.height());
  }
  layout.bundle = QRect(textsLeft, contentTop + nameRowHeight + kTextSpacing, textsWidth, bundleHeight);
  layout.defaultText =
      centredIn(QRect(defaultColumn, contentTop, kDefaultColumn, contentHeight), defaultText);
  layout.menuButton = centredIn(QRect(categoryColumn, contentTop, kCategoryColumn, contentHeight), menu);
  layout.menuLabel = QRect(layout.menuButton.left() + 10 + 7 + 6, layout.menuButton.top() + 5, menuText.width(),
                           layout.menuButton.height() - 10);
  // Without an override `reset` stays null, which the delegate and partAt() take as no link to
  // draw or hit.
  if (entry.isOverridden) layout.reset = centredIn(QRect(resetColumn, contentTop, kResetColumn, contentHeight), reset);
  return layout;
}

// The height does not depend on the position, so the row is laid out at 0, 0. The extra pixel is
// for the rule that the delegate draws under `row`: a row 52 high asks for 53.
int AppOverrideRowLayout::height(const AppEntry& entry, int width) { return of(entry, 0, 0, width).row.height() + 1; }

// --- Model ---

void CategoryOverridesModel::setEntries(std::vector<AppEntry> entries) {
  // The applications that stay at the start and at the end keep their rows; those between are
  // replaced.
  const size_t oldCount = entries_.size();
  const size_t newCount = entries.size();
  // For example, A B C D becoming A X D gives a prefix of 1 and a suffix of 1: rows 1 to 2 (B and
  // C) are removed, then X is inserted as row 1.
  size_t prefix = 0;
  while (prefix < oldCount && prefix < newCount && entries_[prefix].id == entries[prefix].id) ++prefix;
  size_t suffix = 0;
  // Both counts are reduced by the prefix so that no row is claimed twice: from A to A A the
  // prefix is 1, nothing of the old list is left for a suffix, and the second A is inserted.
  while (suffix < oldCount - prefix && suffix < newCount - prefix &&
         entries_[oldCount - 1 - suffix].id == entries[newCount - 1 - suffix].id) {
    ++suffix;
  }
  // With nothing in common there is no row whose place could be kept, so a reset replaces them
  // all. When one side is empty, the plain insertion or removal below does the work.
  if (prefix + suffix == 0 && oldCount > 0 && newCount > 0) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
    ++resets_;
    return;
  }
  if (oldCount - suffix > prefix) {
    // Qt takes an inclusive last row, hence the - 1, and needs the begin call before entries_
    // changes and the end call after. The `if` keeps an empty range from being announced.
    beginRemoveRows(QModelIndex(), static_cast<int>(prefix), static_cast<int>(oldCount - suffix - 1));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(prefix),
                   entries_.begin() + static_cast<std::ptrdiff_t>(oldCount - suffix));
    endRemoveRows();
  }
  if (newCount - suffix > prefix) {
    beginInsertRows(QModelIndex(), static_cast<int>(prefix), static_cast<int>(newCount - suffix - 1));
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(prefix),
                    entries.begin() + static_cast<std::ptrdiff_t>(prefix),
                    entries.begin() + static_cast<std::ptrdiff_t>(newCount - suffix));
    endInsertRows();
  }
  // The rows now match `entries` one to one by id. Those just inserted are skipped; a kept row is
  // replaced and announced only when something else in it differs, such as its category.
  for (size_t i = 0; i < newCount; ++i) {
    if ((i >= prefix && i < newCount - suffix) || entries_[i] == entries[i]) continue;
    entries_[i] = std::move(entries[i]);
    const QModelIndex at = index(static_cast<int>(i));
    Q_EMIT dataChanged(at, at);
  }
}

int CategoryOverridesModel::rowOf(const QString& id) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

int CategoryOverridesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant CategoryOverridesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const AppEntry& e = entry(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return e.displayName;
    case Qt::AccessibleTextRole: {
      // "Code Editor, com.example.editor, Productive, custom, default Utilities".
      QString text = e.displayName + QStringLiteral(", ") + e.id + QStringLiteral(", ") + rawValue(e.currentCategory);
      if (e.isOverridden) text += QStringLiteral(", custom, default ") + rawValue(e.defaultCategory);
      return text;
    }
    case IdRole:
      return e.id;
    case DefaultCategoryRole:
      return rawValue(e.defaultCategory);
    case CurrentCategoryRole:
      return rawValue(e.currentCategory);
    case IsOverriddenRole:
      return e.isOverridden;
    default:
      return {};
  }
}

// --- Delegate ---

AppOverrideDelegate::AppOverrideDelegate(AppOverrideListView* view) : QStyledItemDelegate(view), view_(view) {}

// The height depends on the viewport's width because names wrap, so a hint is valid only for the
// width at which it was asked.
QSize AppOverrideDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const auto* model = qobject_cast<const CategoryOverridesModel*>(index.model());
  if (model == nullptr) return {};
  // No width of its own: the rows take the list's width, and their height follows it.
  return {0, AppOverrideRowLayout::height(model->entry(index.row()), view_->viewport()->width())};
}

// Lays the row out anew from the item's rectangle, so a scrolled row needs no stored position. The
// view goes on using the painter for other rows, which is why its state is saved and restored
// around the drawing.
void AppOverrideDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const CategoryOverridesModel*>(index.model());
  if (model == nullptr) return;
  const AppEntry& entry = model->entry(index.row());
  const AppOverrideRowLayout layout = AppOverrideRowLayout::of(entry, option.rect.left(), option.rect.top(),
                                                               option.rect.width());
  const QColor current = color(entry.currentCategory);
  const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
  // Only the row that holds the press can show a pressed part; the others read as none.
  const AppOverrideListView::Part pressed =
      view_->pressedRow() == index.row() ? view_->pressedPart() : AppOverrideListView::Part::none;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(option.rect);

  // The application: its icon badge, name, badge and bundle identifier.
  paintRoundedPanel(*painter, QRectF(layout.icon), 8, withOpacity(current, 0.15), QColor());
  const int symbol = symbolPixelSize(13);
  painter->drawPixmap(centredIn(layout.icon, QSize(symbol, symbol)),
                      symbolPixmap(icon(entry.currentCategory), current, symbol, ratio));
  painter->setFont(nameFont());
  painter->setPen(Theme::textPrimary());
  painter->drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, entry.displayName);
  if (!layout.customBadge.isEmpty()) {
    paintRoundedPanel(*painter, QRectF(layout.customBadge), -1, withOpacity(Theme::blue(), 0.12), QColor());
    painter->setFont(badgeFont());
    painter->setPen(Theme::blue());
    painter->drawText(layout.customBadge.adjusted(5, 2, -5, -2), Qt::AlignLeft | Qt::AlignVCenter, kCustom);
  }
  const QFont mono = bundleFont();
  painter->setFont(mono);
  painter->setPen(Theme::textTertiary());
  painter->drawText(layout.bundle, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetricsF(mono).elidedText(singleLine(entry.id), Qt::ElideRight, layout.bundle.width()));

  // The built-in category, struck through while an override is in force.
  // A label's line through its text is drawn crisp, as a label draws it.
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setFont(defaultFont(entry.isOverridden));
  painter->setPen(entry.isOverridden ? Theme::textTertiary() : color(entry.defaultCategory));
  painter->drawText(layout.defaultText, Qt::AlignLeft | Qt::AlignVCenter, rawValue(entry.defaultCategory));
  painter->setRenderHint(QPainter::Antialiasing, true);

  // The assigned category's button.
  const QPainterPath menuShape = roundedPanelShape(QRectF(layout.menuButton), 8, true);
  painter->fillPath(menuShape, withOpacity(current, 0.1));
  if (pressed == AppOverrideListView::Part::menuButton) painter->fillPath(menuShape, QColor(255, 255, 255, 18));
  painter->setPen(QPen(withOpacity(current, 0.25), 1.0));
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(menuShape);
  paintRoundedPanel(*painter,
                    QRectF(layout.menuButton.left() + 10, layout.menuButton.center().y() - 3, 7, 7), -1, current,
                    QColor());
  painter->setFont(menuFont());
  painter->setPen(current);
  painter->drawText(layout.menuLabel, Qt::AlignLeft | Qt::AlignVCenter, rawValue(entry.currentCategory));
  const int chevron = symbolPixelSize(9);
  const QRect chevronBox(layout.menuLabel.right() + 1 + 6, layout.menuButton.top(), chevron,
                         layout.menuButton.height());
  painter->drawPixmap(centredIn(chevronBox, QSize(chevron, chevron)),
                      symbolPixmap(QStringLiteral("chevron.up.chevron.down"), Theme::textTertiary(), chevron, ratio));

  // "Reset" while overridden.
  if (!layout.reset.isEmpty()) {
    if (pressed == AppOverrideListView::Part::reset) {
      painter->fillPath(roundedPanelShape(QRectF(layout.reset), 6, false), QColor(255, 255, 255, 18));
    }
    painter->setFont(resetFont());
    painter->setPen(Theme::textTertiary());
    painter->drawText(layout.reset.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignVCenter, kReset);
  }

  // The rule under the row.
  painter->fillRect(QRect(option.rect.left(), layout.row.bottom() + 1, option.rect.width(), 1), Theme::border());
  // Drawn last so that the row's own parts do not cover it. Focus alone is not enough: the list
  // must agree through marksCurrentRow().
  if ((option.state & QStyle::State_HasFocus) != 0 && view_->marksCurrentRow()) {
    paintFocusOutline(*painter, QRectF(layout.row), 6);
  }
  painter->restore();
}

// --- List ---

AppOverrideListView::AppOverrideListView(QWidget* parent) : QListView(parent) {
  // Rows are acted on through their button and link, not selected. The current index still exists
  // and is the row that Space acts on in keyPressEvent().
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always there, so that the column header can leave room for it and line up with the rows.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setResizeMode(QListView::Adjust);
  setItemDelegate(new AppOverrideDelegate(this));
  setAccessibleName(QStringLiteral("Applications"));
  viewport()->setAutoFillBackground(false);
}

CategoryOverridesModel* AppOverrideListView::overridesModel() const {
  return qobject_cast<CategoryOverridesModel*>(model());
}

AppOverrideRowLayout AppOverrideListView::rowLayout(int row) const {
  const CategoryOverridesModel* entries = overridesModel();
  if (entries == nullptr || row < 0 || row >= entries->rowCount()) return {};
  // visualRect() is in viewport coordinates and includes the scroll position, so the layout can be
  // compared with mouse points but is out of date after scrolling.
  const QRect rect = visualRect(entries->index(row));
  return AppOverrideRowLayout::of(entries->entry(row), rect.left(), rect.top(), rect.width());
}

AppOverrideListView::Part AppOverrideListView::partAt(int row, const QPoint& point) const {
  // A row out of range gives a layout of null rectangles, which contain no point, so the answer is
  // none.
  const AppOverrideRowLayout layout = rowLayout(row);
  if (layout.menuButton.contains(point)) return Part::menuButton;
  if (!layout.reset.isEmpty() && layout.reset.contains(point)) return Part::reset;
  return Part::none;
}

void AppOverrideListView::updateRow(int row) {
  // The row may be -1, when there is no current index, or no longer exist; both are ignored. Rows
  // are painted on the viewport, so that is what gets updated.
  if (model() != nullptr && row >= 0 && row < model()->rowCount()) {
    viewport()->update(visualRect(model()->index(row, 0)));
  }
}

void AppOverrideListView::focusInEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  // Coming back from another window or a closed popup leaves keyboardFocus_ as it was. Other
  // reasons decide it anew: Tab, Backtab, a shortcut or a call from code sets it, and a mouse
  // click clears it.
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
    keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                     reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
  }
  QListView::focusInEvent(event);
}

void AppOverrideListView::keyPressEvent(QKeyEvent* event) {
  // The first key after a mouse press switches back to keyboard mode and repaints the current row,
  // even if the key itself does not change the row.
  if (!keyboardFocus_) {
    keyboardFocus_ = true;
    updateRow(currentIndex().row());
  }
  const QModelIndex current = currentIndex();
  if (current.isValid() && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    Q_EMIT menuRequested(current.row());
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void AppOverrideListView::mousePressEvent(QMouseEvent* event) {
  keyboardFocus_ = false;
  QListView::mousePressEvent(event);
  const QPoint point = event->position().toPoint();
  const QModelIndex at = indexAt(point);
  if (event->button() != Qt::LeftButton || !at.isValid()) return;
  const Part part = partAt(at.row(), point);
  if (part == Part::none) return;
  // Pressing only arms the part; the action waits for the release. These fields hold the press
  // until then, and a pressedRow_ below 0 means there is none.
  pressedRow_ = at.row();
  pressedPart_ = part;
  pressInside_ = true;
  updateRow(pressedRow_);
}

void AppOverrideListView::mouseMoveEvent(QMouseEvent* event) {
  QListView::mouseMoveEvent(event);
  if (pressedRow_ < 0) return;
  // Held down only while the pointer stays on the part, as a button is.
  const bool inside = partAt(pressedRow_, event->position().toPoint()) == pressedPart_;
  if (inside != pressInside_) {
    pressInside_ = inside;
    updateRow(pressedRow_);
  }
}

void AppOverrideListView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  if (pressedRow_ < 0 || event->button() != Qt::LeftButton) return;
  // The press is copied and cleared before a signal goes out, so a slot that changes the rows or
  // opens a menu finds none pending. A release off the part clears it too but emits nothing.
  const int row = pressedRow_;
  const Part part = pressedPart_;
  const bool inside = partAt(row, event->position().toPoint()) == part;
  pressedRow_ = -1;
  pressedPart_ = Part::none;
  pressInside_ = false;
  updateRow(row);
  if (!inside) return;
  if (part == Part::menuButton) Q_EMIT menuRequested(row);
  if (part == Part::reset) Q_EMIT resetRequested(row);
}

void AppOverrideListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Names wrap to the width: the rows' heights follow it.
  scheduleDelayedItemsLayout();
}

// --- CategoryOverridesView ---

CategoryOverridesView::CategoryOverridesView(DataStore& dataStore, Preferences preferences, QWidget* parent)
    : QDialog(parent), dataStore_(dataStore), preferences_(preferences) {
  setWindowTitle(QStringLiteral("App Category Overrides"));
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(kIdealWidth, kIdealHeight);
  setAutoFillBackground(true);
  QPalette colors = palette();
  colors.setColor(QPalette::Window, Theme::background());
  setPalette(colors);

  // A single-shot timer of 0 fires once control is back in the event loop, so loadData() does not
  // hold up the edit's own redraw, and edits made before then share one reload.
  reloadTimer_ = new QTimer(this);
  reloadTimer_->setSingleShot(true);
  reloadTimer_->setInterval(0);
  connect(reloadTimer_, &QTimer::timeout, this, [this] { dataStore_.loadData(); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header());
  column->addWidget(new Rule(Qt::Horizontal, 0, this));
  column->addWidget(toolbar());
  column->addWidget(new Rule(Qt::Horizontal, 0, this));
  column->addWidget(columnHeader());
  column->addWidget(new Rule(Qt::Horizontal, 0, this));

  list_ = new AppOverrideListView(this);
  model_ = new CategoryOverridesModel(list_);
  list_->setModel(model_);
  connect(list_, &AppOverrideListView::menuRequested, this, &CategoryOverridesView::openMenu);
  connect(list_, &AppOverrideListView::resetRequested, this, [this](int row) {
    if (row >= 0 && row < model_->rowCount()) resetOverride(model_->entry(row));
  });
  column->addWidget(list_, 1);

  emptyState_ = new QWidget(this);
  auto* empty = new QVBoxLayout(emptyState_);
  empty->setSpacing(10);
  empty->addStretch(1);
  empty->addWidget(new SymbolView(QStringLiteral("app.dashed"), withOpacity(Theme::blue(), 0.35), 32, 0, emptyState_), 0,
                   Qt::AlignHCenter);
  emptyLabel_ = label(QStringLiteral("No apps tracked yet"), 14, QFont::Normal, Theme::textTertiary(), emptyState_);
  empty->addWidget(emptyLabel_, 0, Qt::AlignHCenter);
  empty->addStretch(1);
  column->addWidget(emptyState_, 1);

  column->addWidget(new Rule(Qt::Horizontal, 0, this));
  column->addWidget(footer());

  connect(&dataStore_, &DataStore::changed, this, &CategoryOverridesView::onPublished);
  // This comes last because it writes to widgets made by toolbar() and footer(), to the list and
  // to the empty state. The applications themselves are loaded by the first showEvent().
  redraw();
}

CategoryOverridesView::~CategoryOverridesView() {
  // Closing right after an edit still reloads.
  if (reloadTimer_->isActive()) dataStore_.loadData();
}

QWidget* CategoryOverridesView::header() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 18, 20, 14);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(label(QStringLiteral("App Category Overrides"), 17, QFont::Bold, Theme::textPrimary(), bar));
  texts->addWidget(label(QStringLiteral("Change how any app is categorised. Overrides apply immediately to all data."),
                         12, QFont::Normal, Theme::textTertiary(), bar));
  row->addLayout(texts);
  row->addStretch(1);
  close_ = new LayoutButton(Theme::surfaceRaised(), -1, QColor(), bar);
  close_->setFixedSize(26, 26);
  close_->setFocusPolicy(Qt::StrongFocus);
  auto* closeLayout = new QHBoxLayout(close_);
  closeLayout->setContentsMargins(0, 0, 0, 0);
  closeLayout->addWidget(new SymbolView(QStringLiteral("xmark"), Theme::textSecondary(), 11, 0, close_), 0,
                         Qt::AlignCenter);
  close_->setAccessibleName(QStringLiteral("Close"));
  close_->setToolTip(QStringLiteral("Close"));
  // Edits are stored as they are made, so closing has nothing to confirm or undo: this button,
  // Done and plain Return all accept.
  connect(close_, &QAbstractButton::clicked, this, &QDialog::accept);
  row->addWidget(close_, 0, Qt::AlignVCenter);
  return bar;
}

QWidget* CategoryOverridesView::toolbar() {
  auto* bar = new QWidget(this);
  QHBoxLayout* row = rowLayout(bar, 20, 10, 10);

  auto* box = new Backdrop(Theme::surfaceRaised(), 8, QColor(), bar);
  QHBoxLayout* boxRow = rowLayout(box, 10, 7, 6);
  boxRow->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), Theme::textTertiary(), 12, 0, box));
  search_ = new QLineEdit(box);
  search_->setFrame(false);
  search_->setPlaceholderText(QStringLiteral("Search apps\u2026"));
  search_->setFont(tamsindor::font(13));
  search_->setAccessibleName(QStringLiteral("Search apps"));
  search_->setMinimumWidth(180);
  QPalette fieldColors = search_->palette();
  fieldColors.setColor(QPalette::Base, Qt::transparent);
  fieldColors.setColor(QPalette::Text, Theme::textPrimary());
  fieldColors.setColor(QPalette::PlaceholderText, Theme::textTertiary());
  search_->setPalette(fieldColors);
  boxRow->addWidget(search_, 1);
  clearSearch_ = new LayoutButton(QColor(), -1, QColor(), box);
  auto* clearLayout = new QHBoxLayout(clearSearch_);
  clearLayout->setContentsMargins(1, 1, 1, 1);
  clearLayout->addWidget(new SymbolView(QStringLiteral("xmark.circle.fill"), Theme::textTertiary(), 12, 0, clearSearch_));
  clearSearch_->setAccessibleName(QStringLiteral("Clear search"));
  clearSearch_->setToolTip(QStringLiteral("Clear search"));
  clearSearch_->setFocusPolicy(Qt::StrongFocus);
  connect(clearSearch_, &QAbstractButton::clicked, this, [this] { setSearchText(QString()); });
  boxRow->addWidget(clearSearch_);
  // Typing, the clear button and setSearchText() all arrive here, so the field and
  // filter_.searchText cannot drift apart.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    filter_.searchText = text;
    redraw();
  });
  row->addWidget(box, 1);

  auto* filter = new TintButton(bar);
  filterButton_ = filter;
  filterButton_->setFocusPolicy(Qt::StrongFocus);
  QHBoxLayout* filterRow = rowLayout(filterButton_, 10, 7, 5);
  filterSymbol_ = new SymbolView(QStringLiteral("line.3.horizontal.decrease.circle"), Theme::textSecondary(), 12, 0,
                                 filterButton_);
  filterRow->addWidget(filterSymbol_);
  filterLabel_ = label(QStringLiteral("Filter"), 12, QFont::Medium, Theme::textSecondary(), filterButton_);
  filterRow->addWidget(filterLabel_);
  filterMenu_ = new QMenu(this);
  filterMenu_->addAction(QStringLiteral("All categories"), this, [this] { chooseFilter(std::nullopt); });
  filterMenu_->addSeparator();
  for (const AppCategory category : kAllCategories) {
    filterMenu_->addAction(symbolIcon(icon(category), color(category)), rawValue(category), this,
                           [this, category] { chooseFilter(category); });
  }
  connect(filterButton_, &QAbstractButton::clicked, this,
          [this] { filterMenu_->popup(filterButton_->mapToGlobal(QPoint(0, filterButton_->height()))); });
  row->addWidget(filterButton_);

  onlyOverridden_ = new QCheckBox(QStringLiteral("Overridden only"), bar);
  onlyOverridden_->setFont(tamsindor::font(12));
  setTextColor(onlyOverridden_, Theme::textSecondary());
  connect(onlyOverridden_, &QCheckBox::toggled, this, &CategoryOverridesView::setShowOnlyOverridden);
  row->addWidget(onlyOverridden_);
  row->addStretch(0);

  resetAll_ = textButton(QStringLiteral("Reset All"), tamsindor::font(12, QFont::Medium), Theme::red(), QColor(), 6,
                         QColor(), 4, 3, bar);
  connect(resetAll_, &QAbstractButton::clicked, this, &CategoryOverridesView::resetAllOverrides);
  row->addWidget(resetAll_);
  return bar;
}

QWidget* CategoryOverridesView::columnHeader() {
  auto* bar = new Backdrop(Theme::surface(), 0, QColor(), this);
  QHBoxLayout* row = rowLayout(bar, 20, 8, 6);
  // Replaces the margins set above. The right one also covers the list's permanent scroll bar:
  // with one 16 wide it is 20 + 16 = 36.
  row->setContentsMargins(20, 8, 20 + style()->pixelMetric(QStyle::PM_ScrollBarExtent), 8);
  QFont caps = tamsindor::font(10, QFont::DemiBold);
  caps.setCapitalization(QFont::AllUppercase);
  caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  row->addWidget(makeLabel(QStringLiteral("App"), caps, Theme::textTertiary(), bar), 1);
  row->addWidget(fixedColumn(makeLabel(QStringLiteral("Default"), caps, Theme::textTertiary()), kDefaultColumn, bar));
  row->addWidget(
      fixedColumn(makeLabel(QStringLiteral("Assigned Category"), caps, Theme::textTertiary()), kCategoryColumn, bar));
  row->addWidget(fixedColumn(nullptr, kResetColumn, bar));
  // The rows' columns line up under these: the rows have no spacing, the header has 6.
  row->setSpacing(0);
  return bar;
}

QWidget* CategoryOverridesView::footer() {
  auto* bar = new Backdrop(Theme::surface(), 0, QColor(), this);
  QHBoxLayout* row = rowLayout(bar, 20, 10, 6);
  appCount_ = label(QString(), 11, QFont::Normal, Theme::textTertiary(), bar);
  row->addWidget(appCount_);
  overridesActive_ = label(QString(), 11, QFont::Normal, Theme::blue(), bar);
  row->addWidget(overridesActive_);
  row->addStretch(1);
  done_ = textButton(QStringLiteral("Done"), tamsindor::font(13, QFont::DemiBold), Qt::white, Theme::blue(), 8, QColor(),
                     20, 7, bar);
  connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
  row->addWidget(done_);
  return bar;
}

// --- Data ---

void CategoryOverridesView::loadEntries() {
  // The overrides are read from the preferences each time, so entries_ shows an edit just saved
  // even before the data store has reloaded.
  entries_ = settings::buildEntries(dataStore_.weeklySummary().days, dataStore_.todaySummary(),
                                    Categorizer::loadCategoryOverrides(preferences_.store()));
  redraw();
}

std::vector<AppEntry> CategoryOverridesView::filteredEntries() const { return settings::filterEntries(entries_, filter_); }

void CategoryOverridesView::setOverride(const AppEntry& entry, AppCategory category) {
  storeAndReload(settings::withChoice(Categorizer::loadCategoryOverrides(preferences_.store()), entry, category));
}

void CategoryOverridesView::resetOverride(const AppEntry& entry) {
  CategoryOverrides overrides = Categorizer::loadCategoryOverrides(preferences_.store());
  // The key is the identifier in lower case: "com.Example.App" removes "com.example.app". `entry`
  // may refer to a row of the model, so it must not be read after storeAndReload(), which updates
  // the rows.
  overrides.remove(entry.id.toLower());
  storeAndReload(overrides);
}

void CategoryOverridesView::resetAllOverrides() {
  // The key goes, with the overrides of applications not listed this week.
  preferences_.removeCategoryOverrides();
  afterEdit();
}

void CategoryOverridesView::storeAndReload(const CategoryOverrides& overrides) {
  Categorizer::saveCategoryOverrides(preferences_.store(), overrides);
  afterEdit();
}

// The preferences must be written before this runs, because loadEntries() reads them back. The
// data store follows when the timer fires.
void CategoryOverridesView::afterEdit() {
  loadEntries();
  reloadTimer_->start();
}

void CategoryOverridesView::setSearchText(const QString& text) {
  if (search_->text() != text) search_->setText(text);  // redraws through textChanged
}

void CategoryOverridesView::chooseFilter(std::optional<AppCategory> category) {
  // Choosing the active category again switches the filter off, so the menu works as a toggle.
  // "All categories" passes no category and clears it as well.
  filter_.category = category && filter_.category == category ? std::nullopt : category;
  redraw();
}

void CategoryOverridesView::setShowOnlyOverridden(bool only) {
  // setChecked() emits toggled, which calls this method again with the same value. By then the box
  // agrees, so the inner call skips this line and the recursion ends.
  if (onlyOverridden_->isChecked() != only) onlyOverridden_->setChecked(only);
  filter_.onlyOverridden = only;
  redraw();
}

void CategoryOverridesView::openMenu(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  // This is a copy, since the list can be rebuilt while the menu is open. A choice then still
  // applies to the application that was clicked, even if its row has moved.
  const AppEntry entry = model_->entry(row);
  // The menu is rebuilt because the check mark differs by row. deleteLater() waits for the event
  // loop, so the old one is not destroyed in the middle of its own event.
  if (menu_) menu_->deleteLater();
  menu_ = new QMenu(this);
  for (const AppCategory category : kAllCategories) {
    QAction* action = menu_->addAction(symbolIcon(icon(category), color(category)), rawValue(category));
    // The check mark stands beside the assigned category only.
    action->setCheckable(category == entry.currentCategory);
    action->setChecked(category == entry.currentCategory);
    connect(action, &QAction::triggered, this, [this, entry, category] { setOverride(entry, category); });
  }
  // The layout is in viewport coordinates, so the viewport maps them. A button at 10, 25 high, has
  // its bottom at 34, and the added 1 opens the menu at 35, right under it.
  const QRect button = list_->rowLayout(row).menuButton;
  menu_->popup(list_->viewport()->mapToGlobal(button.bottomLeft() + QPoint(0, 1)));
}

void CategoryOverridesView::redraw() {
  // The toolbar.
  clearSearch_->setVisible(!filter_.searchText.isEmpty());
  // Counted over all entries, not the filtered ones, so Reset All and the footer's count stay
  // while a search hides the overridden rows.
  const qsizetype overridden = settings::overriddenCount(entries_);
  resetAll_->setVisible(overridden > 0);
  // The unchecked cast is valid because toolbar() made this button as a TintButton; another button
  // type there would break it.
  auto* filter = static_cast<TintButton*>(filterButton_);
  if (filter_.category) {
    const QColor c = color(*filter_.category);
    filterSymbol_->setSymbol(icon(*filter_.category), c);
    filterLabel_->setText(rawValue(*filter_.category));
    setTextColor(filterLabel_, c);
    filter->setColors(withOpacity(c, 0.1), withOpacity(c, 0.3));
  } else {
    filterSymbol_->setSymbol(QStringLiteral("line.3.horizontal.decrease.circle"), Theme::textSecondary());
    filterLabel_->setText(QStringLiteral("Filter"));
    setTextColor(filterLabel_, Theme::textSecondary());
    filter->setColors(Theme::surfaceAlt(), Theme::border());
  }
  filterButton_->setAccessibleName(filterLabel_->text());

  // The list: updated in place, so that the current row and the scroll position stay.
  const std::vector<AppEntry> shown = filteredEntries();
  model_->setEntries(shown);
  list_->setVisible(!shown.empty());
  emptyState_->setVisible(shown.empty());
  // An empty list has two causes: no entries at all, or entries that the filter leaves out.
  emptyLabel_->setText(entries_.empty() ? QStringLiteral("No apps tracked yet") : QStringLiteral("No matching apps"));

  // The footer.
  appCount_->setText(settings::appCountText(static_cast<qsizetype>(shown.size())));
  overridesActive_->setText(settings::overridesActiveText(overridden));
  overridesActive_->setVisible(overridden > 0);
}

void CategoryOverridesView::onPublished() {
  const double total = dataStore_.todaySummary().totalScreenTime;
  if (total == watchedScreenTime_) return;
  // The total is noted even before the first show, when there are no entries to refresh yet.
  watchedScreenTime_ = total;
  if (loaded_) loadEntries();
}

// --- Events ---

void CategoryOverridesView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can be hidden and shown again; loading and focusing the search field happen the first
  // time only.
  if (loaded_) return;
  loaded_ = true;
  watchedScreenTime_ = dataStore_.todaySummary().totalScreenTime;
  loadEntries();
  search_->setFocus(Qt::OtherFocusReason);
}

void CategoryOverridesView::keyPressEvent(QKeyEvent* event) {
  // Handled before QDialog, which would look for a default button to click. A key that the focused
  // child accepts does not get this far.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tamsindor
