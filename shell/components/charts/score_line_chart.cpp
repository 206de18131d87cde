/*
 * Plots each history entry in the middle of its calendar day, joined by a line over a gradient
 * fill, and wraps the plot in a card with an optional header and an empty state. The hover is kept
 * as a date in the base class, and painting and the read-out look up the entry for that day each
 * time, so they work on the current history. The same list of entry dates feeds the time axis and
 * the base class's picking. The card keeps no history of its own: it hands it to the plot, then
 * shows either the plot or the empty state.
 */
#include "shell/components/charts/score_line_chart.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/calendar.h"
#include "core/format.h"
#include "core/theme.h"
#include "shell/components/chart_tooltip.h"
#include "shell/components/primitives.h"
#include "shell/components/section_header.h"
#include "draw/style.h"
#include "draw/icons.h"

namespace tamsindor {

namespace {

using charts::kAxisGap;
using charts::kAxisLabelPoints;

constexpr double kLineWidth = 2.5;
// Point sizes are given as areas; charts::symbolDiameter() turns them into the diameters used for
// drawing and for the top margin.
constexpr double kPointArea = 45.0;
constexpr double kHoveredPointArea = 80.0;
constexpr std::array<int, 5> kYMarks = {0, 25, 50, 75, 100};

std::vector<Date> entryDates(const std::vector<FocusScoreHistory>& history) {
  std::vector<Date> dates;
  dates.reserve(history.size());
  for (const FocusScoreHistory& entry : history) dates.push_back(entry.date);
  return dates;
}

}  // namespace

std::optional<FocusScoreHistory> scoreLineHoveredEntry(const std::vector<FocusScoreHistory>& history,
                                                       const std::optional<Date>& hoveredDate) {
  if (!hoveredDate) return std::nullopt;
  for (const FocusScoreHistory& entry : history) {
    // The comparison is by calendar day, so an entry stored at 08:00 matches a hovered date at
    // 23:00 on the same day.
    if (calendar::isSameDay(entry.date, *hoveredDate)) return entry;
  }
  return std::nullopt;
}

// ---- Layout and drawing -----------------------------------------------------------------------

ScoreLineChartLayout ScoreLineChartLayout::make(const QRectF& frame, const std::vector<FocusScoreHistory>& history,
                                                const QPaintDevice* device) {
  ScoreLineChartLayout layout;
  layout.frame = frame;
  const QFontMetricsF metrics(deviceFont(device, kAxisLabelPoints), device);
  double labelWidth = 0.0;
  for (const int mark : kYMarks) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::number(mark)));
  // Room above for the top label's upper half and the largest point.
  const double top = std::max(metrics.height() / 2.0, charts::symbolDiameter(kHoveredPointArea) / 2.0) + 1.0;
  const double bottom = kAxisGap + metrics.height();
  const double right = kAxisGap + labelWidth;
  layout.plot = charts::plotArea(frame, top, right, bottom);
  // The x scale and the list of days are derived from the entries' dates, once the plot area is
  // known.
  layout.spanDays(entryDates(history));
  layout.y = {0.0, 100.0, layout.plot.bottom(), layout.plot.top()};
  return layout;
}

double ScoreLineChartLayout::positionOf(Date date) const { return x.map(date.secondsSinceReference); }

double ScoreLineChartLayout::dayCenterOf(Date date) const {
  // The middle is halfway between this day's start and the next day's, not a fixed 12 hours on. On
  // a day of 23 hours, when the clocks go forward, it lies 11.5 hours after the start. Entries at
  // different times of one day therefore share an x.
  const Date start = calendar::startOfDay(date);
  const Date end = charts::nextDayStart(date);
  return x.map((start.secondsSinceReference + end.secondsSinceReference) / 2.0);
}

