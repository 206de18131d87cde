/*
 * Shows a day's activity as one flat list in which each hour's header is followed by its runs, and
 * lets an hour fold away. The card holds the set of collapsed hours; it passes the day to the
 * model, which changes as few rows as it can, and then has the view hide rows to match. A click or
 * key on a header only emits a signal: the card updates its set, then the model's flag, then the
 * view. While an hour slides, the view keeps a height for it that the delegate uses to cut its
 * rows short.
 */
#include "screens/timeline/timeline_activity_log.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/calendar.h"
#include "core/format.h"
#include "core/theme.h"
#include "draw/icons.h"
#include "draw/style.h"
#include "shell/components/focus_ring.h"
#include "shell/components/motion.h"
#include "shell/components/primitives.h"

namespace tamsindor {

namespace {

// Row geometry, in design points.
constexpr int kSidePadding = 20;
constexpr int kRowVerticalPadding = 9;
constexpr int kRowSpacing = 14;
constexpr int kDotSize = 8;
constexpr int kDurationWidth = 40;
constexpr int kHeaderVerticalPadding = 10;
constexpr int kHourLabelWidth = 58;
constexpr int kHeaderSpacing = 10;
constexpr int kToggleMilliseconds = 180;
constexpr double kFocusRadius = 4.0;

QFont monospacedFont(double pointSize) {
  QFont f = tamsindor::font(pointSize);
  // The system's fixed font comes first and the two named ones stand in for glyphs it lacks or for
  // a missing family; the style hint guides the choice when none of them is found.
  f.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), QStringLiteral("DejaVu Sans Mono"),
                 QStringLiteral("Noto Sans Mono")});
  f.setStyleHint(QFont::Monospace);
  return f;
}

QString shortTime(Date date, const QLocale& locale) {
  return locale.toString(calendar::localDateTime(date).time(), QLocale::ShortFormat);
}

int textWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

// A capsule badge: `text` in `font` and `color`, padded, on `fill`. Returns its width.
int badgeWidth(const QFont& font, const QString& text, int horizontalPadding) {
  return textWidth(font, text) + 2 * horizontalPadding;
}

// The text is centred and not cut, so the box's width has to come from badgeWidth() with the same
// font and text.
void drawBadge(QPainter& painter, const QRect& box, const QFont& font, const QString& text, const QColor& color,
               const QColor& fill) {
  paintRoundedPanel(painter, QRectF(box), -1, fill, QColor());
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(box, Qt::AlignCenter, text);
}

// A painter that is not active has no device; symbols are then drawn at a ratio of 1.
qreal pixelRatio(const QPainter& painter) {
  return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
}

