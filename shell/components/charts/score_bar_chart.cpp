/*
 * Draws the last seven calendar days' scores as bars and turns pointer moves and clicks into a
 * hovered or chosen day. Painting, hit-testing and the read-out's anchor each compute the layout
 * afresh from the widget's rectangle, so what is drawn and what is picked agree without stored
 * geometry. The day slots are likewise rebuilt from the history on each paint, move and click, so
 * they follow the clock past midnight. A move stores a copy of its column's slot, refreshes the
 * read-out, asks for a repaint and then signals; leaving the chart clears the slot and runs the
 * same steps.
 */
#include "shell/components/charts/score_bar_chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/theme.h"
#include "shell/components/chart_tooltip.h"
#include "draw/style.h"

namespace tamsindor {

namespace {

using charts::kAxisGap;
using charts::kAxisLabelPoints;

constexpr int kColumns = 7;
constexpr double kTopPadding = 20.0;     // room for the score labels above the bars
constexpr double kDotSize = 4.0;         // today's marker under its weekday
constexpr double kDotSpacing = 2.0;
constexpr double kLabelLift = 4.0;       // a score label's distance above its bar
constexpr double kCornerRadius = 8.0;
constexpr double kWeekdayPoints = 11.0;
constexpr double kScoreLabelPoints = 10.0;
constexpr std::array<int, 3> kYMarks = {0, 50, 100};

}  // namespace

// ---- Layout and drawing -----------------------------------------------------------------------

ScoreBarChartLayout ScoreBarChartLayout::make(const QRectF& frame, const QPaintDevice* device) {
  ScoreBarChartLayout layout;
  layout.frame = frame;
  const QFontMetricsF valueMetrics(deviceFont(device, kAxisLabelPoints), device);
  const QFontMetricsF weekdayMetrics(deviceFont(device, kWeekdayPoints), device);
  double labelWidth = 0.0;
  for (const int mark : kYMarks) labelWidth = std::max(labelWidth, valueMetrics.horizontalAdvance(QString::number(mark)));
  const double right = kAxisGap + labelWidth;
  // These terms are the ones the painting adds up below the plot (gap, weekday text, gap, dot).
  // Change them in both places, or the clip at the frame can cut today's dot.
  const double bottom = kAxisGap + weekdayMetrics.height() + kDotSpacing + kDotSize;
  layout.plot = charts::plotArea(frame, kTopPadding, right, bottom);
  // Half a unit beyond the first and last column gives each of the seven an equal share. In a plot
  // 700 wide a unit is 100, so column 0 is centred 50 from the left edge and column 6 at 650.
  layout.x = {-0.5, kColumns - 0.5, layout.plot.left(), layout.plot.right()};
  // Screen y grows downwards, so 0 maps to the plot's bottom edge and 100 to its top.
  layout.y = {0.0, 100.0, layout.plot.bottom(), layout.plot.top()};
  // Bands centred on the whole numbers, a bar filling 60% of its column.
  const charts::BandScale bands{kColumns, layout.plot.left(), layout.plot.right(), 0.4, 0.2};
  layout.barWidth = bands.bandwidth();
  return layout;
}

std::optional<int> ScoreBarChartLayout::columnAt(double locationX) const {
  // In a plot 700 wide, 120 from its left edge is the value 0.7, which rounds to column 1. No
  // value from the scale means no column.
  const std::optional<double> value = charts::plotValueAt(x, plot, locationX);
  if (!value) return std::nullopt;
  return charts::columnIndex(*value, kColumns);
}

QColor scoreBarColor(const FocusScoreHistory& entry, const std::optional<QUuid>& selectedID, bool hovered) {
  if (selectedID.has_value() && entry.id == *selectedID) return Theme::blue();
  if (hovered) return charts::withOpacity(Qt::white, 0.9);
  return charts::withOpacity(scoreColor(entry.score), 0.75);
}

void paintScoreBarChart(QPainter& painter, const QRectF& frame, const ScoreBarChartState& state) {
  const ScoreBarChartLayout layout = ScoreBarChartLayout::make(frame, painter.device());
  painter.save();
  // Intersecting keeps a clip the painter already has instead of replacing it.
  painter.setClipRect(frame, Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);

  const QFont valueFont = painterFont(painter, kAxisLabelPoints);
  for (const int mark : kYMarks) {
    const double y = layout.y.map(mark);
    charts::drawHorizontalGridLine(painter, y, layout.plot.left(), layout.plot.right(), Theme::border());
    charts::drawTextLeftMiddle(painter, QString::number(mark), valueFont, Theme::textTertiary(),
                               layout.plot.right() + kAxisGap, y);
  }

  const double top = layout.y.map(100.0);
  const double base = layout.y.map(0.0);
  const QFont scoreFont = painterFont(painter, kScoreLabelPoints, QFont::DemiBold);
  const QFontMetricsF scoreMetrics(scoreFont, painter.device());
  for (const ScoreBarChartDaySlot& slot : state.slots) {
    const double cx = layout.x.map(slot.id);
    const double left = cx - layout.barWidth / 2.0;
    // The track is drawn before the check for an entry, so a day without a score still shows its
    // column. The bar then covers the track from the bottom up.
    charts::fillRoundedRect(painter, QRectF(left, top, layout.barWidth, base - top), kCornerRadius,
                            charts::withOpacity(Qt::white, 0.04));
    if (!slot.entry) continue;
    const bool hovered = state.hoveredColumn == slot.id;
    // Scores outside 0...100 would only run off the plot: they are drawn at its edge.
    const double score = std::clamp(static_cast<double>(slot.entry->score), 0.0, 100.0);
    const double barTop = layout.y.map(score);
    charts::fillRoundedRect(painter, QRectF(left, barTop, layout.barWidth, base - barTop), kCornerRadius,
                            scoreBarColor(*slot.entry, state.selectedID, hovered));
    // The hovered bar goes without its label because the read-out stands over the same bar top and
    // shows the same score.
    if (!hovered) {
      // The text is placed by its top edge, so its own height is taken off as well to leave the
      // lift between it and the bar. The label shows the score as stored: 130 reads "130" over a
      // bar drawn at 100.
      charts::drawTextTopCentered(painter, QString::number(slot.entry->score), scoreFont, Theme::textSecondary(), cx,
                                  barTop - kLabelLift - scoreMetrics.height());
    }
  }

  const QFont weekdayFont = painterFont(painter, kWeekdayPoints);
  const QFontMetricsF weekdayMetrics(weekdayFont, painter.device());
  const double labelTop = layout.plot.bottom() + kAxisGap;
  for (const ScoreBarChartDaySlot& slot : state.slots) {
    const double cx = layout.x.map(slot.id);
    const bool today = calendar::isToday(slot.date);
    charts::drawTextTopCentered(painter, shortWeekdayFormatter().string(slot.date), weekdayFont,
                                today ? Theme::blue() : Theme::textSecondary(), cx, labelTop);
    if (today) {
      // The nested save keeps the dot's brush and missing pen from whatever is drawn next.
      painter.save();
      painter.setPen(Qt::NoPen);
      painter.setBrush(Theme::blue());
      painter.drawEllipse(QRectF(cx - kDotSize / 2.0, labelTop + weekdayMetrics.height() + kDotSpacing, kDotSize, kDotSize));
      painter.restore();
    }
  }
  painter.restore();
}

// ---- Widget -----------------------------------------------------------------------------------

HoverableScoreBarChart::HoverableScoreBarChart(std::vector<FocusScoreHistory> history,
                                               std::optional<QUuid> selectedID, OnSelect onSelect, QWidget* parent)
    : HoverChart(kChartHeight, Theme::textPrimary(), parent),
      history_(std::move(history)),
      selectedID_(std::move(selectedID)),
      onSelect_(std::move(onSelect)) {}

std::vector<HoverableScoreBarChart::DaySlot> HoverableScoreBarChart::makeDaySlots(
    const std::vector<FocusScoreHistory>& history) {
  // Today is read once, so all seven slots count from the same day even if midnight passes during
  // the loop.
  const Date today = calendar::startOfDay(clock::now());
  std::vector<DaySlot> slots;
  slots.reserve(kColumns);
  for (int i = 0; i < kColumns; ++i) {
    // Calendar days are added rather than spans of 24 hours, which would drift where the clocks
    // change. Slot 0 is today - 6 and slot 6 is today + 0; if the calendar yields no date the slot
    // takes today.
    const Date date = calendar::startOfDay(calendar::addDays(today, i - (kColumns - 1)).value_or(today));
    DaySlot slot{i, date, std::nullopt};
    // Each day searches the whole list, so the history may come in any order; of two entries on
    // one day the one nearer the front is shown.
    const auto found = std::find_if(history.begin(), history.end(),
                                    [date](const FocusScoreHistory& e) { return calendar::isSameDay(e.date, date); });
    if (found != history.end()) slot.entry = *found;
    slots.push_back(std::move(slot));
  }
  // The list holds exactly kColumns slots with index equal to id. Callers index it directly with
  // columnAt()'s result, which relies on that result staying within 0 ... 6.
  return slots;
}

void HoverableScoreBarChart::setHistory(std::vector<FocusScoreHistory> history) {
  history_ = std::move(history);
  update();
}

void HoverableScoreBarChart::setSelectedID(const std::optional<QUuid>& selectedID) {
  selectedID_ = selectedID;
  update();
}

std::optional<int> HoverableScoreBarChart::columnIndexAt(const QPointF& location) const {
  // Only x counts, so the whole height of a column picks it, not just its bar.
  return ScoreBarChartLayout::make(QRectF(rect()), this).columnAt(location.x());
}

std::optional<QPointF> HoverableScoreBarChart::tooltipAnchor() const {
  if (!hoveredSlot_ || !hoveredSlot_->entry) return std::nullopt;
  const ScoreBarChartLayout layout = ScoreBarChartLayout::make(QRectF(rect()), this);
  // The same clamp as in the painting, so the read-out stands on the bar's drawn top even for a
  // score above 100 or below 0.
  const double score = std::clamp(static_cast<double>(hoveredSlot_->entry->score), 0.0, 100.0);
  return QPointF(layout.x.map(hoveredSlot_->id), layout.y.map(score));
}

void HoverableScoreBarChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ScoreBarChartState state{makeDaySlots(history_), selectedID_, std::nullopt};
  if (hoveredSlot_) state.hoveredColumn = hoveredSlot_->id;
  paintScoreBarChart(painter, QRectF(rect()), state);
}