void paintScoreLineChart(QPainter& painter, const QRectF& frame, const ScoreLineChartState& state) {
  const ScoreLineChartLayout layout = ScoreLineChartLayout::make(frame, state.history, painter.device());
  painter.save();
  painter.setClipRect(frame, Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);

  const QFont labelFont = painterFont(painter, kAxisLabelPoints);
  for (const int mark : kYMarks) {
    const double y = layout.y.map(mark);
    charts::drawHorizontalGridLine(painter, y, layout.plot.left(), layout.plot.right(), Theme::border());
    charts::drawTextLeftMiddle(painter, QString::number(mark), labelFont, Theme::textSecondary(),
                               layout.plot.right() + kAxisGap, y);
  }

  // One mark per calendar day, under the middle of the day where its point sits; labels that
  // would run into each other (a long range in a narrow chart) are left out.
  std::vector<double> centers;
  // The centres stay in step with layout.days: the same index is the same day in both lists passed
  // to drawDayLabels().
  for (const Date day : layout.days) centers.push_back(layout.dayCenterOf(day));
  painter.save();
  painter.setPen(QPen(Theme::border(), 1.0));
  for (const double cx : centers) painter.drawLine(QPointF(cx, layout.plot.top()), QPointF(cx, layout.plot.bottom()));
  painter.restore();
  charts::drawDayLabels(painter, layout.days, centers, labelFont, Theme::textSecondary(),
                        layout.plot.bottom() + kAxisGap);

  // The path below starts at the first point, so there has to be one.
  if (!state.history.empty()) {
    const std::optional<FocusScoreHistory> hovered = scoreLineHoveredEntry(state.history, state.hoveredDate);
    std::vector<QPointF> points;
    points.reserve(state.history.size());
    for (const FocusScoreHistory& entry : state.history) {
      // Points keep the history's order, which the path follows and the loop over the dots uses to
      // find each point's entry. The line runs steadily from left to right only if the history is
      // in date order.
      points.emplace_back(layout.dayCenterOf(entry.date), layout.y.map(static_cast<double>(entry.score)));
    }
    const double base = layout.y.map(0.0);

    // With a single entry the line has no segment and the area no width, so only the dot is
    // visible.
    QPainterPath line;
    line.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) line.lineTo(points[i]);

    // The area is the line continued down to the zero level under the last point, back along it to
    // below the first point, and closed.
    QPainterPath area = line;
    area.lineTo(points.back().x(), base);
    area.lineTo(points.front().x(), base);
    area.closeSubpath();
    // The gradient spans the whole plot, not the height of the curve, so equal scores have equal
    // tint wherever they stand. Without a hover, the fill at score 50 has an opacity of about
    // 0.125, half of the 0.25 at the top.
    QLinearGradient fill(0.0, layout.plot.top(), 0.0, base);
    fill.setColorAt(0.0, charts::withOpacity(Theme::blue(), hovered ? 0.45 : 0.25));
    fill.setColorAt(1.0, Qt::transparent);
    painter.fillPath(area, fill);

    QPen linePen(Theme::blue(), kLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.strokePath(line, linePen);

    // The dots come last so that they cover the line's corners.
    painter.setPen(Qt::NoPen);
    for (size_t i = 0; i < points.size(); ++i) {
      // Matching by id rather than by day enlarges only the entry that was looked up, even when
      // another entry lies on the same day.
      const bool isHovered = hovered && hovered->id == state.history[i].id;
      const double d = charts::symbolDiameter(isHovered ? kHoveredPointArea : kPointArea);
      painter.setBrush(isHovered ? QColor(Qt::white) : Theme::blue());
      // This overload takes radii, hence half the diameter each way.
      painter.drawEllipse(points[i], d / 2.0, d / 2.0);
    }
  }
  painter.restore();
}

// ---- The chart widget -------------------------------------------------------------------------

ScoreLinePlot::ScoreLinePlot(std::vector<FocusScoreHistory> history, QWidget* parent)
    : DayHoverChart(kChartHeight, Theme::textPrimary(), parent), history_(std::move(history)) {}

void ScoreLinePlot::setHistory(std::vector<FocusScoreHistory> history) {
  history_ = std::move(history);
  // The hovered date outlives the change, but its entry may have a new score or be gone, so the
  // read-out has to be moved, rewritten or hidden now rather than at the next pointer move.
  refreshTooltip();
  update();
}

// Computed on each call from the current rectangle, so a resize leaves no stale geometry behind.
ScoreLineChartLayout ScoreLinePlot::layout() const { return ScoreLineChartLayout::make(QRectF(rect()), history_, this); }