// The content of an hour's header in `box`: its label, a rule, the number of runs and the
// disclosure chevron, on a faint surface.
void paintHeader(QPainter& painter, const QRect& box, const TimelineLogModel::Item& item, bool isDown) {
  painter.fillRect(box, withOpacity(Theme::surface(), 0.5));
  if (isDown) painter.fillRect(box, QColor(255, 255, 255, 12));

  const QFont labelFont = painterFont(painter, 11, QFont::Bold);
  const QFont countFont = painterFont(painter, 10, QFont::Medium);
  const int chevronSide = symbolPixelSize(9);
  const QString count = TimelineLogModel::countText(item.runCount);
  const int countWidth = textWidth(countFont, count);

  int x = box.left() + kSidePadding;
  // Left plus width, because QRect::right() is one less than the true edge. The count and the
  // chevron are placed back from here, while the label goes forward from the left, and the rule
  // takes what remains.
  const int right = box.left() + box.width() - kSidePadding;
  // This pen also serves the count further down; nothing in between sets another.
  painter.setPen(Theme::textTertiary());
  painter.setFont(labelFont);
  painter.drawText(QRect(x, box.top(), kHourLabelWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter, item.label);
  // The label has a fixed width, so the rules of all hours start at the same place: 20 + 58 + 10 =
  // 88 from the left edge.
  x += kHourLabelWidth + kHeaderSpacing;

  const int chevronLeft = right - chevronSide;
  const int countLeft = chevronLeft - kHeaderSpacing - countWidth;
  const int ruleRight = countLeft - kHeaderSpacing;
  // In a narrow list the count may reach the label; the rule is then left out instead of getting a
  // negative width.
  if (ruleRight > x) painter.fillRect(QRect(x, box.top() + box.height() / 2, ruleRight - x, 1), Theme::border());

  painter.setFont(countFont);
  painter.drawText(QRect(countLeft, box.top(), countWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter, count);
  drawSymbol(painter, QRectF(chevronLeft, box.top(), chevronSide, box.height()),
             item.collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"),
             withOpacity(Theme::textTertiary(), 0.5), 9, pixelRatio(painter));
}

// A run's row in `box`: the category dot, the name (cut to what is left), the badges, the time
// span and the duration.
void paintRun(QPainter& painter, const QRect& box, const TimelineRunRow& row) {
  const QFont nameFont = painterFont(painter, 13, QFont::DemiBold);
  const QFont badgeFont = painterFont(painter, 9, QFont::DemiBold);
  const QFont countFont = painterFont(painter, 9, QFont::Bold);
  const QFont timeFont = monospacedFont(10);
  const QFont durationFont = painterFont(painter, 12, QFont::Bold);
  const QFontMetrics nameMetrics(nameFont);
  // Both badges use this height, so they line up. runHeight() adds the same 4 when it looks for
  // the tallest part of a row; change the two together.
  const int badgeHeight = QFontMetrics(badgeFont).height() + 4;
  const int brainSide = symbolPixelSize(9);

  painter.fillRect(box, Theme::background());
  const int middle = box.center().y();

  // From the trailing edge: the duration, the time span.
  int right = box.right() + 1 - kSidePadding;
  painter.setFont(durationFont);
  painter.setPen(row.color);
  painter.drawText(QRect(right - kDurationWidth, box.top(), kDurationWidth, box.height()),
                   Qt::AlignRight | Qt::AlignVCenter, row.duration);
  // The duration's column is fixed, so the time spans of all rows end at the same place, 40 + 14 =
  // 54 before the right padding.
  right -= kDurationWidth + kRowSpacing;
  const int spanWidth = textWidth(timeFont, row.timeSpan);
  painter.setFont(timeFont);
  painter.setPen(Theme::textTertiary());
  painter.drawText(QRect(right - spanWidth, box.top(), spanWidth, box.height()), Qt::AlignRight | Qt::AlignVCenter,
                   row.timeSpan);
  right -= spanWidth + kRowSpacing;

  // From the leading edge: the dot, the name (cut to what is left), the badges.
  int x = box.left() + kSidePadding;
  // Without this the dot would get an outline in the time span's pen.
  painter.setPen(Qt::NoPen);
  painter.setBrush(row.color);
  painter.drawEllipse(QRectF(x, middle - kDotSize / 2.0, kDotSize, kDotSize));
  x += kDotSize + kRowSpacing;

  const int categoryWidth = badgeWidth(badgeFont, row.categoryText, 6);
  const int countWidth = row.countText.isEmpty() ? 0 : badgeWidth(countFont, row.countText, 5);
  // Each badge is counted with the gap before it, since the name gives way to the badges and never
  // the other way round.
  int badges = kRowSpacing + categoryWidth;
  if (countWidth > 0) badges += kRowSpacing + countWidth;
  if (row.deepWork) badges += kRowSpacing + brainSide;
  // In a box 500 wide with a span of 100 and a category badge of 60, right is 480 - 54 - 114 =
  // 312, x is 42 and badges is 74, which leaves 182 for the name. The badge then ends at 298, one
  // more gap short of right. With no room left the name gets zero, not a negative width.
  const int nameRoom = std::max(0, right - kRowSpacing - badges - x);
  const QString name = nameMetrics.elidedText(row.appName, Qt::ElideRight, nameRoom);
  // A short name takes only its own width, so the badges follow it directly instead of standing in
  // a column.
  const int nameWidth = std::min(nameRoom, nameMetrics.horizontalAdvance(name));
  painter.setFont(nameFont);
  painter.setPen(Theme::textPrimary());
  painter.drawText(QRect(x, box.top(), nameWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
  x += nameWidth + kRowSpacing;

  const int badgeTop = middle - badgeHeight / 2;
  drawBadge(painter, QRect(x, badgeTop, categoryWidth, badgeHeight), badgeFont, row.categoryText, row.color,
            withOpacity(row.color, 0.13));
  x += categoryWidth + kRowSpacing;
  if (countWidth > 0) {
    drawBadge(painter, QRect(x, badgeTop, countWidth, badgeHeight), countFont, row.countText, Theme::blue(),
              withOpacity(Theme::blue(), 0.1));
    x += countWidth + kRowSpacing;
  }
  if (row.deepWork) {
    drawSymbol(painter, QRectF(x, box.top(), brainSide, box.height()), QStringLiteral("brain.fill"), Theme::green(), 9,
               pixelRatio(painter));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TimelineRunRow

std::vector<TimelineRunRow> TimelineRunRow::rowsFor(const std::vector<TimelineEntry>& entries, const QLocale& locale) {
  // One row for each entry, in the same order: setDay() pairs the rows with the entries by
  // position.
  std::vector<TimelineRunRow> rows;
  rows.reserve(entries.size());
  for (const TimelineEntry& entry : entries) {
    TimelineRunRow& row = rows.emplace_back();
    row.appName = entry.appName;
    row.categoryText = rawValue(entry.category);
    row.color = tamsindor::color(entry.category);
    // A single session leaves the text empty, and that is what paintRun() and spokenText() test to
    // leave the count out.
    if (entry.sessionCount >= 2) row.countText = QString::number(entry.sessionCount) + QChar(0x00D7);
    row.deepWork = entry.hasDeepWork;
    row.timeSpan = shortTime(entry.startTime, locale) + QStringLiteral(" \u2013 ") + shortTime(entry.endTime, locale);
    row.duration = formatDuration(entry.totalDuration);
  }
  return rows;
}

// Joins the parts with commas and skips the ones that do not apply, for example "Name, Category,
// 09:00 – 09:30, 30m, 2×, deep work".
QString TimelineRunRow::spokenText() const {
  QString line =
      appName + QStringLiteral(", ") + categoryText + QStringLiteral(", ") + timeSpan + QStringLiteral(", ") + duration;
  if (!countText.isEmpty()) line += QStringLiteral(", ") + countText;
  if (deepWork) line += QStringLiteral(", deep work");
  return line;
}

// ---------------------------------------------------------------------------------------------
// TimelineLogModel

QString TimelineLogModel::countText(int runCount) {
  return QString::number(runCount) + (runCount == 1 ? QStringLiteral(" app") : QStringLiteral(" apps"));
}

// Builds the whole new list first, then compares it with the old one by key and announces only the
// differences, so that the view can keep its current row and hidden rows where the rows survive.
// Each header must be followed directly by its runs, because the view finds them as the runCount
// rows after it.
void TimelineLogModel::setDay(const std::vector<HourGroup>& groups, const QSet<int>& collapsedHours,
                              const QLocale& locale) {
  std::vector<Item> next;
  for (const HourGroup& group : groups) {
    const int hour = static_cast<int>(group.id);
    const int runs = static_cast<int>(group.entries.size());
    Item& header = next.emplace_back();
    header.isHeader = true;
    header.hour = hour;
    // The key says what a row stands for, not what it shows. A run whose duration has grown keeps
    // its key and is updated in place. The two prefixes keep an hour from matching a run with the
    // same number as its id.
    header.key = QStringLiteral("hour:") + QString::number(hour);
    header.label = group.label;
    header.runCount = runs;
    // The runs of a collapsed hour are still added below; hiding them is the view's work.
    header.collapsed = collapsedHours.contains(hour);
    std::vector<TimelineRunRow> rows = TimelineRunRow::rowsFor(group.entries, locale);
    for (int i = 0; i < runs; ++i) {
      Item& run = next.emplace_back();
      run.hour = hour;
      run.key = QStringLiteral("run:") + group.entries[static_cast<size_t>(i)].id;
      run.run = std::move(rows[static_cast<size_t>(i)]);
      // The delegate needs the position and the count to give the first and last run of an hour
      // their outer padding.
      run.indexInHour = i;
      run.runsInHour = runs;
    }
  }

  // The rows that stand for the same things at the start and at the end stay; those between
  // them are replaced.
  const size_t oldCount = items_.size();
  const size_t newCount = next.size();
  size_t prefix = 0;
  while (prefix < oldCount && prefix < newCount && items_[prefix].key == next[prefix].key) ++prefix;
  size_t suffix = 0;
  // The limits keep the suffix out of the prefix, or a row could be counted twice. For old keys A,
  // B and new keys A, B, B the prefix is 2, nothing is left for the suffix, and one row is
  // inserted at 2.
  while (suffix < oldCount - prefix && suffix < newCount - prefix &&
         items_[oldCount - 1 - suffix].key == next[newCount - 1 - suffix].key) {
    ++suffix;
  }
  // Nothing in common, as when another day is chosen: one reset replaces a full removal and
  // insertion. If one of the lists is empty, the plain insertion or removal below does the job.
  if (prefix + suffix == 0 && oldCount > 0 && newCount > 0) {
    beginResetModel();
    items_ = std::move(next);
    endResetModel();
    ++resets_;
    return;
  }
  // Removal comes first: the list is then just prefix and suffix, and the new rows go in at
  // prefix. From H, a, b to H, c, b the prefix and suffix are 1 each, so row 1 goes out and the
  // new row 1 comes in.
  if (oldCount - suffix > prefix) {
    // Both the first and the last row are included in Qt's range, hence the minus one.
    beginRemoveRows(QModelIndex(), static_cast<int>(prefix), static_cast<int>(oldCount - suffix - 1));
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(prefix),
                 items_.begin() + static_cast<std::ptrdiff_t>(oldCount - suffix));
    endRemoveRows();
  }
  if (newCount - suffix > prefix) {
    beginInsertRows(QModelIndex(), static_cast<int>(prefix), static_cast<int>(newCount - suffix - 1));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(prefix),
                  next.begin() + static_cast<std::ptrdiff_t>(prefix),
                  next.begin() + static_cast<std::ptrdiff_t>(newCount - suffix));
    endInsertRows();
  }
  // The list now has the new length and order, so equal positions hold equal keys. Rows that were
  // kept can still differ in their content, such as a new duration, a flag or a new place within
  // the hour.
  for (size_t i = 0; i < newCount; ++i) {
    // Rows just inserted were copied from the new list and announced already.
    if (i >= prefix && i < newCount - suffix) continue;
    if (items_[i] == next[i]) continue;
    items_[i] = std::move(next[i]);
    const QModelIndex at = index(static_cast<int>(i));
    Q_EMIT dataChanged(at, at);
  }
}

// Changes only the flag, and with it the chevron and the spoken state. Call it before the view's
// setHourCollapsed(), which reads the flag to decide whether rows stay hidden. An hour not in the
// list, or one already in that state, sends no signal.
void TimelineLogModel::setCollapsed(int hour, bool collapsed) {
  const int row = headerRow(hour);
  if (row < 0 || items_[static_cast<size_t>(row)].collapsed == collapsed) return;
  items_[static_cast<size_t>(row)].collapsed = collapsed;
  const QModelIndex at = index(row);
  Q_EMIT dataChanged(at, at);
}

int TimelineLogModel::headerRow(int hour) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].isHeader && items_[i].hour == hour) return static_cast<int>(i);
  }
  return -1;
}

