/*
 * Lays out, paints and hit-tests hourly bars, and floats a read-out over the hovered one.
 * HourlyBarLayout turns a frame and the data into scales and category texts; painting builds one
 * afresh, while the widget keeps another in layout_ for the pointer and the read-out, to be
 * rebuilt whenever its size or data change. A pointer position becomes a category text, then an
 * hour, and setHoveredHour passes the change on to the read-out, a repaint and the signal. The
 * shared state is the hour, not the bar's index, so it outlives a change of data.
 */
#include "shell/components/charts/hourly_bar_chart.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/format.h"
#include "core/theme.h"
#include "shell/components/charts/hour_text.h"
#include "shell/components/primitives.h"
#include "draw/style.h"

namespace tamsindor {

namespace charts {

namespace {

constexpr double kCornerRadius = 4.0;
constexpr double kPaddingInner = 0.25;
constexpr double kLabelStride = 3;
constexpr double kTopMargin = 1.0;

}  // namespace

QColor hourlyBarColor(double value, bool hovered) {
  if (hovered) return withAlpha(Qt::white, 0.9);
  if (value > 0.7) return Theme::green();
  if (value > 0.45) return Theme::blue();
  return withAlpha(Theme::red(), 0.7);
}

// Uses the thresholds of hourlyBarColor, so the two must change together.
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
    // 2147483648 must pass here, since with a minus sign it is the smallest int; the check after
    // the loop turns it down when positive. Stopping beyond it also keeps the next multiplication
    // by 10 well inside 64 bits.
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
  // At most 1000 entries get a category, so a loop over the layout must run over categories rather
  // than the data.
  const int count = static_cast<int>(std::min<size_t>(data.size(), 1000));
  layout.x = {count, layout.plot.left(), layout.plot.right(), kPaddingInner, kPaddingInner / 2.0};
  layout.y = {0.0, 1.0, layout.plot.bottom(), layout.plot.top()};
  for (int i = 0; i < count; ++i) {
    layout.categories.push_back(QString::number(data[static_cast<size_t>(i)].first));
    // Labels go by position, not by hour: data starting at hour 5 is labelled 5, 8, 11.
    if (i % static_cast<int>(kLabelStride) == 0) layout.labelled.push_back(static_cast<size_t>(i));
  }
  return layout;
}

std::optional<QString> HourlyBarLayout::xValueAt(double position) const {
  const double step = x.step();
  // Written as !(step > 0.0) so that a NaN step is turned away too.
  if (x.count <= 0 || !(step > 0.0) || !std::isfinite(position)) return std::nullopt;
  if (position < plot.left() || position > plot.right()) return std::nullopt;
  // Each band owns half of the gap on either side of it; the outer padding goes to the end bands.
  const double offset = (position - x.rangeLow) / step - x.paddingOuter + x.paddingInner / 2.0;
  // The paddings 0.125 and 0.25 / 2 cancel out, so with a step of 20 a position 50 past the plot's
  // left edge gives 2.5 and index 2. The clamp keeps a position on the plot's right edge inside
  // categories.
  const int64_t index = std::clamp<int64_t>(wholePart(std::floor(offset)), 0, x.count - 1);
  return categories[static_cast<size_t>(index)];
}

std::optional<double> HourlyBarLayout::positionOf(const QString& text) const {
  for (size_t i = 0; i < categories.size(); ++i) {
    if (categories[i] == text) return x.center(static_cast<int>(i));
  }
  return std::nullopt;
}

// A share of 0, or one that is not finite, gives a rectangle of no height, which the painting
// skips.
QRectF HourlyBarLayout::barRect(size_t index, double value) const {
  const double shown = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
  const double top = y.map(shown);
  return QRectF(x.start(static_cast<int>(index)), top, x.bandwidth(), y.map(0.0) - top);
}

// y turns negative once the bar's top is less than 36 below the chart's top: a share of 0.9 in 180
// gives 18 - 36 = -18.
QPointF hourlyReadOutCenter(double barX, double value, double height) {
  const double shown = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
  return QPointF(barX, (1.0 - shown) * height - kHourlyReadOutLift);
}

void paintHourlyBarChart(QPainter& painter, const QRectF& frame, const HourlyValues& data,
                         const std::optional<int>& hoveredHour) {
  const HourlyBarLayout layout = HourlyBarLayout::make(frame, data, painter.device());
  painter.save();
  // Intersecting keeps a clip the caller has set; the restore at the end brings that clip and the
  // old render hints back.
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
    // Matched by hour rather than by index, so the highlight follows its hour when the data
    // changes order.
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

// ---- Read-out ---------------------------------------------------------------------------------

BarTooltip::BarTooltip(QWidget* parent)
    : QWidget(parent),
      hourLabel_(makeLabel(QString(), tamsindor::font(11, QFont::DemiBold), Theme::textPrimary(), this)),
      percentLabel_(makeLabel(QString(), tamsindor::font(14, QFont::Bold), Theme::red(), this)),
      captionLabel_(makeLabel(QStringLiteral("productive"), tamsindor::font(10), Theme::textTertiary(), this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
  column->setSpacing(kSpacing);
  for (QLabel* line : {hourLabel_, percentLabel_, captionLabel_}) {
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line, 0, Qt::AlignHCenter);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The chart under it keeps receiving the pointer.
  setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, qRound(0.3 * 255)));
  shadow->setBlurRadius(6);
  shadow->setOffset(0, 2);
  setGraphicsEffect(shadow);
  adjustSize();
}

// Resizes to the new texts at once, since refreshTooltip reads the width and height right
// afterwards to centre the card.
void BarTooltip::setContent(int hour, double value, const QColor& color) {
  hour_ = hour;
  value_ = value;
  color_ = color;
  hourLabel_->setText(charts::shortHourText(hour));
  percentLabel_->setText(charts::hourlyPercentText(value));
  setTextColor(percentLabel_, color);
  adjustSize();
}

void BarTooltip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  paintRoundedPanel(painter, QRectF(rect()), kCornerRadius, Theme::surfaceAlt(), Theme::border());
}

