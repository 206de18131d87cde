/*
 * Paints the entries of the applications list and keeps the model they are painted from.
 * Statistics come in through setRows, which updates rows in place or resets the model; the
 * delegate then reads a row straight from the model, not through data(), and passes it to the
 * static painter. The highlight follows the model's selected bundle and not the view's own
 * selection, so whoever owns both has to keep them in step. Changes are stored before they are
 * signalled, because a repaint reads the model again.
 */
#include "screens/applications/app_list_row.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/format.h"
#include "core/theme.h"
#include "shell/components/focus_ring.h"
#include "shell/components/primitives.h"
#include "draw/style.h"

namespace tamsindor {

void paintCategoryIconTile(QPainter& painter, const QRectF& square, AppCategory category, double cornerRadius,
                           double symbolSize) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  paintRoundedPanel(painter, square, cornerRadius, withAlpha(color(category), 0.15), QColor());
  // The symbol is drawn for the device's pixel ratio; a painter with no device counts as 1.
  const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  drawSymbol(painter, square, icon(category), color(category), symbolSize, ratio);
  painter.restore();
}

CategoryIconTile::CategoryIconTile(AppCategory category, int size, double cornerRadius, double symbolSize,
                                   QWidget* parent)
    : QWidget(parent), category_(category), cornerRadius_(cornerRadius), symbolSize_(symbolSize) {
  setFixedSize(size, size);
  // Clicks and pointer moves pass through the tile to whatever it lies on.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CategoryIconTile::setCategory(AppCategory category) {
  if (category == category_) return;
  category_ = category;
  update();
}

void CategoryIconTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintCategoryIconTile(painter, QRectF(rect()), category_, cornerRadius_, symbolSize_);
}

// --- The painted entry ---

double AppListRow::shareFillWidth(double appTime, double totalTime) {
  // Written as a negated comparison so that a NaN total also ends here: NaN > 0 is false.
  if (!(totalTime > 0)) return 0.0;
  const double share = appTime / totalTime;
  // A NaN or infinite application time would otherwise pass into the width of the bar.
  if (!std::isfinite(share)) return 0.0;
  // 900 s of 3600 s is a share of 0.25 and fills 15 of the 60 points; a share above 1 stops at the
  // full 60.
  return kShareWidth * std::clamp(share, 0.0, 1.0);
}

QString AppListRow::accessibilityLabel(const AppStats& stats) {
  return stats.appName + QStringLiteral(", ") + rawValue(stats.category) + QStringLiteral(", ") +
         formatDurationDetailed(stats.totalTime) + QStringLiteral(", ") +
         QString::number(static_cast<qlonglong>(stats.sessionCount)) + QStringLiteral(" sessions");
}

namespace {

// Draws `text` from `x` with its baseline at `baseline`; returns the advance.
double drawRun(QPainter& painter, double x, double baseline, const QString& text, const QFont& font,
               const QColor& color) {
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QPointF(x, baseline), text);
  // The advance lets the caller place the next run directly after this one.
  return QFontMetricsF(font).horizontalAdvance(text);
}

// One line of text from elsewhere: line breaks read as spaces.
QString oneLine(QString text) {
  for (QChar& c : text) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator) {
      // Characters are replaced one for one, so the length stays and a carriage return with a line
      // feed becomes two spaces.
      c = QLatin1Char(' ');
    }
  }
  return text;
}

}  // namespace