std::vector<int> TimelineLogModel::hours() const {
  std::vector<int> hours;
  for (const Item& item : items_) {
    if (item.isHeader) hours.push_back(item.hour);
  }
  return hours;
}

int TimelineLogModel::rowCount(const QModelIndex& parent) const {
  // A flat list: Qt asks for the children of a row as well, and there are none.
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TimelineLogModel::data(const QModelIndex& index, int role) const {
  // Checked here because item() is then used with the row as it is.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Item& it = item(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return it.isHeader ? it.label : it.run.appName;
    case Qt::AccessibleTextRole:
      return it.isHeader ? it.label + QStringLiteral(", ") + countText(it.runCount) : it.run.spokenText();
    case Qt::AccessibleDescriptionRole:
      if (!it.isHeader) return {};
      return it.collapsed ? QStringLiteral("Collapsed") : QStringLiteral("Expanded");
    case Qt::ToolTipRole:
      // The full name and category of a run (names are cut to fit); escaped inside markup of our
      // own, so that an application's name shows as it is, never as markup.
      if (it.isHeader) return {};
      return QStringLiteral("<p style='white-space:pre'>") +
             (it.run.appName + QStringLiteral(" \u00B7 ") + it.run.categoryText).toHtmlEscaped() +
             QStringLiteral("</p>");
    case IsHeaderRole:
      return it.isHeader;
    case HourRole:
      return it.hour;
    case CollapsedRole:
      return it.collapsed;
    case RunCountRole:
      return it.runCount;
    case CountTextRole:
      // A header answers with its number of runs, such as "3 apps"; a run answers with its
      // sessions, which is empty for a single one.
      return it.isHeader ? countText(it.runCount) : it.run.countText;
    case CategoryTextRole:
      return it.run.categoryText;
    case TimeSpanRole:
      return it.run.timeSpan;
    case DurationRole:
      return it.run.duration;
    case DeepWorkRole:
      return it.run.deepWork;
    default:
      return {};
  }
}