void HoverableScoreBarChart::mouseMoveEvent(QMouseEvent* event) {
  hoverAt(event->position());
  QWidget::mouseMoveEvent(event);
}

void HoverableScoreBarChart::mousePressEvent(QMouseEvent* event) {
  // A press only arms the click; the entry is chosen on release.
  if (event->button() == Qt::LeftButton) pressed_ = true;
  event->accept();
}

void HoverableScoreBarChart::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the widget cancels the click. The column is taken from where the button is
  // released, not from where it was pressed.
  const bool click = event->button() == Qt::LeftButton && pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (!click) return;
  const std::optional<int> index = columnIndexAt(event->position());
  if (!index) return;
  const std::vector<DaySlot> slots = makeDaySlots(history_);
  if (!slots[static_cast<size_t>(*index)].entry) return;
  const FocusScoreHistory entry = *slots[static_cast<size_t>(*index)].entry;
  // The caller may rebuild (and so delete) this chart when it selects the day.
  QPointer<HoverableScoreBarChart> self(this);
  // The callback runs from a local copy, because deleting the chart inside it would destroy
  // onSelect_ while it is still executing. The entry is a local copy for the same reason, and the
  // guarded pointer then tells whether the signal can still be emitted.
  const OnSelect onSelect = onSelect_;
  if (onSelect) onSelect(entry);
  if (self) Q_EMIT entrySelected(entry);
}