void AppListRow::paint(QPainter& painter, const QRect& rect, const AppStats& stats, double totalTime, bool isSelected,
                       bool hasFocus) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  // The height is kHeight, not that of the rectangle handed in: the size hint is one point taller,
  // and that last point stays unpainted as the gap between entries.
  const QRectF row(rect.left(), rect.top(), rect.width(), kHeight);
  painter.setClipRect(row);
  if (isSelected) {
    painter.fillRect(row, withAlpha(Theme::blue(), 0.1));
    painter.fillRect(QRectF(row.left(), row.top(), 3, row.height()), Theme::blue());
  }
  // Drawn one point inside the row, because the clip set above would cut whatever reaches past the
  // edge.
  if (hasFocus) paintFocusOutline(painter, row.adjusted(1, 1, -1, -1), 5);

  // 58 less 10 above and below leaves 38, exactly the tile's height; the tile starts 19, half of
  // that, above the centre.
  const QRectF content = row.adjusted(14, 10, -14, -10);
  const QColor tint = color(stats.category);
  paintCategoryIconTile(painter, QRectF(content.left(), content.center().y() - 19, 38, 38), stats.category, 8, 15);

  // Trailing column: the total over the share bar, right-aligned.
  const QFont timeFont = tamsindor::font(13, QFont::Bold, true);
  const QFontMetricsF timeMetrics(timeFont);
  const QString time = formatDurationDetailed(stats.totalTime);
  // The time is measured before the name is laid out, since the middle column gets only the width
  // this column leaves.
  const double timeWidth = timeMetrics.horizontalAdvance(time);
  const double trailingWidth = std::max(timeWidth, kShareWidth);
  // The text's height, a gap of 3 and the bar's 4, centred together as one block.
  const double trailingHeight = timeMetrics.height() + 3 + 4;
  const double trailingTop = content.center().y() - trailingHeight / 2.0;
  // Text is placed by its baseline, so the ascent is added to the top edge; starting one text
  // width left of the edge aligns it right.
  drawRun(painter, content.right() - timeWidth, trailingTop + timeMetrics.ascent(), time, timeFont,
          Theme::textPrimary());
  const QRectF track(content.right() - kShareWidth, trailingTop + timeMetrics.height() + 3, kShareWidth, 4);
  QPainterPath trackPath;
  trackPath.addRoundedRect(track, 2, 2);
  painter.fillPath(trackPath, Theme::surfaceRaised());
  const double fill = shareFillWidth(stats.totalTime, totalTime);
  if (fill > 0) {
    QPainterPath fillPath;
    // The corners shrink with a very short fill: 1 point wide gets a radius of 0.5 instead of 2.
    const double radius = std::min(2.0, fill / 2.0);
    fillPath.addRoundedRect(QRectF(track.left(), track.top(), fill, track.height()), radius, radius);
    painter.fillPath(fillPath, tint);
  }

  // Middle column: the name over category, separator and sessions.
  const double left = content.left() + 38 + 12;
  // In a row 300 wide with a time no wider than 60, the name runs from 64 to 214; a wider time
  // takes its extra width from the name.
  const double right = content.right() - trailingWidth - 12;
  const QFont nameFont = tamsindor::font(13, QFont::DemiBold);
  const QFont smallFont = tamsindor::font(10);
  const QFont categoryFont = tamsindor::font(10, QFont::Medium);
  const QFontMetricsF nameMetrics(nameFont);
  const QFontMetricsF smallMetrics(smallFont);
  const double columnHeight = nameMetrics.height() + 3 + smallMetrics.height();
  const double top = content.center().y() - columnHeight / 2.0;
  // The floor of 0 keeps a very narrow row from asking for a negative width.
  const QString name = nameMetrics.elidedText(oneLine(stats.appName), Qt::ElideRight, std::max(0.0, right - left));
  drawRun(painter, left, top + nameMetrics.ascent(), name, nameFont, Theme::textPrimary());

  // The second line is clipped, not elided. This replaces the row's clip, so it keeps the row's
  // full height and narrows only the sides, which stops the text short of the time column.
  painter.setClipRect(QRectF(left, row.top(), std::max(0.0, right - left), row.height()));
  const double baseline = top + nameMetrics.height() + 3 + smallMetrics.ascent();
  double x = left;
  // Each run moves x on by its own advance and a gap of 6.
  x += drawRun(painter, x, baseline, rawValue(stats.category), categoryFont, tint) + 6;
  x += drawRun(painter, x, baseline, QStringLiteral("\u00B7"), smallFont, Theme::textTertiary()) + 6;
  drawRun(painter, x, baseline,
          QString::number(static_cast<qlonglong>(stats.sessionCount)) + QStringLiteral(" sessions"), smallFont,
          Theme::textTertiary());
  painter.restore();
}

// --- Model ---

namespace {

// What an entry shows of its statistics.
bool sameShown(const AppStats& a, const AppStats& b) {
  // Only what is painted or identifies the entry is compared; a difference in other fields is
  // still stored by setRows but repaints nothing. A NaN time differs from itself and so counts as
  // changed.
  return a.bundleIdentifier == b.bundleIdentifier && a.appName == b.appName && a.category == b.category &&
         a.totalTime == b.totalTime && a.sessionCount == b.sessionCount;
}

}  // namespace