// ---------------------------------------------------------------------------------------------
// TimelineLogDelegate

TimelineLogDelegate::TimelineLogDelegate(TimelineLogView* view) : QStyledItemDelegate(view), view_(view) {}

int TimelineLogDelegate::headerHeight() {
  // The fonts are the application's own and never change while it runs.
  static const int height = [] {
    const int text = std::max(QFontMetrics(tamsindor::font(11, QFont::Bold)).height(),
                              QFontMetrics(tamsindor::font(10, QFont::Medium)).height());
    return text + 2 * kHeaderVerticalPadding;
  }();
  return height;
}

int TimelineLogDelegate::runHeight() {
  static const int height = [] {
    // The tallest of the name, the duration and a badge with its extra 4 sets the height. If these
    // measure 17, 16 and 16, a run is 17 + 18 = 35 high.
    const int text = std::max({QFontMetrics(tamsindor::font(13, QFont::DemiBold)).height(),
                               QFontMetrics(tamsindor::font(12, QFont::Bold)).height(),
                               QFontMetrics(tamsindor::font(9, QFont::DemiBold)).height() + 4});
    return text + 2 * kRowVerticalPadding;
  }();
  return height;
}

// The hour's outer padding and the gaps belong to the run items themselves. Of three runs, the
// first has padding above and a gap below, the second a gap, the last padding below; a lone run
// has both paddings. The sum has to equal runsHeight(), where the slide ends, or the list would
// jump when it finishes.
int TimelineLogDelegate::runItemHeight(int indexInHour, int runsInHour) {
  int height = runHeight();
  if (indexInHour == 0) height += kRowsPadding;
  if (indexInHour == runsInHour - 1) {
    height += kRowsPadding;
  } else {
    height += kRowGap;
  }
  return height;
}

