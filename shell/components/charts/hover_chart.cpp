/*
 * Supplies what hover charts share: a fixed-height widget that tracks the pointer, two ways of
 * placing a read-out, and hovering by day. showTooltipOver places the built-in read-out relative
 * to the chart, while showReadOutInWindow lifts a given one into the window and keeps it with the
 * chart as pages scroll. Subclasses redo their read-out in refreshTooltip, which runs on a resize
 * and, in DayHoverChart, when the hovered date changes.
 */
#include "shell/components/charts/hover_chart.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVariant>
#include <algorithm>
#include <cmath>

#include "shell/components/chart_tooltip.h"
#include "draw/chart_kit.h"

namespace tamsindor {

// ---- HoverChart -------------------------------------------------------------------------------

HoverChart::HoverChart(int height, const QColor& valueColor, QWidget* parent) : HoverChart(height, parent) {
  tooltip_ = new ChartTooltip(QString(), QString(), std::nullopt, valueColor, this);
  tooltip_->hide();
}

// Leaves tooltip_ null, for charts that bring their own read-out; setTooltipTexts and
// showTooltipOver need the other constructor.
HoverChart::HoverChart(int height, QWidget* parent) : QWidget(parent), height_(height), tooltip_(nullptr) {
  // Without tracking, Qt sends move events only while a button is held.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover, true);
  setFixedHeight(height_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize HoverChart::sizeHint() const { return QSize(static_cast<int>(kInitialChartWidth), height_); }

QSize HoverChart::minimumSizeHint() const { return QSize(0, height_); }

void HoverChart::setTooltipTexts(const QString& title, const QString& value, const std::optional<QString>& subtitle,
                                 const QColor& valueColor) {
  tooltip_->setTitle(title);
  tooltip_->setValue(value);
  tooltip_->setSubtitle(subtitle);
  tooltip_->setValueColor(valueColor);
  tooltip_->adjustSize();
}

void HoverChart::showTooltipOver(const QString& title, const QString& value, const std::optional<QString>& subtitle,
                                 const QColor& valueColor, const QPointF& anchor) {
  // The texts come first: they resize the read-out, and its position is worked out from that size.
  setTooltipTexts(title, value, subtitle, valueColor);
  // Clear of the largest mark a chart draws at its anchor (a hovered point).
  constexpr double kClearance = 8.0;
  const QPointF topLeft =
      charts::readOutPosition(anchor, QSizeF(tooltip_->size()), QSizeF(chartWidth_, height()), kClearance);
  tooltip_->move(topLeft.toPoint());
  tooltip_->show();
  tooltip_->raise();
}

void HoverChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // showTooltipOver reads chartWidth_, so it is set before the refresh.
  chartWidth_ = width();
  refreshTooltip();
}

namespace {

// Where a read-out shown in the window was placed: its chart, and that chart's origin in the
// window then.
constexpr const char* kPlacedChart = "tamsindorPlacedChart";
constexpr const char* kPlacedOrigin = "tamsindorPlacedOrigin";

// Moves a read-out shown in the window along with its chart when a scrolling page moves the chart
// under it, as a read-out inside the chart would move.
void followScrolling(QWidget& chart, QWidget& readOut) {
  // Goes on past the first scroll area, since nested ones can each move the chart.
  for (QWidget* ancestor = chart.parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(ancestor);
    if (area == nullptr) continue;
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
      // With the read-out as context, the connection ends when the read-out is destroyed.
      QObject::connect(bar, &QScrollBar::valueChanged, &readOut, [&readOut] {
        auto* placed = qobject_cast<QWidget*>(readOut.property(kPlacedChart).value<QObject*>());
        if (placed == nullptr || !readOut.isVisible()) return;
        const QPoint origin = placed->mapTo(readOut.parentWidget(), QPoint(0, 0));
        // Moves by the difference: an origin going from y 300 to 260 shifts the read-out up by 40.
        // Storing the new origin makes the next scroll count just its own step.
        readOut.move(readOut.pos() + origin - readOut.property(kPlacedOrigin).toPoint());
        readOut.setProperty(kPlacedOrigin, origin);
      });
    }
  }
}

}  // namespace

void showReadOutInWindow(QWidget& chart, QWidget& readOut, const QPointF& topLeft) {
  QWidget* host = chart.window();
  // While the window stays the same, later calls skip this and add no further scroll connections.
  if (readOut.parentWidget() != host) {
    readOut.setParent(host);
    followScrolling(chart, readOut);
  }
  const QPointF inHost = chart.mapTo(host, topLeft);
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
  // read-out wider than the window starts at 0. In a window 800 wide, a read-out 90 wide asked for
  // at 760 lands at 710.
  const double left = std::clamp(inHost.x(), 0.0, std::max(0.0, host->width() - static_cast<double>(readOut.width())));
  const double top = std::clamp(inHost.y(), 0.0, std::max(0.0, host->height() - static_cast<double>(readOut.height())));
  readOut.move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
  readOut.setProperty(kPlacedChart, QVariant::fromValue<QObject*>(&chart));
  readOut.setProperty(kPlacedOrigin, chart.mapTo(host, QPoint(0, 0)));
  // setParent hides a widget, so a read-out just lifted has to be shown again.
  readOut.show();
  readOut.raise();
}

// ---- DayHoverChart ----------------------------------------------------------------------------

DayHoverChart::DayHoverChart(int height, const QColor& valueColor, QWidget* parent)
    : HoverChart(height, valueColor, parent) {}

void DayHoverChart::mouseMoveEvent(QMouseEvent* event) {
  // Where there is no date under the pointer the hover stays as it was; a date without an item
  // clears it.
  if (const std::optional<Date> date = instantAt(event->position().x())) {
    const std::vector<Date> dates = itemDates();
    const std::optional<size_t> index = charts::itemOnDayAt(dates, *date);
    setHoveredDate(index ? std::optional<Date>(dates[*index]) : std::nullopt);
  }
  QWidget::mouseMoveEvent(event);
}

void DayHoverChart::leaveEvent(QEvent* event) {
  setHoveredDate(std::nullopt);
  QWidget::leaveEvent(event);
}

void DayHoverChart::setHoveredDate(const std::optional<Date>& date) {
  if (hoveredDate_ == date) return;
  hoveredDate_ = date;
  refreshTooltip();
  update();
  Q_EMIT hoveredDateChanged();
}

}  // namespace tamsindor
