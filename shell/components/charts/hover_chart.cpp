#include "shell/components/charts/hover_chart.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "shell/components/chart_tooltip.h"
#include "shell/components/charts/chart_kit.h"

namespace tamsindor {

// ---- HoverChart -------------------------------------------------------------------------------

HoverChart::HoverChart(int height, const QColor& valueColor, QWidget* parent)
    : QWidget(parent),
      height_(height),
      tooltip_(new ChartTooltip(QString(), QString(), std::nullopt, valueColor, this)) {
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover, true);
  setFixedHeight(height_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  tooltip_->hide();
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
  chartWidth_ = width();
  refreshTooltip();
}

void showReadOutInWindow(QWidget& chart, QWidget& readOut, const QPointF& topLeft) {
  QWidget* host = chart.window();
  if (readOut.parentWidget() != host) readOut.setParent(host);
  const QPointF inHost = chart.mapTo(host, topLeft);
  const double left = std::clamp(inHost.x(), 0.0, std::max(0.0, host->width() - static_cast<double>(readOut.width())));
  const double top = std::clamp(inHost.y(), 0.0, std::max(0.0, host->height() - static_cast<double>(readOut.height())));
  readOut.move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
  readOut.show();
  readOut.raise();
}

// ---- DayHoverChart ----------------------------------------------------------------------------

DayHoverChart::DayHoverChart(int height, const QColor& valueColor, QWidget* parent)
    : HoverChart(height, valueColor, parent) {}

void DayHoverChart::mouseMoveEvent(QMouseEvent* event) {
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
