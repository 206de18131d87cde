#pragma once
// One bar per clock hour showing which share of that hour was productive, coloured by how high
// the share is, with a read-out standing over the hovered bar: the hour, the share in percent and
// "productive". The hours form a categorical axis, in the order given.
//
// The pure part (layout, colours, the x value under the pointer, read-out placement, drawing on
// any QPainter) is usable without a display; HoverableBarChart is the thin widget over it, and
// BarTooltip its read-out.
#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

#include "draw/chart_kit.h"
#include "shell/components/charts/hover_chart.h"

class QLabel;
class QPaintDevice;
class QPainter;

namespace tamsindor {

// (hour 0...23, productive share 0...1) pairs, each hour at most once.
using HourlyValues = std::vector<std::pair<int, double>>;

namespace charts {

// White at 0.9 while hovered; otherwise green above 0.7, blue above 0.45, else red at 0.7.
QColor hourlyBarColor(double value, bool hovered);
// The read-out's percentage colour: green above 0.7, blue above 0.45, else full red.
QColor hourlyTooltipColor(double value);
// The share as a whole percent, truncated toward zero: "58%" for 0.58, "99%" for 0.999.
QString hourlyPercentText(double value);
// A decimal whole number: an optional "+" or "-", then digits only, no overflow; none otherwise.
std::optional<int> parseWholeNumber(QStringView text);

struct HourlyBarLayout {
  QRectF frame;
  QRectF plot;
  BandScale x;
  LinearScale y;  // 0 ... 1 upwards
  std::vector<QString> categories;  // the hours as texts, in data order
  std::vector<size_t> labelled;     // the categories that carry an axis label (every third)

  static HourlyBarLayout make(const QRectF& frame, const HourlyValues& data, const QPaintDevice* device);
  // The x value under a horizontal position of the frame, as text: the hour of the bar whose
  // band (with half the gaps on each side) holds it; none left or right of the plot.
  std::optional<QString> xValueAt(double position) const;
  // The horizontal position of the bar whose hour reads `text`; none when there is no such bar.
  std::optional<double> positionOf(const QString& text) const;
  // The bar of the index-th category for a share of `value` (held to 0 ... 1).
  QRectF barRect(size_t index, double value) const;
};

// Draws the grid, the bars and the hour labels into `frame`.
void paintHourlyBarChart(QPainter& painter, const QRectF& frame, const HourlyValues& data,
                         const std::optional<int>& hoveredHour);

// How far the read-out's centre stands above the bar's top.
inline constexpr double kHourlyReadOutLift = 36.0;
// Where the read-out of a bar at horizontal position `barX` and share `value` is centred, in the
// coordinates of a chart `height` high: x = barX and y = (1 - value) x height - 36, i.e. 36 above
// the top the bar would have if its plot spanned the chart's full height (54 for 0.5 in 180).
// The share is held to 0 ... 1, as the bars are; one that is not finite counts as 0.
QPointF hourlyReadOutCenter(double barX, double value, double height);

}  // namespace charts

// The hovered bar's read-out: its hour ("12pm"), the share as a whole percent in `color` and
// "productive", one under the other and centred, on the charts' small card with a shadow. It has
// no coloured dot and never takes the pointer.
class BarTooltip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPaddingX = 10;
  static constexpr int kPaddingY = 7;
  static constexpr int kSpacing = 3;
  static constexpr double kCornerRadius = 8.0;

  explicit BarTooltip(QWidget* parent = nullptr);

  void setContent(int hour, double value, const QColor& color);
  int hour() const { return hour_; }
  double value() const { return value_; }
  const QColor& color() const { return color_; }

  // The three lines, top to bottom: the hour, the percentage and the caption.
  QLabel* hourLabel() const { return hourLabel_; }
  QLabel* percentLabel() const { return percentLabel_; }
  QLabel* captionLabel() const { return captionLabel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int hour_ = 0;
  double value_ = 0.0;
  QColor color_;
  QLabel* hourLabel_;
  QLabel* percentLabel_;
  QLabel* captionLabel_;
};

class HoverableBarChart : public HoverChart {
  Q_OBJECT

 public:
  static constexpr int kChartHeight = 180;

  explicit HoverableBarChart(HourlyValues hourlyData = {}, QWidget* parent = nullptr);
  ~HoverableBarChart() override;

  const HourlyValues& hourlyData() const { return data_; }
  void setHourlyData(HourlyValues data);
  const std::optional<int>& hoveredHour() const { return hoveredHour_; }
  charts::HourlyBarLayout layout() const;
  // The hovered bar's read-out (hidden while there is none). It is shown in the chart's window,
  // so that nothing around the chart clips it where it stands above the chart.
  BarTooltip* tooltip() const { return tooltip_; }
  // Where the read-out is centred, in the chart's coordinates, while one shows: over the hovered
  // bar's position at hourlyReadOutCenter's height. None without a hovered bar in the data.
  std::optional<QPointF> tooltipCenter() const;

 Q_SIGNALS:
  void hoveredHourChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void refreshTooltip() override;

 private:
  void updateHover(const std::optional<QPointF>& point);
  void setHoveredHour(const std::optional<int>& hour);

  HourlyValues data_;
  std::optional<int> hoveredHour_;
  charts::HourlyBarLayout layout_;
  BarTooltip* tooltip_;
};

}  // namespace tamsindor
