#pragma once
// What the hoverable charts share: a widget of a fixed height that follows the pointer without a
// button held and lays a read-out over the chart; and, for the charts of items on calendar days,
// picking the item whose mark (drawn across its calendar day) is under the pointer.
#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/date.h"

namespace tamsindor {

class ChartTooltip;

class HoverChart : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kInitialChartWidth = 280.0;

  // The width the chart occupies as last measured (280 until the first measurement).
  double chartWidth() const { return chartWidth_; }
  // The read-out (hidden while there is none); null for a chart with a read-out of its own.
  ChartTooltip* tooltip() const { return tooltip_; }

  // 280 wide at first, and as narrow as the layout wants; always the chart's height.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // `height` is the chart's fixed height; `valueColor` the read-out's value colour until the
  // first read-out.
  HoverChart(int height, const QColor& valueColor, QWidget* parent);
  // For a chart that shows a read-out of its own kind instead: tooltip() is null, and
  // showTooltipOver() is not for it.
  HoverChart(int height, QWidget* parent);

  // Brings the read-out up to date with what is hovered: shown with showTooltipOver(), or hidden.
  virtual void refreshTooltip() = 0;
  // Shows the read-out with these texts standing over `anchor` (a point, or the top of a bar):
  // centred on it, above it where there is room and below it otherwise, inside the chart.
  void showTooltipOver(const QString& title, const QString& value, const std::optional<QString>& subtitle,
                       const QColor& valueColor, const QPointF& anchor);

  void resizeEvent(QResizeEvent* event) override;

 private:
  void setTooltipTexts(const QString& title, const QString& value, const std::optional<QString>& subtitle,
                       const QColor& valueColor);

  int height_;
  double chartWidth_ = kInitialChartWidth;
  ChartTooltip* tooltip_;
};

// Shows a chart's `readOut` in the chart's window, so that neither the chart nor a card or page
// around it clips a read-out that stands beyond the chart's edge: its top-left corner at
// `topLeft` (in the chart's coordinates), pulled inside the window. The read-out leaves the chart
// for the window on first use; its owner deletes it with the chart.
void showReadOutInWindow(QWidget& chart, QWidget& readOut, const QPointF& topLeft);

// A hoverable chart of items on calendar days, each drawn across its own day: a pointer move picks
// the item on the day under the pointer (none over a day without one), and leaving the chart
// drops it.
class DayHoverChart : public HoverChart {
  Q_OBJECT

 public:
  // The date of the item last picked by the pointer; none once it leaves.
  const std::optional<Date>& hoveredDate() const { return hoveredDate_; }

 Q_SIGNALS:
  void hoveredDateChanged();

 protected:
  DayHoverChart(int height, const QColor& valueColor, QWidget* parent);

  // The items' dates, in their order.
  virtual std::vector<Date> itemDates() const = 0;
  // The instant under a location's x in the widget; none where the chart's scale gives none.
  virtual std::optional<Date> instantAt(double locationX) const = 0;

  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setHoveredDate(const std::optional<Date>& date);

  std::optional<Date> hoveredDate_;
};

}  // namespace tamsindor
