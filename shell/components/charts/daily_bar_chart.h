#pragma once
// One bar per day of an amount of hours in one colour: today's bar at full strength, the other
// days subdued. Hovering picks the day under the pointer, brings its bar forward and shows a
// read-out with the date, the hours and, for today, "Today".
#include <QColor>
#include <QRectF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "platform/date.h"
#include "draw/chart_kit.h"
#include "shell/components/charts/hover_chart.h"

class QPaintDevice;
class QPainter;

namespace tamsindor {

// One item per day: the day (any instant within it) and the amount in hours.
using DailyHours = std::vector<std::pair<Date, double>>;

// Where the parts of the chart lie in a frame. The x axis runs by time over the calendar days of
// the items, one band per day; the y axis runs from 0 to a round number at or above the largest
// amount (y is in hours), with its labels on the right.
struct DailyBarChartLayout : charts::DayAxisLayout {
  std::vector<double> yTicks;

  static DailyBarChartLayout make(const QRectF& frame, const DailyHours& data, const QPaintDevice* device);
  // The bar of an item: centred in its day's band, 60% of the band wide, from 0 up to `hours`.
  QRectF barRect(Date date, double hours) const;
};

struct DailyBarChartState {
  DailyHours data;
  QColor color;
  std::optional<Date> hoveredDate;
};

// The colour of a bar: today's in `color` (white at 0.9 while hovered), other days' in `color` at
// 0.55 (full opacity while hovered).
QColor dailyBarColor(const QColor& color, bool isToday, bool hovered);

// Draws the grid, the bars and the axes into `frame`, clipped to it. The read-out is laid over
// it by the widget.
void paintDailyBarChart(QPainter& painter, const QRectF& frame, const DailyBarChartState& state);

class HoverableDailyBarChart : public DayHoverChart {
  Q_OBJECT

 public:
  static constexpr int kChartHeight = 160;

  // Items in ascending order of day, one per calendar day, with finite amounts that are not negative.
  HoverableDailyBarChart(DailyHours data, QColor color, QWidget* parent = nullptr);

  // Below one hour the whole minutes ("30m", "59m", "0m"); from one hour on the hours with one
  // decimal and a point whatever the locale ("1.0h", "12.5h").
  static QString hoursLabel(double hours);

  const DailyHours& data() const { return data_; }
  void setData(DailyHours data);
  const QColor& color() const { return color_; }
  void setColor(const QColor& color);

  DailyBarChartLayout layout() const;
  // The middle of the top of the hovered item's bar, which the read-out stands over; none while
  // nothing is hovered.
  std::optional<QPointF> tooltipAnchor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void refreshTooltip() override;
  std::vector<Date> itemDates() const override;
  std::optional<Date> instantAt(double locationX) const override;

 private:
  // The index of the first item on the hovered day.
  std::optional<size_t> hoveredIndex() const;

  DailyHours data_;
  QColor color_;
};

}  // namespace tamsindor
