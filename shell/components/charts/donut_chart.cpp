#include "shell/components/charts/donut_chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/format.h"
#include "core/theme.h"
#include "draw/style.h"

namespace tamsindor {

namespace charts {

namespace {

constexpr double kCornerRadius = 4.0;
constexpr double kRadiansToDegrees = 180.0 / std::numbers::pi;

double totalOf(const CategorySeconds& categories) {
  double total = 0.0;
  for (const auto& pair : categories) total += pair.second;
  return total;
}

// A point on the circle of `radius` about `center` at `degrees` clockwise from 12 o'clock.
QPointF onCircle(const QPointF& center, double radius, double degrees) {
  const double radians = degrees / kRadiansToDegrees;
  return {center.x() + radius * std::sin(radians), center.y() - radius * std::cos(radians)};
}

// The annular sector between two radii and two angles (clockwise from 12 o'clock).
QPainterPath annularSector(const QPointF& center, double inner, double outer, double from, double to) {
  QPainterPath path;
  const QRectF outerBox(center.x() - outer, center.y() - outer, 2 * outer, 2 * outer);
  const QRectF innerBox(center.x() - inner, center.y() - inner, 2 * inner, 2 * inner);
  // Qt's angles run counter-clockwise from 3 o'clock.
  path.moveTo(onCircle(center, outer, from));
  path.arcTo(outerBox, 90.0 - from, -(to - from));
  path.lineTo(onCircle(center, inner, to));
  path.arcTo(innerBox, 90.0 - to, to - from);
  path.closeSubpath();
  return path;
}

}  // namespace

double donutAngle(double dx, double dy) {
  double a = std::atan2(dy, dx) * kRadiansToDegrees + 90.0;
  if (a < 0.0) a += 360.0;
  // atan2 of (-0, -x) gives -180: +90 and +360 land on 270, never on 360.
  if (a >= 360.0) a -= 360.0;
  return a;
}

std::optional<AppCategory> donutCategoryAt(const CategorySeconds& categories, double w, double h, double x, double y) {
  const double dx = x - w / 2.0;
  const double dy = y - h / 2.0;
  const double d = std::sqrt(dx * dx + dy * dy);
  const double radius = std::min(w, h) / 2.0;
  if (!(d >= kDonutHoleFraction * radius) || !(d <= radius)) return std::nullopt;
  const double a = donutAngle(dx, dy);
  // The sectors as drawn: a category without time has none and is never under the pointer.
  std::optional<AppCategory> last;
  for (const DonutSector& sector : donutSectors(categories)) {
    if (!(sector.spanDegrees > 0.0)) continue;
    if (sector.startDegrees + sector.spanDegrees >= a) return sector.category;
    last = sector.category;
  }
  // Just short of 12 o'clock, where the sum of the spans may fall short of 360 by a rounding.
  return last;
}

std::vector<DonutSector> donutSectors(const CategorySeconds& categories) {
  std::vector<DonutSector> sectors;
  const double total = totalOf(categories);
  if (!std::isfinite(total) || !(total > 0.0)) return sectors;
  double start = 0.0;
  for (const auto& [category, seconds] : categories) {
    const double span = std::isfinite(seconds) && seconds > 0.0 ? seconds / total * 360.0 : 0.0;
    sectors.push_back({category, start, span});
    start += span;
  }
  return sectors;
}

QColor donutSectorColor(AppCategory category, const std::optional<AppCategory>& hovered) {
  const bool dimmed = hovered.has_value() && *hovered != category;
  return withOpacity(color(category), dimmed ? kDonutDimmedOpacity : 1.0);
}

DonutCenter donutCenter(const CategorySeconds& categories, const std::optional<AppCategory>& hovered) {
  if (hovered) {
    for (const auto& [category, seconds] : categories) {
      if (category == *hovered) return {formatDuration(seconds), color(category), rawValue(category)};
    }
  }
  return {formatDuration(totalOf(categories)), Theme::textPrimary(), QStringLiteral("Total")};
}

QPainterPath donutSectorPath(const QRectF& frame, const DonutSector& sector, double inset) {
  const double outer = std::min(frame.width(), frame.height()) / 2.0;
  const double inner = kDonutHoleFraction * outer;
  const double middle = (outer + inner) / 2.0;
  if (!(outer > 0.0) || !(sector.spanDegrees > 0.0)) return {};
  // The shape drawn is a sector shrunk by the corner radius on every side, grown back by a round
  // stroke: its corners come out rounded by that radius. The gap on each side is `inset` at the
  // ring's middle.
  const double corner = std::min(kCornerRadius, (outer - inner) / 2.0 - 0.5);
  const double trim = (inset + std::max(0.0, corner)) / middle * kRadiansToDegrees;
  const double from = sector.startDegrees + trim;
  const double to = sector.startDegrees + sector.spanDegrees - trim;
  const QPointF center = frame.center();
  if (to <= from || corner <= 0.0) {
    // Too thin for rounded corners: a plain sector with the gaps, if anything is left.
    const double plainTrim = inset / middle * kRadiansToDegrees;
    if (sector.spanDegrees <= 2 * plainTrim) return {};
    return annularSector(center, inner, outer, sector.startDegrees + plainTrim,
                         sector.startDegrees + sector.spanDegrees - plainTrim);
  }
  const QPainterPath core = annularSector(center, inner + corner, outer - corner, from, to);
  QPainterPathStroker stroker;
  stroker.setWidth(2.0 * corner);
  stroker.setJoinStyle(Qt::RoundJoin);
  stroker.setCapStyle(Qt::RoundCap);
  // Filled with the non-zero rule, the stroke's outline and the core together cover their union
  // without the cost of computing it.
  QPainterPath shape = stroker.createStroke(core);
  shape.addPath(core);
  shape.setFillRule(Qt::WindingFill);
  return shape;
}

void paintDonut(QPainter& painter, const QRectF& frame, const CategorySeconds& categories,
                const std::optional<AppCategory>& hovered) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);