std::optional<QPointF> ScoreLinePlot::tooltipAnchor() const {
  const std::optional<FocusScoreHistory> entry = hoveredEntry();
  if (!entry) return std::nullopt;
  const ScoreLineChartLayout layout = this->layout();
  const QPointF anchor(layout.dayCenterOf(entry->date), layout.y.map(static_cast<double>(entry->score)));
  // A position that is not a finite number counts as no anchor, which hides the read-out instead
  // of placing it by a meaningless coordinate.
  if (!std::isfinite(anchor.x()) || !std::isfinite(anchor.y())) return std::nullopt;
  return anchor;
}

std::vector<Date> ScoreLinePlot::itemDates() const { return entryDates(history_); }

std::optional<Date> ScoreLinePlot::instantAt(double locationX) const { return layout().dateAt(locationX); }

void ScoreLinePlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintScoreLineChart(painter, QRectF(rect()), ScoreLineChartState{history_, hoveredDate()});
}

void ScoreLinePlot::refreshTooltip() {
  const std::optional<QPointF> anchor = tooltipAnchor();
  const std::optional<FocusScoreHistory> entry = hoveredEntry();
  // An entry alone is not enough: it can be found and still have no usable anchor.
  if (!anchor || !entry) {
    tooltip()->hide();
    return;
  }
  showTooltipOver(charts::fullWeekdayText(entry->date), QString::number(entry->score), scoreLabel(entry->score),
                  scoreColor(entry->score), *anchor);
}

// ---- The card ---------------------------------------------------------------------------------

HoverableScoreLineChart::HoverableScoreLineChart(std::vector<FocusScoreHistory> history,
                                                 std::optional<QString> title, QWidget* parent)
    : GlassCard(nullptr, 20, 16, parent), title_(std::move(title)) {
  // Created without a parent; it is handed to the card by setContent() once it is filled.
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  if (title_) {
    header_ = sectionHeader(*title_, QStringLiteral("Daily focus scores — hover for details"), column);
    layout->addWidget(header_);
  }
  plot_ = new ScoreLinePlot(std::move(history), column);
  layout->addWidget(plot_);

  // Empty state: a symbol over a line of text, centred, 40 above and below.
  empty_ = new QWidget(column);
  auto* row = new QHBoxLayout(empty_);
  row->setContentsMargins(0, 0, 0, 0);
  auto* stack = new QVBoxLayout;
  stack->setContentsMargins(0, 40, 0, 40);
  stack->setSpacing(8);
  auto* icon = new QLabel(empty_);
  const int side = symbolPixelSize(28);
  // The pixmap is made for the card's device pixel ratio at construction, to look sharp on dense
  // screens.
  icon->setPixmap(symbolPixmap(QStringLiteral("chart.line.uptrend.xyaxis"), charts::withOpacity(Theme::blue(), 0.4),
                               side, devicePixelRatioF()));
  icon->setAlignment(Qt::AlignCenter);
  QLabel* text = makeLabel(QStringLiteral("No score history yet"), tamsindor::font(13), Theme::textTertiary(), empty_);
  text->setAlignment(Qt::AlignCenter);
  stack->addWidget(icon, 0, Qt::AlignHCenter);
  stack->addWidget(text, 0, Qt::AlignHCenter);
  // Equal stretches on both sides keep the stack in the middle at any card width.
  row->addStretch(1);
  row->addLayout(stack);
  row->addStretch(1);
  // The plot and the empty state share one column; a hidden widget takes no room in a Qt layout,
  // so the visible one gets the space.
  layout->addWidget(empty_);

  setContent(column);
  // Runs last because it needs both plot_ and empty_ to exist.
  refresh();
}

void HoverableScoreLineChart::setHistory(std::vector<FocusScoreHistory> history) {
  // The plot must take the new history first, since refresh() reads it back from there to decide
  // what to show.
  plot_->setHistory(std::move(history));
  refresh();
}

void HoverableScoreLineChart::refresh() {
  const bool hasEntries = !plot_->history().empty();
  plot_->setVisible(hasEntries);
  empty_->setVisible(!hasEntries);
}

}  // namespace tamsindor
