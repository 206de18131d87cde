/*
 * Turns pairs of day and hours into bars, axes and a hover read-out. Painting, finding the day
 * under the pointer and placing the read-out all go through DailyBarChartLayout::make(), so they
 * agree for the same size and data. The widget keeps no layout: each use computes it afresh from
 * the current rectangle and items. The hovered day comes from the base class through
 * hoveredDate(), and both the highlighted bar and the read-out follow from it.
 */
#include "shell/components/charts/daily_bar_chart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/calendar.h"
#include "core/format.h"
#include "core/theme.h"
#include "shell/components/chart_tooltip.h"
#include "draw/style.h"

namespace tamsindor {

namespace {

using charts::kAxisGap;
using charts::kAxisLabelPoints;

constexpr double kCornerRadius = 5.0;
constexpr double kBarFraction = 0.6;
constexpr int kTickCount = 4;

std::vector<Date> datesOf(const DailyHours& data) {
  std::vector<Date> dates;
  dates.reserve(data.size());
  for (const auto& item : data) dates.push_back(item.first);
  return dates;
}

}  // namespace

QString HoverableDailyBarChart::hoursLabel(double hours) {
  if (hours < 1.0) return QString::number(wholePart(hours * 60.0)) + QLatin1Char('m');
  // "%.1f" in the C locale: exact binary value, halves to even, a point as separator.
  std::array<char, 400> buffer{};
  // The largest finite double has 309 digits before the point, so 400 characters are enough.
  // to_chars writes no terminating zero, hence the length taken from result.ptr. The ties 1.25 and
  // 1.75 give "1.2" and "1.8".
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), hours, std::chars_format::fixed, 1);
  if (result.ec != std::errc()) return QStringLiteral("0.0h");
  return QString::fromLatin1(buffer.data(), result.ptr - buffer.data()) + QLatin1Char('h');
}

// ---- Layout and drawing -----------------------------------------------------------------------

DailyBarChartLayout DailyBarChartLayout::make(const QRectF& frame, const DailyHours& data, const QPaintDevice* device) {
  DailyBarChartLayout layout;
  layout.frame = frame;

  // Starting at 0 keeps negative amounts from lowering the axis, and an infinite one is skipped
  // because it would leave no usable scale. Without items the largest amount stays 0.
  double largest = 0.0;
  for (const auto& item : data) {
    if (std::isfinite(item.second)) largest = std::max(largest, item.second);
  }
  const double upper = charts::niceUpperBound(largest, kTickCount);
  layout.yTicks = charts::niceTicks(0.0, upper, kTickCount);

  // Measured for the device drawn on, so that the right margin fits the widest tick label.
  const QFontMetricsF metrics(deviceFont(device, kAxisLabelPoints), device);
  double labelWidth = 0.0;
  for (const double tick : layout.yTicks) {
    labelWidth = std::max(labelWidth, metrics.horizontalAdvance(HoverableDailyBarChart::hoursLabel(tick)));
  }
  // The topmost tick label is centred on its grid line, so half its height sticks out above the
  // plot: a text height of 14 reserves 8.
  const double top = metrics.height() / 2.0 + 1.0;
  const double bottom = kAxisGap + metrics.height();
  const double right = kAxisGap + labelWidth;
  layout.plot = charts::plotArea(frame, top, right, bottom);
  layout.spanDays(datesOf(data));
  // Screen y grows downwards, so 0 hours goes to the plot's bottom and the upper bound to its top.
  layout.y = {0.0, upper, layout.plot.bottom(), layout.plot.top()};
  return layout;
}

// The band ends at the next day's start instead of a fixed 24 hours later, so neighbouring bands
// meet. A band from 100 to 150 gives a bar 30 wide, from 110 to 140.
QRectF DailyBarChartLayout::barRect(Date date, double hours) const {
  const double x0 = x.map(calendar::startOfDay(date).secondsSinceReference);
  const double x1 = x.map(charts::nextDayStart(date).secondsSinceReference);
  const double width = (x1 - x0) * kBarFraction;
  // An amount beyond the axis (or not a number) is drawn to the axis's edge, or not at all.
  const double shown = std::isfinite(hours) ? std::clamp(hours, 0.0, y.domainHigh) : 0.0;
  // An amount of 0 puts the top on the base, which leaves a bar without height.
  const double top = y.map(shown);
  const double base = y.map(0.0);
  return QRectF((x0 + x1) / 2.0 - width / 2.0, top, width, base - top);
}

// Today's bar is already at full strength, so hovering needs another colour to stand out; the
// other bars only gain opacity.
QColor dailyBarColor(const QColor& color, bool isToday, bool hovered) {
  if (isToday) return hovered ? charts::withOpacity(Qt::white, 0.9) : color;
  return charts::withOpacity(color, hovered ? 1.0 : 0.55);
}

