#pragma once
// The category donut: one sector per category, clockwise from 12 o'clock, each as wide as its
// share of the total, with the total time in the hole. Hovering a sector widens its gaps, dims
// the others and puts that category's time and name in the hole.
//
// The pure part (sector angles, the angle-to-sector mapping, colours, centre texts, drawing on
// any QPainter) is usable without a display; HoverableDonut is the thin widget over it.
#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "core/model.h"

class QPainter;

namespace tamsindor {

// The sectors in drawing order: a category (at most once) and its seconds.
using CategorySeconds = std::vector<std::pair<AppCategory, double>>;

namespace charts {

inline constexpr double kDonutHoleFraction = 0.58;
inline constexpr double kDonutInset = 2.0;
inline constexpr double kDonutHoveredInset = 4.0;
inline constexpr double kDonutDimmedOpacity = 0.35;

// The angle of a point seen from the centre, in degrees: 0 at 12 o'clock, 90 at 3 o'clock,
// growing clockwise, always in 0 (included) ... 360 (excluded).
double donutAngle(double dx, double dy);
// The category whose sector holds the point (x, y) of a w x h frame: none in the hole (closer
// than 0.58 R to the centre, R half the smaller side) or outside the ring (farther than R), both
// bounds counting as on the ring; none when the total is not above 0. A category without time
// (no sector drawn) is never found.
std::optional<AppCategory> donutCategoryAt(const CategorySeconds& categories, double w, double h, double x, double y);

struct DonutSector {
  AppCategory category;
  double startDegrees;  // clockwise from 12 o'clock
  double spanDegrees;
};
// Each pair's sector; none when the total is not a positive finite number.
std::vector<DonutSector> donutSectors(const CategorySeconds& categories);

// A sector's fill: the category's colour, dimmed to 0.35 while another category is hovered.
QColor donutSectorColor(AppCategory category, const std::optional<AppCategory>& hovered);

// What the hole shows: the hovered category's time in its colour over its name, else the total
// in the primary text colour over "Total".
struct DonutCenter {
  QString value;
  QColor valueColor;
  QString caption;
};
DonutCenter donutCenter(const CategorySeconds& categories, const std::optional<AppCategory>& hovered);

// The ring's sector shapes for a frame: centred in it, R half its smaller side. `insets` widen
// the gaps (points on each side); corners are rounded by 4.
QPainterPath donutSectorPath(const QRectF& frame, const DonutSector& sector, double inset);

// Draws the ring and the hole's texts into `frame`.
void paintDonut(QPainter& painter, const QRectF& frame, const CategorySeconds& categories,
                const std::optional<AppCategory>& hovered);

}  // namespace charts

class HoverableDonut : public QWidget {
  Q_OBJECT

 public:
  explicit HoverableDonut(CategorySeconds categories = {}, QWidget* parent = nullptr);

  const CategorySeconds& categories() const { return categories_; }
  // New sectors; the hovered category stays until the pointer moves.
  void setCategories(CategorySeconds categories);
  const std::optional<AppCategory>& hoveredCategory() const { return hoveredCategory_; }
  charts::DonutCenter center() const { return charts::donutCenter(categories_, hoveredCategory_); }

  QSize sizeHint() const override { return {240, 180}; }
  QSize minimumSizeHint() const override { return {60, 60}; }

 Q_SIGNALS:
  void hoveredCategoryChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // The handler of the ring's pointer events (none when the pointer left).
  void categoryAt(const std::optional<QPointF>& point);

  CategorySeconds categories_;
  std::optional<AppCategory> hoveredCategory_;
};

}  // namespace tamsindor