// The top of a run's item within its hour, which is the sum of the item heights before it. For
// index 1 that is the padding, one run and one gap, just what runItemHeight() gives for index 0.
int TimelineLogDelegate::runItemOffset(int indexInHour) {
  return indexInHour == 0 ? 0 : kRowsPadding + indexInHour * (runHeight() + kRowGap);
}

int TimelineLogDelegate::runsHeight(int runsInHour) {
  // Without this case no runs would count as minus one gap.
  if (runsInHour <= 0) return 2 * kRowsPadding;
  return 2 * kRowsPadding + runsInHour * runHeight() + (runsInHour - 1) * kRowGap;
}

QSize TimelineLogDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const auto* model = qobject_cast<const TimelineLogModel*>(index.model());
  if (model == nullptr) return {};
  const TimelineLogModel::Item& item = model->item(index.row());
  // No width of its own: the rows take the list's width.
  if (item.isHeader) return {0, headerHeight()};
  // Suppose runs of 34, a padding of 6 and a gap of 2, with 60 shown. The first item starts at 0
  // and has its full 42, the second starts at 42 and gets 18, and the third starts at 78 and gets
  // 0. Together they make 60.
  const int full = runItemHeight(item.indexInHour, item.runsInHour);
  if (const std::optional<int> shown = view_->reveal(item.hour)) {
    // An hour opening or closing shows its runs from the top down to `shown`.
    return {0, std::clamp(*shown - runItemOffset(item.indexInHour), 0, full)};
  }
  return {0, full};
}

void TimelineLogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const TimelineLogModel*>(index.model());
  // During a slide, items below the cut have no height and need no drawing.
  if (model == nullptr || option.rect.height() <= 0) return;
  const TimelineLogModel::Item& item = model->item(index.row());
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  // A run is drawn at its full height even when its item is cut short; the clip keeps it off the
  // next hour's header.
  painter->setClipRect(option.rect);
  QRect box = option.rect;
  if (item.isHeader) {
    paintHeader(*painter, box, item, view_->pressedRow() == index.row());
  } else {
    // The run's own box inside its item, as it stands with the hour open: an hour opening or
    // closing cuts it off at the bottom.
    box = QRect(option.rect.left(), option.rect.top() + (item.indexInHour == 0 ? kRowsPadding : 0),
                option.rect.width(), runHeight());
    paintRun(*painter, box, item.run);
  }
  const bool focus = (option.state & QStyle::State_HasFocus) != 0 && view_->hasFocus();
  // Drawn around the run's own box, so the padding of a first or last item stays outside the
  // outline.
  if (focus) paintFocusOutline(*painter, QRectF(box), kFocusRadius);
  painter->restore();
}

// ---------------------------------------------------------------------------------------------
// TimelineLogView

TimelineLogView::TimelineLogView(QWidget* parent) : FittedListView(400, 160, parent) {
  // Move events then arrive only while a button is down, which is all that the pressed look of a
  // header needs.
  setMouseTracking(false);
  setItemDelegate(new TimelineLogDelegate(this));
  setAccessibleName(QStringLiteral("Activity Log"));
}

// Null when no model is set or it is of another type; the methods that change the layout check for
// this and do nothing.
TimelineLogModel* TimelineLogView::logModel() const { return qobject_cast<TimelineLogModel*>(model()); }

// A value is there only while the hour slides: the height shown so far, in pixels. Without one the
// delegate gives each run its full height.
std::optional<int> TimelineLogView::reveal(int hour) const {
  const auto found = reveals_.find(hour);
  if (found == reveals_.end()) return std::nullopt;
  return found->second;
}

bool TimelineLogView::isAnimating(int hour) const {
  const QVariantAnimation* running = animation(hour);
  return running != nullptr && running->state() != QAbstractAnimation::Stopped;
}

// An animation stays in the map after it ends and is used again at the next toggle, so finding one
// does not mean that it runs; isAnimating() looks at its state too.
QVariantAnimation* TimelineLogView::animation(int hour) const {
  const auto found = animations_.find(hour);
  return found == animations_.end() ? nullptr : found->second;
}

// Slides the hour's runs open or shut, or switches at once when the list is not visible or motion
// is reduced. The model's flag must already hold the new state, because applyHidden() reads it
// when the slide ends.
void TimelineLogView::setHourCollapsed(int hour, bool collapsed, bool animate) {
  TimelineLogModel* model = logModel();
  const int header = model != nullptr ? model->headerRow(hour) : -1;
  if (header < 0) return;
  const int runs = model->item(header).runCount;
  const int full = TimelineLogDelegate::runsHeight(runs);
  QVariantAnimation* running = animation(hour);
  if (animate && isVisible() && !reduceMotion()) {
    int from = collapsed ? full : 0;
    // A toggle in the middle of a slide goes on from the height reached. If an hour of 150 has
    // opened to 60 when it is closed again, it runs from 60 to 0 and does not jump to 150 first.
    if (const std::optional<int> shown = reveal(hour)) {
      from = *shown;
    } else if (header + 1 < model->rowCount() && isRowHidden(header + 1)) {
      // The runs are hidden already, so closing has nothing to slide away and must not show them
      // again at full height.
      from = 0;
    }
    if (running == nullptr) {
      running = new QVariantAnimation(this);
      running->setDuration(kToggleMilliseconds);
      running->setEasingCurve(QEasingCurve::InOutQuad);
      connect(running, &QVariantAnimation::valueChanged, this, [this, hour](const QVariant& value) {
        // Setting up or stopping an animation can send a value as well; without an entry for the
        // hour it must not bring one back.
        if (!reveals_.contains(hour)) return;
        reveals_[hour] = value.toInt();
        fitToRows();
      });
      connect(running, &QVariantAnimation::finished, this, [this, hour] {
        // The entry has to go first: applyHidden() leaves rows visible as long as the hour still
        // has one.
        reveals_.erase(hour);
        applyHidden(hour);
        fitToRows();
      });
      animations_[hour] = running;
    }
    // Stopping part way does not send finished(), so the old slide cannot hide the rows under the
    // new one. The start height is stored before start(), whose values are ignored without an
    // entry.
    running->stop();
    reveals_[hour] = from;
    // Hidden rows take no space at all, so they are shown for the slide in both directions and the
    // delegate cuts them to the height reached.
    for (int row = header + 1; row <= header + runs; ++row) setRowHidden(row, false);
    running->setStartValue(from);
    running->setEndValue(collapsed ? 0 : full);
    running->start();
    fitToRows();
    return;
  }
  // Dropped before the stop and before applyHidden(), so that a late value is ignored and the rows
  // can be hidden at once.
  reveals_.erase(hour);
  if (running != nullptr) running->stop();
  applyHidden(hour);
  fitToRows();
}