void HoverableScoreBarChart::leaveEvent(QEvent* event) {
  clearHover();
  QWidget::leaveEvent(event);
}

void HoverableScoreBarChart::hoverAt(const QPointF& location) {
  const std::optional<int> index = columnIndexAt(location);
  if (!index) return;
  // A column without an entry is stored too: it counts as hovered, but the read-out is hidden. The
  // slot must be set before refreshTooltip(), which reads it through tooltipAnchor().
  hoveredSlot_ = makeDaySlots(history_)[static_cast<size_t>(*index)];
  refreshTooltip();
  update();
  Q_EMIT hoveredSlotChanged();
}

void HoverableScoreBarChart::clearHover() {
  // With nothing hovered there is nothing to undo, so no signal goes out.
  if (!hoveredSlot_) return;
  hoveredSlot_.reset();
  refreshTooltip();
  update();
  Q_EMIT hoveredSlotChanged();
}

void HoverableScoreBarChart::refreshTooltip() {
  const std::optional<QPointF> anchor = tooltipAnchor();
  if (!anchor) {
    tooltip()->hide();
    return;
  }
  // An anchor exists only when the hovered slot holds an entry, which is what allows both
  // dereferences here.
  const FocusScoreHistory& entry = *hoveredSlot_->entry;
  showTooltipOver(calendar::isToday(hoveredSlot_->date) ? QStringLiteral("Today")
                                                        : charts::weekdayMonthDayText(hoveredSlot_->date),
                  QString::number(entry.score), scoreLabel(entry.score) + QStringLiteral(" · tap to inspect"),
                  scoreColor(entry.score), *anchor);
}

}  // namespace tamsindor
