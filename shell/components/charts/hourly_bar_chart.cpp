#include "shell/components/charts/hourly_bar_chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/format.h"
#include "core/theme.h"
#include "shell/components/chart_tooltip.h"
#include "shell/components/charts/hour_text.h"
#include "shell/components/style.h"

namespace tamsindor {

namespace charts {

namespace {

constexpr double kCornerRadius = 4.0;
constexpr double kPaddingInner = 0.25;
constexpr double kLabelStride = 3;
// Between the hovered bar's top and its read-out.
constexpr double kTooltipClearance = 6.0;
constexpr double kTopMargin = 1.0;

}  // namespace

QColor hourlyBarColor(double value, bool hovered) {
  if (hovered) return withAlpha(Qt::white, 0.9);
  if (value > 0.7) return Theme::green();
  if (value > 0.45) return Theme::blue();
  return withAlpha(Theme::red(), 0.7);
}

QColor hourlyTooltipColor(double value) {
  if (value > 0.7) return Theme::green();
  if (value > 0.45) return Theme::blue();
  return Theme::red();
}

QString hourlyPercentText(double value) { return QString::number(wholePercent(value)) + QLatin1Char('%'); }

std::optional<int> parseWholeNumber(QStringView text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - '0');
    if (value > static_cast<int64_t>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return std::nullopt;
  return static_cast<int>(value);
}

HourlyBarLayout HourlyBarLayout::make(const QRectF& frame, const HourlyValues& data, const QPaintDevice* device) {
  HourlyBarLayout layout;
  layout.frame = frame;
  const QFontMetricsF metrics(deviceFont(device, kAxisLabelPoints), device);
  layout.plot = plotArea(frame, kTopMargin, 0.0, kAxisGap + metrics.height());
  const int count = static_cast<int>(std::min<size_t>(data.size(), 1000));
  layout.x = {count, layout.plot.left(), layout.plot.right(), kPaddingInner, kPaddingInner / 2.0};
  layout.y = {0.0, 1.0, layout.plot.bottom(), layout.plot.top()};
  for (int i = 0; i < count; ++i) {
    layout.categories.push_back(QString::number(data[static_cast<size_t>(i)].first));
    if (i % static_cast<int>(kLabelStride) == 0) layout.labelled.push_back(static_cast<size_t>(i));
  }
  return layout;
}

std::optional<QString> HourlyBarLayout::xValueAt(double position) const {
  const double step = x.step();
  if (x.count <= 0 || !(step > 0.0) || !std::isfinite(position)) return std::nullopt;
  if (position < plot.left() || position > plot.right()) return std::nullopt;
  // Each band owns half of the gap on either side of it; the outer padding goes to the end bands.
  const double offset = (position - x.rangeLow) / step - x.paddingOuter + x.paddingInner / 2.0;
  const int64_t index = std::clamp<int64_t>(wholePart(std::floor(offset)), 0, x.count - 1);
  return categories[static_cast<size_t>(index)];
}

std::optional<double> HourlyBarLayout::positionOf(const QString& text) const {
  for (size_t i = 0; i < categories.size(); ++i) {
    if (categories[i] == text) return x.center(static_cast<int>(i));
  }
  return std::nullopt;
}

QRectF HourlyBarLayout::barRect(size_t index, double value) const {
  const double shown = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
  const double top = y.map(shown);
  return QRectF(x.start(static_cast<int>(index)), top, x.bandwidth(), y.map(0.0) - top);
}

std::optional<QPointF> HourlyBarLayout::barTop(const QString& text, double value) const {
  for (size_t i = 0; i < categories.size(); ++i) {
    if (categories[i] == text) {
      const QRectF bar = barRect(i, value);
      return QPointF(bar.center().x(), bar.top());
    }
  }
  return std::nullopt;
}

void paintHourlyBarChart(QPainter& painter, const QRectF& frame, const HourlyValues& data,
                         const std::optional<int>& hoveredHour) {
  const HourlyBarLayout layout = HourlyBarLayout::make(frame, data, painter.device());
  painter.save();
  painter.setClipRect(frame, Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);

  for (const double tick : {0.0, 0.5, 1.0}) {
    drawHorizontalGridLine(painter, layout.y.map(tick), layout.plot.left(), layout.plot.right(), Theme::border());
  }
  const QFont labelFont = painterFont(painter, kAxisLabelPoints);
  painter.setPen(QPen(Theme::border(), 1.0));
  for (const size_t i : layout.labelled) {
    const double center = layout.x.center(static_cast<int>(i));
    painter.drawLine(QPointF(center, layout.plot.top()), QPointF(center, layout.plot.bottom()));
  }
  for (size_t i = 0; i < layout.categories.size(); ++i) {
    const auto& [hour, value] = data[i];
    const bool hovered = hoveredHour.has_value() && *hoveredHour == hour;
    const QRectF bar = layout.barRect(i, value);
    if (bar.height() > 0.0) fillRoundedRect(painter, bar, kCornerRadius, hourlyBarColor(value, hovered));
  }
  for (const size_t i : layout.labelled) {
    drawTextTopCentered(painter, layout.categories[i], labelFont, Theme::textTertiary(),
                        layout.x.center(static_cast<int>(i)), layout.plot.bottom() + kAxisGap);
  }
  painter.restore();
}

}  // namespace charts

// ---- Widget -----------------------------------------------------------------------------------

HoverableBarChart::HoverableBarChart(HourlyValues hourlyData, QWidget* parent)
    : HoverChart(kChartHeight, Theme::green(), parent), data_(std::move(hourlyData)) {
  tooltip()->setValueFont(tamsindor::font(14, QFont::Bold));
  setAccessibleName(QStringLiteral("Hourly productivity"));
  layout_ = layout();
}

HoverableBarChart::~HoverableBarChart() {
  // The read-out may have been lifted into the window: it goes with the chart all the same.
  if (tooltip()->parentWidget() != this) delete tooltip();
}

void HoverableBarChart::setHourlyData(HourlyValues data) {
  if (data == data_) return;
  data_ = std::move(data);
  layout_ = layout();
  refreshTooltip();
  update();
}

charts::HourlyBarLayout HoverableBarChart::layout() const {
  return charts::HourlyBarLayout::make(QRectF(rect()), data_, this);
}

std::optional<QPointF> HoverableBarChart::tooltipAnchor() const {
  if (!hoveredHour_) return std::nullopt;
  const auto found = std::find_if(data_.begin(), data_.end(), [this](const auto& p) { return p.first == *hoveredHour_; });
  if (found == data_.end()) return std::nullopt;
  return layout_.barTop(QString::number(*hoveredHour_), found->second);
}

void HoverableBarChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  charts::paintHourlyBarChart(painter, QRectF(rect()), data_, hoveredHour_);
}

