#pragma once
// One bar per clock hour showing which share of that hour was productive, coloured by how high
// the share is, with a read-out standing over the hovered bar: the hour, the share in percent and
// "productive". The hours form a categorical axis, in the order given.
//
// The pure part (layout, colours, the x value under the pointer, read-out placement, drawing on
// any QPainter) is usable without a display; HoverableBarChart is the thin widget over it.
#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

#include "shell/components/charts/chart_kit.h"
#include "shell/components/charts/hover_chart.h"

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
  // The middle of the top edge of the bar whose hour reads `text` at a share of `value`, where
  // its read-out stands; none when there is no such bar.
  std::optional<QPointF> barTop(const QString& text, double value) const;
};

// Draws the grid, the bars and the hour labels into `frame`.
void paintHourlyBarChart(QPainter& painter, const QRectF& frame, const HourlyValues& data,
                         const std::optional<int>& hoveredHour);

}  // namespace charts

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
  // The point the read-out stands over, in the chart's coordinates, while one shows: the middle
  // of the hovered bar's top.
  std::optional<QPointF> tooltipAnchor() const;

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
};

}  // namespace tamsindor