  // The hole's texts first: the ring is drawn over them.
  const DonutCenter center = donutCenter(categories, hovered);
  const QFont valueFont = painterFont(painter, 16, QFont::Bold);
  const QFont captionFont = painterFont(painter, 10);
  const QFontMetricsF valueMetrics(valueFont, painter.device());
  const QFontMetricsF captionMetrics(captionFont, painter.device());
  const double height = valueMetrics.height() + 2.0 + captionMetrics.height();
  const double top = frame.center().y() - height / 2.0;
  painter.setFont(valueFont);
  painter.setPen(center.valueColor);
  painter.drawText(QRectF(frame.left(), top, frame.width(), valueMetrics.height()), Qt::AlignCenter, center.value);
  painter.setFont(captionFont);
  painter.setPen(Theme::textTertiary());
  painter.drawText(QRectF(frame.left(), top + valueMetrics.height() + 2.0, frame.width(), captionMetrics.height()),
                   Qt::AlignCenter, center.caption);

  for (const DonutSector& sector : donutSectors(categories)) {
    const bool isHovered = hovered.has_value() && *hovered == sector.category;
    const QPainterPath path = donutSectorPath(frame, sector, isHovered ? kDonutHoveredInset : kDonutInset);
    painter.fillPath(path, donutSectorColor(sector.category, hovered));
  }
  painter.restore();
}

}  // namespace charts

HoverableDonut::HoverableDonut(CategorySeconds categories, QWidget* parent)
    : QWidget(parent), categories_(std::move(categories)) {
  setMouseTracking(true);
  setAccessibleName(QStringLiteral("Time by category"));
}

void HoverableDonut::setCategories(CategorySeconds categories) {
  if (categories == categories_) return;
  categories_ = std::move(categories);
  update();
}

void HoverableDonut::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  charts::paintDonut(painter, QRectF(rect()), categories_, hoveredCategory_);
}

void HoverableDonut::mouseMoveEvent(QMouseEvent* event) {
  categoryAt(event->position());
  QWidget::mouseMoveEvent(event);
}

void HoverableDonut::leaveEvent(QEvent* event) {
  categoryAt(std::nullopt);
  QWidget::leaveEvent(event);
}

void HoverableDonut::categoryAt(const std::optional<QPointF>& point) {
  const std::optional<AppCategory> category =
      point ? charts::donutCategoryAt(categories_, width(), height(), point->x(), point->y()) : std::nullopt;
  // Written at every event; drawn again only when it changed.
  if (category == hoveredCategory_) return;
  hoveredCategory_ = category;
  const charts::DonutCenter shown = center();
  setAccessibleDescription(shown.caption + QStringLiteral(": ") + shown.value);
  update();
  Q_EMIT hoveredCategoryChanged();
}

}  // namespace tamsindor
