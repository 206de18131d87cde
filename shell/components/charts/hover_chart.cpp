#include "shell/components/charts/hover_chart.h"

#include <QMouseEvent>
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

void HoverChart::showTooltip(const QString& title, const QString& value, const std::optional<QString>& subtitle,
                             const QColor& valueColor, const QPointF& offset, double chartWidth) {
  tooltip_->setTitle(title);
  tooltip_->setValue(value);
  tooltip_->setSubtitle(subtitle);
  tooltip_->setValueColor(valueColor);
  tooltip_->adjustSize();
  const double left = charts::fitInside(offset.x(), tooltip_->width(), chartWidth);
  tooltip_->move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(offset.y())));
  tooltip_->show();
  tooltip_->raise();
}

void HoverChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  chartWidth_ = width();
  refreshTooltip();
}

// ---- DayHoverChart ----------------------------------------------------------------------------

DayHoverChart::DayHoverChart(int height, const QColor& valueColor, QWidget* parent)
    : HoverChart(height, valueColor, parent) {}

void DayHoverChart::mouseMoveEvent(QMouseEvent* event) {
  if (const std::optional<Date> date = instantAt(event->position().x())) {
    const std::vector<Date> dates = itemDates();
    if (dates.empty()) {
      setHoveredDate(std::nullopt);
    } else if (const std::optional<size_t> nearest = charts::nearestIndex(dates, *date)) {
      setHoveredDate(dates[*nearest]);
    }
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