void TimelineLogView::applyHidden(int hour) {
  TimelineLogModel* model = logModel();
  const int header = model != nullptr ? model->headerRow(hour) : -1;
  if (header < 0) return;
  const TimelineLogModel::Item& item = model->item(header);
  // A closing hour counts as collapsed from the start, yet its rows must stay until the slide is
  // over.
  const bool hide = item.collapsed && !reveals_.contains(hour);
  for (int row = header + 1; row <= header + item.runCount; ++row) {
    if (isRowHidden(row) != hide) setRowHidden(row, hide);
  }
  // A current run that closes away hands the keyboard to its header.
  const int current = currentIndex().isValid() ? currentIndex().row() : -1;
  if (hide && current > header && current <= header + item.runCount) {
    setCurrentIndex(model->index(header));
  }
}

// Call this after each setDay() of the model. Rows that were inserted, or all of them after a
// reset, start out visible even in a collapsed hour and have to be hidden again.
void TimelineLogView::refreshLayout() {
  TimelineLogModel* model = logModel();
  if (model == nullptr) return;
  // Animations of hours that are gone end with them.
  for (auto it = reveals_.begin(); it != reveals_.end();) {
    if (model->headerRow(it->first) < 0) {
      if (QVariantAnimation* running = animation(it->first)) running->stop();
      // erase() gives the next entry, since the iterator to the erased one is no longer valid.
      it = reveals_.erase(it);
    } else {
      ++it;
    }
  }
  for (int hour : model->hours()) {
    // Hours still sliding are left alone; their finished handler hides the rows when it is time.
    if (!reveals_.contains(hour)) applyHidden(hour);
  }
  fitToRows();
}

void TimelineLogView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  // Enter on the number pad carries the keypad modifier, so it has to pass as a plain key.
  const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
  if (plain && current.isValid() && current.data(TimelineLogModel::IsHeaderRole).toBool() &&
      (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // The view does not fold anything itself: the receiver decides and calls setHourCollapsed().
    // On a run, or with other modifiers, the key goes to the list's own handling.
    Q_EMIT toggleRequested(current.data(TimelineLogModel::HourRole).toInt());
    event->accept();
    return;
  }
  FittedListView::keyPressEvent(event);
}

void TimelineLogView::mousePressEvent(QMouseEvent* event) {
  FittedListView::mousePressEvent(event);
  const QModelIndex at = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && at.isValid() && at.data(TimelineLogModel::IsHeaderRole).toBool()) {
    // Only the press is recorded here. The hour toggles on release, so moving off the header first
    // calls it off.
    pressedRow_ = at.row();
    pressInside_ = true;
    viewport()->update(visualRect(at));
  }
}

void TimelineLogView::mouseMoveEvent(QMouseEvent* event) {
  FittedListView::mouseMoveEvent(event);
  if (pressedRow_ < 0) return;
  // Held down only while the pointer stays on the header, as a button is.
  const bool inside = indexAt(event->position().toPoint()).row() == pressedRow_;
  // Repaints only when the pointer crosses the header's edge. Away from any row indexAt() gives
  // row -1, which never equals a pressed row.
  if (inside != pressInside_) {
    pressInside_ = inside;
    viewport()->update(visualRect(model()->index(pressedRow_, 0)));
  }
}