void paintDailyBarChart(QPainter& painter, const QRectF& frame, const DailyBarChartState& state) {
  const DailyBarChartLayout layout = DailyBarChartLayout::make(frame, state.data, painter.device());
  painter.save();
  // Intersecting keeps any clip the caller has already set on the painter.
  painter.setClipRect(frame, Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);

  const QFont labelFont = painterFont(painter, kAxisLabelPoints);
  // Grid lines come before the bars so that the bars cover them.
  for (const double tick : layout.yTicks) {
    const double y = layout.y.map(tick);
    charts::drawHorizontalGridLine(painter, y, layout.plot.left(), layout.plot.right(), Theme::border());
    charts::drawTextLeftMiddle(painter, HoverableDailyBarChart::hoursLabel(tick), labelFont, Theme::textTertiary(),
                               layout.plot.right() + kAxisGap, y);
  }

  for (const auto& [date, hours] : state.data) {
    // Compared by calendar day, because an item may carry any instant within its day.
    const bool hovered = state.hoveredDate && calendar::isSameDay(*state.hoveredDate, date);
    charts::fillRoundedRect(painter, layout.barRect(date, hours), kCornerRadius,
                            dailyBarColor(state.color, calendar::isToday(date), hovered));
  }

  // Weekday names under the middle of each day; crowded labels are left out.
  std::vector<double> centers;
  // One centre per entry of layout.days, in the same order, because drawDayLabels takes the two
  // lists together.
  for (const Date day : layout.days) {
    const double x0 = layout.x.map(day.secondsSinceReference);
    const double x1 = layout.x.map(charts::nextDayStart(day).secondsSinceReference);
    centers.push_back((x0 + x1) / 2.0);
  }
  charts::drawDayLabels(painter, layout.days, centers, labelFont, Theme::textSecondary(),
                        layout.plot.bottom() + kAxisGap);
  painter.restore();
}

// ---- Widget -----------------------------------------------------------------------------------

HoverableDailyBarChart::HoverableDailyBarChart(DailyHours data, QColor color, QWidget* parent)
    : DayHoverChart(kChartHeight, color, parent), data_(std::move(data)), color_(std::move(color)) {}

// The items can change under a resting pointer, so the read-out is worked out again after they are
// stored. If the hovered day is no longer among them, hoveredIndex() finds nothing and the
// read-out hides.
void HoverableDailyBarChart::setData(DailyHours data) {
  data_ = std::move(data);
  refreshTooltip();
  update();
}

void HoverableDailyBarChart::setColor(const QColor& color) {
  color_ = color;
  refreshTooltip();
  update();
}

DailyBarChartLayout HoverableDailyBarChart::layout() const {
  // Passing the widget as the device measures the labels with its own font metrics.
  return DailyBarChartLayout::make(QRectF(rect()), data_, this);
}

std::vector<Date> HoverableDailyBarChart::itemDates() const { return datesOf(data_); }

std::optional<Date> HoverableDailyBarChart::instantAt(double locationX) const { return layout().dateAt(locationX); }

std::optional<size_t> HoverableDailyBarChart::hoveredIndex() const {
  if (!hoveredDate()) return std::nullopt;
  // The hovered date is matched against the current items at each call, so no index can go stale
  // when setData() replaces them.
  for (size_t i = 0; i < data_.size(); ++i) {
    if (calendar::isSameDay(data_[i].first, *hoveredDate())) return i;
  }
  return std::nullopt;
}

std::optional<QPointF> HoverableDailyBarChart::tooltipAnchor() const {
  const std::optional<size_t> index = hoveredIndex();
  if (!index) return std::nullopt;
  const auto& [date, hours] = data_[*index];
  const QRectF bar = layout().barRect(date, hours);
  // Without a finite position there is nowhere to stand, so this reports no anchor and
  // refreshTooltip() hides the read-out.
  if (!std::isfinite(bar.center().x()) || !std::isfinite(bar.top())) return std::nullopt;
  return QPointF(bar.center().x(), bar.top());
}

void HoverableDailyBarChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintDailyBarChart(painter, QRectF(rect()), DailyBarChartState{data_, color_, hoveredDate()});
}

// Needs both an item and an anchor, since a hovered item may still lack a usable position. Both
// are checked before either is dereferenced.
void HoverableDailyBarChart::refreshTooltip() {
  const std::optional<size_t> index = hoveredIndex();
  const std::optional<QPointF> anchor = tooltipAnchor();
  if (!index || !anchor) {
    tooltip()->hide();
    return;
  }
  const auto& [date, hours] = data_[*index];
  // The value takes the chart's plain colour, even while today's hovered bar is drawn in white.
  showTooltipOver(charts::weekdayMonthDayText(date), hoursLabel(hours),
                  calendar::isToday(date) ? std::optional<QString>(QStringLiteral("Today")) : std::nullopt, color_,
                  *anchor);
}

}  // namespace tamsindor