void HoverableBarChart::resizeEvent(QResizeEvent* event) {
  layout_ = layout();
  HoverChart::resizeEvent(event);
}

void HoverableBarChart::mouseMoveEvent(QMouseEvent* event) {
  updateHover(event->position());
  HoverChart::mouseMoveEvent(event);
}

void HoverableBarChart::leaveEvent(QEvent* event) {
  updateHover(std::nullopt);
  HoverChart::leaveEvent(event);
}

void HoverableBarChart::hideEvent(QHideEvent* event) {
  tooltip()->hide();
  HoverChart::hideEvent(event);
}

void HoverableBarChart::updateHover(const std::optional<QPointF>& point) {
  if (!point) {
    setHoveredHour(std::nullopt);
    return;
  }
  const std::optional<QString> text = layout_.xValueAt(point->x());
  // Where the chart has no x value the last hovered bar stays.
  if (!text) return;
  setHoveredHour(charts::parseWholeNumber(*text));
}

void HoverableBarChart::setHoveredHour(const std::optional<int>& hour) {
  if (hour == hoveredHour_) return;
  hoveredHour_ = hour;
  refreshTooltip();
  update();
  Q_EMIT hoveredHourChanged();
}

void HoverableBarChart::refreshTooltip() {
  const std::optional<QPointF> anchor = tooltipAnchor();
  ChartTooltip* tip = tooltip();
  if (!anchor || !isVisible()) {
    tip->hide();
    return;
  }
  const double value =
      std::find_if(data_.begin(), data_.end(), [this](const auto& p) { return p.first == *hoveredHour_; })->second;
  tip->setTitle(charts::shortHourText(*hoveredHour_));
  tip->setValue(charts::hourlyPercentText(value));
  tip->setSubtitle(QStringLiteral("productive"));
  tip->setValueColor(charts::hourlyTooltipColor(value));
  tip->adjustSize();
  // The read-out stands over the bar's top, which for a tall bar is above the chart itself: it is
  // placed against the window, which also holds it, rather than against the chart.
  const QWidget* host = window();
  const QPointF origin = mapTo(host, QPointF(0, 0));
  const QPointF topLeft = charts::readOutPosition(*anchor + origin, QSizeF(tip->size()), QSizeF(host->size()),
                                                  charts::kTooltipClearance);
  showReadOutInWindow(*this, *tip, topLeft - origin);
}

}  // namespace tamsindor