void TimelineLogView::mouseReleaseEvent(QMouseEvent* event) {
  FittedListView::mouseReleaseEvent(event);
  if (pressedRow_ < 0 || event->button() != Qt::LeftButton) return;
  const int row = pressedRow_;
  const bool inside = indexAt(event->position().toPoint()).row() == row;
  // Cleared before the signal, because its receiver changes the rows while this handler is still
  // running.
  pressedRow_ = -1;
  pressInside_ = false;
  // The list may have become shorter between press and release, and the row may be gone. The
  // signal needs no such test: inside means that the row was just found under the pointer.
  if (row < model()->rowCount()) viewport()->update(visualRect(model()->index(row, 0)));
  if (inside) Q_EMIT toggleRequested(model()->index(row, 0).data(TimelineLogModel::HourRole).toInt());
}

bool TimelineLogView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex at = indexAt(help->pos());
    const QString text = at.isValid() ? at.data(Qt::ToolTipRole).toString() : QString();
    // Headers have no tip text; hiding here takes away the tip of a run the pointer has just left.
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      // With the row's rectangle given, Qt hides the tip as soon as the pointer leaves that row.
      QToolTip::showText(help->globalPos(), text, viewport(), visualRect(at));
    }
    return true;
  }
  return FittedListView::viewportEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TimelineActivityLog

TimelineActivityLog::TimelineActivityLog(QWidget* parent) : GlassCard(nullptr, 0, 16, parent) {
  auto* content = new QWidget;
  title_ = makeLabel(QStringLiteral("Activity Log"), tamsindor::font(13, QFont::DemiBold), Theme::textSecondary(), content);
  merge_ = makeLabel(QString(), tamsindor::font(11), Theme::textTertiary(), content);
  // Stays hidden until setDay() has a merge to report.
  merge_->hide();

  auto* headerLine = new QHBoxLayout;
  headerLine->setContentsMargins(kSidePadding, 16, kSidePadding, 12);
  headerLine->addWidget(title_, 0, Qt::AlignVCenter);
  headerLine->addStretch(1);
  headerLine->addWidget(merge_, 0, Qt::AlignVCenter);

  view_ = new TimelineLogView(content);
  // The view is the parent of the model and deletes it along with itself.
  model_ = new TimelineLogModel(view_);
  view_->setModel(model_);
  view_->refreshLayout();
  connect(view_, &TimelineLogView::toggleRequested, this, &TimelineActivityLog::toggleHour);

  auto* column = new QVBoxLayout(content);
  // No margins, so that row backgrounds reach the card's edges; the title line and the rows each
  // apply the same side padding themselves.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(headerLine);
  column->addWidget(new Rule(Qt::Horizontal, 0, content));
  column->addWidget(view_);
  setContent(content);
}

void TimelineActivityLog::setDay(const std::vector<HourGroup>& groups, size_t sessionCount, size_t entryCount) {
  // Fewer entries than sessions means that some were merged: 40 sessions in 25 entries are worth a
  // note, 40 in 40 are not.
  if (entryCount < sessionCount) {
    merge_->setText(QStringLiteral("%1 sessions \u2192 %2 entries").arg(sessionCount).arg(entryCount));
    merge_->show();
  } else {
    merge_->hide();
  }
  // Hours are kept by number: a reload that adds a run to a collapsed hour keeps it collapsed.
  model_->setDay(groups, collapsedHours_, QLocale());
  // After the model, since hiding works on the new rows.
  view_->refreshLayout();
}

// Opens the hours at once, without a slide. The set may name hours that are not in the day shown;
// for those both calls do nothing, and clear() forgets them too. It is cleared last because the
// loop runs over it.
void TimelineActivityLog::expandAll() {
  for (int hour : collapsedHours_) {
    model_->setCollapsed(hour, false);
    view_->setHourCollapsed(hour, false, false);
  }
  collapsedHours_.clear();
}

void TimelineActivityLog::toggleHour(int hour) {
  // The set decides, not the model, so the choice outlives a reload that drops the hour and brings
  // it back.
  const bool collapse = !collapsedHours_.contains(hour);
  if (collapse) {
    collapsedHours_.insert(hour);
  } else {
    collapsedHours_.remove(hour);
  }
  // The flag goes first: the view reads it when it settles which rows to hide.
  model_->setCollapsed(hour, collapse);
  view_->setHourCollapsed(hour, collapse, true);
}

}  // namespace tamsindor