void AppListModel::setRows(std::vector<AppStats> rows, double totalTime, const std::optional<QString>& selectedBundle) {
  // The sizes are compared first because std::equal reads as many entries from rows_ as the new
  // rows hold.
  const bool sameOrder = rows.size() == rows_.size() &&
                         std::equal(rows.begin(), rows.end(), rows_.begin(), [](const AppStats& a, const AppStats& b) {
                           return a.bundleIdentifier == b.bundleIdentifier;
                         });
  if (!sameOrder) {
    // Rows, total and selection all change inside the reset, so a view that reads the model
    // afterwards finds them matching.
    beginResetModel();
    rows_ = std::move(rows);
    totalTime_ = totalTime;
    selectedBundle_ = selectedBundle;
    endResetModel();
    ++resets_;
    return;
  }
  // The share bars of every entry follow the total.
  const bool totalChanged = !(totalTime == totalTime_);
  // The new state is in place before the first signal goes out; the old rows are kept only for the
  // comparison below.
  std::vector<AppStats> old = std::exchange(rows_, std::move(rows));
  const std::optional<QString> oldSelected = std::exchange(selectedBundle_, selectedBundle);
  totalTime_ = totalTime;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const QString& bundle = rows_[i].bundleIdentifier;
    // True for a row that was selected or is selected now, but not both: moving the pick from the
    // second entry to the fifth signals those two. An empty selection equals no bundle.
    const bool highlightChanged = (oldSelected == bundle) != (selectedBundle_ == bundle);
    if (totalChanged || highlightChanged || !sameShown(old[i], rows_[i])) signalRow(static_cast<int>(i));
  }
}

void AppListModel::setSelectedBundle(const std::optional<QString>& selectedBundle) {
  if (selectedBundle == selectedBundle_) return;
  // Stored first, so a repaint of the old row already finds itself unselected. A bundle that is
  // not among the rows, such as one filtered out, has row -1 and signals nothing.
  const std::optional<QString> old = std::exchange(selectedBundle_, selectedBundle);
  if (old) {
    const int row = rowOf(*old);
    if (row >= 0) signalRow(row);
  }
  if (selectedBundle_) {
    const int row = rowOf(*selectedBundle_);
    if (row >= 0) signalRow(row);
  }
}

void AppListModel::signalRow(int row) {
  ++changedEntries_;
  const QModelIndex at = index(row);
  // Both corners are the same index, so one entry is announced; with no roles named, Qt takes all
  // of its data as changed.
  Q_EMIT dataChanged(at, at);
}

bool AppListModel::isSelected(int row) const {
  // The range is checked before stats(), which indexes the vector without a check of its own.
  return selectedBundle_ && row >= 0 && row < rowCount() && stats(row).bundleIdentifier == *selectedBundle_;
}

int AppListModel::rowOf(const QString& bundle) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    // A linear search; if a bundle occurred twice, the first row would win.
    if (rows_[i].bundleIdentifier == bundle) return static_cast<int>(i);
  }
  return -1;
}

int AppListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: entries have no children, so a valid parent reports 0 rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant AppListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const AppStats& s = stats(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return s.appName;
    case Qt::AccessibleTextRole:
      return AppListRow::accessibilityLabel(s);
    case IsSelectedRole:
      return isSelected(index.row());
    default:
      return {};
  }
}

// --- Delegate and view ---

void AppListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The painter needs the statistics themselves, not roles. With a proxy model in between the cast
  // gives null and the entry stays unpainted.
  const auto* model = qobject_cast<const AppListModel*>(index.model());
  if (model == nullptr) return;
  // The outline needs both the row's focus state and the keyboard focus on the view itself, so it
  // goes when the focus moves elsewhere.
  const bool focus =
      (option.state & QStyle::State_HasFocus) != 0 && option.widget != nullptr && option.widget->hasFocus();
  AppListRow::paint(*painter, option.rect, model->stats(index.row()), model->totalTime(),
                    model->isSelected(index.row()), focus);
}

QSize AppListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {300, AppListRow::kHeight + AppListRow::kGap};
}

AppListView::AppListView(QWidget* parent) : QListView(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Lets Qt measure one entry and reuse the size, which holds because the delegate's hint is the
  // same for each row.
  setUniformItemSizes(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setMouseTracking(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // setItemDelegate does not take ownership; the view as parent is what frees the delegate.
  setItemDelegate(new AppListDelegate(this));
  setAccessibleName(QStringLiteral("Applications"));
  QPalette colors = palette();
  colors.setColor(QPalette::Base, Theme::surface());
  colors.setColor(QPalette::Window, Theme::surface());
  setPalette(colors);
  viewport()->setAutoFillBackground(true);
}

// The event is not looked at, so mouse and keyboard picks go by the same rule.
QItemSelectionModel::SelectionFlags AppListView::selectionCommand(const QModelIndex& index, const QEvent*) const {
  // A pick always replaces the selection with one entry; a press beside the entries, or a
  // modifier that would toggle, never clears it.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  return QItemSelectionModel::ClearAndSelect;
}

}  // namespace tamsindor