// ---- Widget -----------------------------------------------------------------------------------

HoverableBarChart::HoverableBarChart(HourlyValues hourlyData, QWidget* parent)
    : HoverChart(kChartHeight, parent), data_(std::move(hourlyData)), tooltip_(new BarTooltip(this)) {
  tooltip_->hide();
  setAccessibleName(QStringLiteral("Hourly productivity"));
  layout_ = layout();
}

// A read-out that was never lifted is still a child of the chart and is deleted with its other
// children after this body.
HoverableBarChart::~HoverableBarChart() {
  // The read-out may have been lifted into the window: it goes with the chart all the same.
  if (tooltip_->parentWidget() != this) delete tooltip_;
}

void HoverableBarChart::setHourlyData(HourlyValues data) {
  if (data == data_) return;
  data_ = std::move(data);
  // tooltipCenter reads layout_, so the layout is rebuilt before the refresh. The hovered hour is
  // kept: if the new data lacks it, the read-out hides.
  layout_ = layout();
  refreshTooltip();
  update();
}

charts::HourlyBarLayout HoverableBarChart::layout() const {
  return charts::HourlyBarLayout::make(QRectF(rect()), data_, this);
}

// Takes the share from the data and the position from the stored layout, and gives none if either
// lacks the hour, as for an entry beyond the layout's 1000.
std::optional<QPointF> HoverableBarChart::tooltipCenter() const {
  if (!hoveredHour_) return std::nullopt;
  const auto found = std::find_if(data_.begin(), data_.end(), [this](const auto& p) { return p.first == *hoveredHour_; });
  if (found == data_.end()) return std::nullopt;
  const std::optional<double> position = layout_.positionOf(QString::number(*hoveredHour_));
  if (!position) return std::nullopt;
  // The hover layer fills the chart: its height is the chart's.
  return charts::hourlyReadOutCenter(*position, found->second, height());
}

void HoverableBarChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  charts::paintHourlyBarChart(painter, QRectF(rect()), data_, hoveredHour_);
}

void HoverableBarChart::resizeEvent(QResizeEvent* event) {
  // Comes before the base handler, which calls refreshTooltip; the other way round the read-out
  // would be placed by the old size.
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
  // Once lifted into the window, the read-out no longer disappears along with the chart.
  // hoveredHour_ stays as it is.
  tooltip_->hide();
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
  // Moves within one bar end here, so they cause no repaint. Otherwise the signal comes last, when
  // the hour and the read-out already agree.
  if (hour == hoveredHour_) return;
  hoveredHour_ = hour;
  refreshTooltip();
  update();
  Q_EMIT hoveredHourChanged();
}

void HoverableBarChart::refreshTooltip() {
  const std::optional<QPointF> center = tooltipCenter();
  // New data or a resize can lead here while the chart is hidden; without the visibility test the
  // read-out would then appear in the window on its own.
  if (!center || !isVisible()) {
    tooltip_->hide();
    return;
  }
  // Needs no test against end(): tooltipCenter gives a point only after finding this hour in
  // data_.
  const double value =
      std::find_if(data_.begin(), data_.end(), [this](const auto& p) { return p.first == *hoveredHour_; })->second;
  tooltip_->setContent(*hoveredHour_, value, charts::hourlyTooltipColor(value));
  // For a tall bar the read-out stands above the chart itself: it is shown in the window, which
  // keeps it whole, and only the window's own edges pull it aside.
  const QPointF topLeft = *center - QPointF(tooltip_->width() / 2.0, tooltip_->height() / 2.0);
  showReadOutInWindow(*this, *tooltip_, topLeft);
}

}  // namespace tamsindor
