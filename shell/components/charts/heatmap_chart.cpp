/*
 * Paints a week of hourly intensities as coloured cells with day and hour labels, and marks the
 * cell under the pointer with an animated outline and a read-out. One geometry turns points into
 * cells and cells into boxes for painting, hit testing, read-out and accessibility alike, so these
 * agree. A pointer move is mapped to a cell, and only a change of cell restarts the animation,
 * whose progress fades the new cell in and the former one out. The read-out keeps its own copy of
 * its content, so changes of data, size or hover each refresh it.
 */
#include "shell/components/charts/heatmap_chart.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/format.h"
#include "core/theme.h"
#include "draw/chart_kit.h"
#include "shell/components/charts/heatmap_accessible.h"
#include "shell/components/charts/hour_text.h"
#include "shell/components/charts/hover_chart.h"
#include "shell/components/primitives.h"
#include "draw/style.h"
#include "shell/components/motion.h"

namespace tamsindor {

namespace charts {

namespace {

// The smallest intensity that counts as data for colour and band text. showsMinutes repeats the
// number; if they differed, the read-out could put minutes under "No data".
constexpr double kLowest = 0.01;
constexpr double kCellRadius = 3.0;
constexpr double kOutlineWidth = 1.5;
constexpr double kOutlineOpacity = 0.8;
constexpr double kHoverScale = 0.15;

// The whole part of a coordinate, or none when it is not a number or out of any grid's range.
std::optional<int> wholeIndex(double value, int count) {
  // Tested before the conversion, because NaN or infinity has no meaningful whole number.
  if (!std::isfinite(value)) return std::nullopt;
  const int64_t whole = wholePart(value);
  if (whole < 0 || whole >= count) return std::nullopt;
  return static_cast<int>(whole);
}

}  // namespace

QColor heatmapCellColor(double intensity) {
  // Written as a negation so that NaN, which fails every comparison, also gets the colour of an
  // empty cell.
  if (!(intensity >= kLowest)) return Theme::surfaceRaised();
  // The opacity starts near 0.29 for the faintest data and reaches 1.0 at intensity 1: 0.5 gives
  // 0.5 * 0.72 + 0.28 = 0.64. Larger intensities are cut to 1 to keep the opacity in range.
  return withAlpha(Theme::blue(), std::min(intensity, 1.0) * 0.72 + 0.28);
}

// Tested from the top down, each bound belonging to the band below it: 0.6 is still "Moderate
// focus" and 0.3 still "Low focus".
QString heatmapBandText(double intensity) {
  if (!(intensity >= kLowest)) return QStringLiteral("No data");
  if (intensity > 0.6) return QStringLiteral("High focus");
  if (intensity > 0.3) return QStringLiteral("Moderate focus");
  return QStringLiteral("Low focus");
}

// The intensity is a share of an hour: 0.25 gives 15 minutes, while 0.005 gives 0.3, which rounds
// to 0 and reads "Under 1m productive".
QString heatmapMinutesText(double intensity) {
  const int64_t minutes = roundHalfAway(intensity * 60.0);
  if (minutes < 1) return QStringLiteral("Under 1m productive");
  return QString::number(minutes) + QStringLiteral("m productive");
}

// Keeps the order of the dates, so the date at index r names row r.
QStringList heatmapDayLabels(const std::vector<Date>& week) {
  QStringList labels;
  labels.reserve(static_cast<qsizetype>(week.size()));
  for (const Date day : week) labels.push_back(shortWeekdayFormatter().string(day));
  return labels;
}

// Rows may be missing or too short; what lies beyond them counts as 0.0, which lets callers walk
// the full 7 x 24 grid over any data.
double heatmapValue(const HeatmapRows& rows, int row, int column) {
  if (row < 0 || column < 0 || static_cast<size_t>(row) >= rows.size()) return 0.0;
  const std::vector<double>& values = rows[static_cast<size_t>(row)];
  if (static_cast<size_t>(column) >= values.size()) return 0.0;
  return values[static_cast<size_t>(column)];
}

// A row without a label still gets its hour, after an empty day and the comma.
QString heatmapCellName(const QStringList& dayLabels, HeatmapCell cell) {
  const QString day = cell.row >= 0 && cell.row < dayLabels.size() ? dayLabels[cell.row] : QString();
  return day + QStringLiteral(", ") + shortHourText(cell.column);
}

// ---- Geometry ---------------------------------------------------------------------------------

HeatmapGeometry HeatmapGeometry::withFrameWidth(double frameWidth) const {
  // Changes a copy, so cell height, gap and label sizes carry over. A frame narrower than the
  // space left of the grid gives width 0, for which no cell is found or drawn.
  HeatmapGeometry geometry = *this;
  geometry.gridW = std::max(0.0, frameWidth - gridLeft());
  return geometry;
}

// Takes a point relative to the grid's corner. Dividing by the distance between cell starts gives
// a cell everything up to the next one's start: with a stride of 20, x = 45 gives 2.25 and so
// column 2.
std::optional<HeatmapCell> HeatmapGeometry::cellAt(const QPointF& gridPoint) const {
  if (!(gridW > 0.0)) return std::nullopt;
  const double s = stride();
  const double p = rowPitch();
  // Both are divisors below, so zero, a negative pitch or NaN ends the search here.
  if (!(s > 0.0) || !(p > 0.0)) return std::nullopt;
  const std::optional<int> column = wholeIndex(gridPoint.x() / s, kHeatmapColumns);
  const std::optional<int> row = wholeIndex(gridPoint.y() / p, kHeatmapRows);
  if (!column || !row) return std::nullopt;
  return HeatmapCell{*row, *column};
}

QRectF HeatmapGeometry::cellRect(HeatmapCell cell) const {
  // The width is held at 0 or more, so that a grid too narrow for its gaps does not give an
  // inverted box.
  return QRectF(cell.column * stride(), cell.row * rowPitch(), std::max(0.0, cellWidth()), cellH);
}

// The read-out opens to the right of the cell's left edge in columns 0 to 11 and to the left of
// its right edge from 12 on; rows 0 to 2 have it below, the others above. For a box ending at 300
// and a read-out 120 wide, left is 180. The result is relative to the grid, not the widget.
QPointF HeatmapGeometry::tooltipTopLeft(HeatmapCell cell, const QSizeF& size) const {
  const QRectF box = cellRect(cell);
  const double left = cell.column < 12 ? box.left() : box.right() - size.width();
  const double top = cell.row < 3 ? box.bottom() + kTooltipDistance : box.top() - kTooltipDistance - size.height();
  return {left, top};
}

// ---- Drawing ----------------------------------------------------------------------------------

void paintHeatmap(QPainter& painter, const QRectF& frame, const HeatmapPaintState& state) {
  // The grid's width is taken from the frame, whatever width the passed geometry held.
  const HeatmapGeometry g = state.geometry.withFrameWidth(frame.width());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.translate(frame.topLeft());

  // Day labels, each centred on its row.
  const QFont dayFont = painterFont(painter, 10);
  for (int r = 0; r < kHeatmapRows && r < state.dayLabels.size(); ++r) {
    const double centerY = g.gridTop() + r * g.rowPitch() + g.cellH / 2.0;
    drawTextLeftMiddle(painter, state.dayLabels[r], dayFont, Theme::textTertiary(), 0.0, centerY);
  }

  // Hour labels every three hours, on the leading edge of their slot, free to overhang it.
  const QFont hourFont = painterFont(painter, 9);
  for (int h = 0; h < kHeatmapColumns; h += 3) {
    drawTextLeftMiddle(painter, shortHourText(h), hourFont, Theme::textTertiary(), g.gridLeft() + h * g.stride(),
                       g.hourLabelH / 2.0);
  }

  // From here on the origin is the grid's corner, as cellRect expects; the labels above are placed
  // from the frame's corner and must come before this shift.
  painter.translate(g.gridLeft(), g.gridTop());
  if (g.cellWidth() > 0.0) {
    // 168 cells at every hover change: drawn straight, without building a path for each.
    const double radius = std::min(kCellRadius, std::min(g.cellWidth(), g.cellH) / 2.0);
    painter.setPen(Qt::NoPen);
    for (int r = 0; r < kHeatmapRows; ++r) {
      for (int c = 0; c < kHeatmapColumns; ++c) {
        painter.setBrush(heatmapCellColor(heatmapValue(state.rows, r, c)));
        painter.drawRoundedRect(g.cellRect({r, c}), radius, radius);
      }
    }
    // Highlighted cells last, so that an enlarged cell lies over its neighbours.
    for (const HeatmapHighlight& highlight : state.highlights) {
      const double emphasis = std::clamp(highlight.emphasis, 0.0, 1.0);
      // A newly hovered cell starts at 0 and needs nothing beyond the plain cell already drawn.
      if (emphasis <= 0.0) continue;
      const QRectF box = g.cellRect(highlight.cell);
      // Grows about the cell's centre: at emphasis 0.5 the scale is 1 + 0.15 * 0.5 = 1.075.
      // Without enlarging, only the outline sets the cell apart.
      const double scale = state.enlarge ? 1.0 + kHoverScale * emphasis : 1.0;
      const QRectF scaled(box.center().x() - box.width() * scale / 2.0, box.center().y() - box.height() * scale / 2.0,
                          box.width() * scale, box.height() * scale);
      const double radius = kCellRadius * scale;
      fillRoundedRect(painter, scaled, radius,
                      heatmapCellColor(heatmapValue(state.rows, highlight.cell.row, highlight.cell.column)));
      QPainterPath outline;
      outline.addRoundedRect(scaled, radius, radius);
      painter.setPen(QPen(withAlpha(Qt::white, kOutlineOpacity * emphasis), kOutlineWidth * scale));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(outline);
    }
  }
  painter.restore();
}

}  // namespace charts

// ---- HeatmapTooltip ---------------------------------------------------------------------------

namespace {

constexpr double kTooltipPaddingX = 10.0;
constexpr double kTooltipPaddingY = 8.0;
constexpr double kTooltipSpacing = 4.0;
constexpr double kDot = 6.0;
constexpr double kDotSpacing = 5.0;

// Decides about the minutes line for both the size and the painting, so that the panel has room
// for exactly the lines drawn. NaN gives false.
bool showsMinutes(double intensity) { return intensity >= 0.01; }

}  // namespace

HeatmapTooltip::HeatmapTooltip(QWidget* parent) : QWidget(parent) {
  // The read-out can lie over the grid; if it took pointer events, the heatmap beneath would see
  // the pointer leave and hide it again.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, qRound(0.3 * 255)));
  shadow->setBlurRadius(12);
  shadow->setOffset(0, 2);
  setGraphicsEffect(shadow);
}

void HeatmapTooltip::setContent(const QString& day, int hour, double intensity) {
  title_ = day + QStringLiteral("  ") + charts::shortHourText(hour);
  intensity_ = intensity;
  // Resized at once and not at the next layout, because refreshTooltip reads the size straight
  // afterwards to place the read-out.
  resize(sizeHint());
  update();
}

QString HeatmapTooltip::bandText() const { return charts::heatmapBandText(intensity_); }

QString HeatmapTooltip::minutesText() const {
  return showsMinutes(intensity_) ? charts::heatmapMinutesText(intensity_) : QString();
}

QColor HeatmapTooltip::dotColor() const {
  // An empty cell's colour is a surface tone, so without data the dot takes a text colour instead.
  return showsMinutes(intensity_) ? charts::heatmapCellColor(intensity_) : Theme::textTertiary();
}

// Repeats the fonts, paddings and spacings of paintEvent; a change to one needs the same change in
// the other, or text is cut off. The widest line sets the width: 80.3 gives 100.3 with padding,
// rounded up to 101, plus 1 to spare.
QSize HeatmapTooltip::sizeHint() const {
  const QFontMetricsF title(tamsindor::font(11, QFont::DemiBold));
  const QFontMetricsF band(tamsindor::font(11));
  const QFontMetricsF minutes(tamsindor::font(10));
  double width = std::max(title.horizontalAdvance(title_), kDot + kDotSpacing + band.horizontalAdvance(bandText()));
  double height = title.height() + kTooltipSpacing + std::max(kDot, band.height());
  if (showsMinutes(intensity_)) {
    width = std::max(width, minutes.horizontalAdvance(minutesText()));
    height += kTooltipSpacing + minutes.height();
  }
  return QSize(static_cast<int>(std::ceil(width + 2 * kTooltipPaddingX)) + 1,
               static_cast<int>(std::ceil(height + 2 * kTooltipPaddingY)));
}

void HeatmapTooltip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  paintRoundedPanel(painter, QRectF(rect()), 8, Theme::surfaceAlt(), Theme::border());

  const QFont titleFont = tamsindor::font(11, QFont::DemiBold);
  const QFont bandFont = tamsindor::font(11);
  const QFont minutesFont = tamsindor::font(10);
  // The top of the current line, moved down by each line's height and the spacing, in the order
  // sizeHint adds them up.
  double y = kTooltipPaddingY;
  const double x = kTooltipPaddingX;
  const double titleHeight = QFontMetricsF(titleFont).height();
  charts::drawTextLeftMiddle(painter, title_, titleFont, Theme::textPrimary(), x - 1, y + titleHeight / 2.0);
  y += titleHeight + kTooltipSpacing;

  // Dot and band text share one line as high as the taller of them and are both centred on it:
  // with a height of 14 the dot starts 4 below the line's top.
  const double bandHeight = std::max(kDot, QFontMetricsF(bandFont).height());
  painter.setPen(Qt::NoPen);
  painter.setBrush(dotColor());
  painter.drawEllipse(QRectF(x, y + bandHeight / 2.0 - kDot / 2.0, kDot, kDot));
  charts::drawTextLeftMiddle(painter, bandText(), bandFont, Theme::textSecondary(), x + kDot + kDotSpacing - 1,
                             y + bandHeight / 2.0);
  y += bandHeight + kTooltipSpacing;

  if (showsMinutes(intensity_)) {
    charts::drawTextLeftMiddle(painter, minutesText(), minutesFont, Theme::textTertiary(), x - 1,
                               y + QFontMetricsF(minutesFont).height() / 2.0);
  }
}

// ---- HoverableHeatmap -------------------------------------------------------------------------

HoverableHeatmap::HoverableHeatmap(double cellH, double gap, double dayLabelW, double hourLabelH, QWidget* parent)
    // Before anything can ask how to read it (as setting a name does), so that its cells are asked too.
    : QWidget((installHeatmapAccessibility(), parent)), animation_(new QVariantAnimation(this)), tooltip_(new HeatmapTooltip(this)) {
  geometry_.cellH = cellH;
  geometry_.gap = gap;
  geometry_.dayLabelW = dayLabelW;
  geometry_.hourLabelH = hourLabelH;
  // Without tracking, Qt reports moves only while a button is pressed, and hovering would do
  // nothing.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Rounded up, so that a fractional height does not cut off the last row.
  setFixedHeight(static_cast<int>(std::ceil(geometry_.totalHeight())));
  setAccessibleName(QStringLiteral("Focus heatmap"));
  tooltip_->hide();

  animation_->setDuration(kHoverMilliseconds);
  animation_->setEasingCurve(QEasingCurve::OutQuad);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    progress_ = value.toDouble();
    update();
  });
  // Drops the former cell once it has faded out. An animation stopped midway does not get here,
  // which is why setHoveredCell sets progress and former cell itself.
  connect(animation_, &QVariantAnimation::finished, this, [this] {
    progress_ = 1.0;
    previousCell_.reset();
    update();
  });
  // Has to follow the creation of the read-out, which setData refreshes.
  setData({}, {});
}

HoverableHeatmap::~HoverableHeatmap() {
  // The read-out may have been lifted into the window: it goes with the heatmap all the same.
  if (tooltip_->parentWidget() != this) delete tooltip_;
}

void HoverableHeatmap::setData(HeatmapRows rows, const std::vector<Date>& week) {
  // The old rows and labels are kept aside while the new ones move in, since the announcement
  // compares them with what the heatmap now holds. The hovered cell stays, and its read-out is
  // refreshed with the new value.
  const HeatmapRows rowsBefore = std::exchange(rows_, std::move(rows));
  const QStringList labelsBefore = std::exchange(dayLabels_, charts::heatmapDayLabels(week));
  announceHeatmapChanges(*this, labelsBefore, rowsBefore);
  refreshTooltip();
  update();
}

// Gives the scale at which paintEvent shows the hovered cell, so 0.15 has to stay equal to
// kHoverScale.
double HoverableHeatmap::hoveredScale() const {
  if (!hoveredCell_ || !enlarge_) return 1.0;
  return 1.0 + 0.15 * progress_;
}

QSize HoverableHeatmap::sizeHint() const { return QSize(480, height()); }

QSize HoverableHeatmap::minimumSizeHint() const {
  // Leaves 2 points for each of the 24 columns, 48 in all, beside the day labels.
  return QSize(static_cast<int>(geometry_.gridLeft()) + 2 * charts::kHeatmapColumns, height());
}

void HoverableHeatmap::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Hit testing and the cells' boxes use this stored geometry, so it has to follow every change of
  // width.
  geometry_ = geometry_.withFrameWidth(width());
  refreshTooltip();
}

void HoverableHeatmap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  charts::HeatmapPaintState state{rows_, dayLabels_, geometry_, {}, enlarge_};
  // The former cell goes first, so that the hovered one is painted over it where they overlap. At
  // progress 0.25 they have emphasis 0.75 and 0.25.
  if (previousCell_) state.highlights.push_back({*previousCell_, 1.0 - progress_});
  if (hoveredCell_) state.highlights.push_back({*hoveredCell_, progress_});
  charts::paintHeatmap(painter, QRectF(rect()), state);
}

void HoverableHeatmap::hideEvent(QHideEvent* event) {
  // The read-out may be a child of the window by now, and would then stay on screen without the
  // heatmap.
  tooltip_->hide();
  QWidget::hideEvent(event);
}

void HoverableHeatmap::mouseMoveEvent(QMouseEvent* event) {
  updateHover(event->position());
  QWidget::mouseMoveEvent(event);
}

void HoverableHeatmap::leaveEvent(QEvent* event) {
  updateHover(std::nullopt);
  QWidget::leaveEvent(event);
}

std::optional<charts::HeatmapCell> HoverableHeatmap::cellAtPoint(const QPointF& widgetPoint) const {
  // The hover layer covers the cell grid only: the labels around it count as outside.
  const QPointF gridPoint = widgetPoint - QPointF(geometry_.gridLeft(), geometry_.gridTop());
  // The far edges count as inside here; cellAt still refuses an index past the last row or column.
  const bool inside = gridPoint.x() >= 0.0 && gridPoint.y() >= 0.0 && gridPoint.x() <= geometry_.gridW &&
                      gridPoint.y() <= geometry_.gridHeight();
  return inside ? geometry_.cellAt(gridPoint) : std::nullopt;
}

// The plain box in widget coordinates, without the growth of a hovered cell.
QRectF HoverableHeatmap::cellRectInWidget(charts::HeatmapCell cell) const {
  return geometry_.cellRect(cell).translated(geometry_.gridLeft(), geometry_.gridTop());
}

void HoverableHeatmap::updateHover(const std::optional<QPointF>& widgetPoint) {
  setHoveredCell(widgetPoint ? cellAtPoint(*widgetPoint) : std::nullopt);
}

void HoverableHeatmap::setHoveredCell(const std::optional<charts::HeatmapCell>& cell) {
  // Movement within one cell changes nothing and draws nothing.
  if (cell == hoveredCell_) return;
  // Asked at each change of cell, so a new motion preference takes effect with the next one.
  // paintEvent uses the stored answer until then.
  enlarge_ = !reduceMotion();
  animation_->stop();
  if (enlarge_) {
    // Must be read before hoveredCell_ is overwritten. Only one former cell is kept: if the
    // pointer moves on during a fade, the cell before it loses its highlight at once.
    previousCell_ = hoveredCell_;
    progress_ = 0.0;
  } else {
    // With reduced motion the new cell has its full outline immediately and the old one none.
    previousCell_.reset();
    progress_ = 1.0;
  }
  hoveredCell_ = cell;
  // Started only once both cells and the progress are set, so that its first step already paints
  // the new pair.
  if (enlarge_) animation_->start();
  refreshTooltip();
  // Lets the chart itself tell what is hovered, as in "Mon, 3pm: High focus"; leaving the grid
  // clears it.
  setAccessibleDescription(cell ? charts::heatmapCellName(dayLabels_, *cell) + QStringLiteral(": ") +
                                      charts::heatmapBandText(charts::heatmapValue(rows_, cell->row, cell->column))
                                : QString());
  update();
  // Emitted last, so that listeners find cell, read-out and description already changed.
  Q_EMIT hoveredCellChanged();
}

void HoverableHeatmap::refreshTooltip() {
  // A heatmap not yet shown is not visible, so the call made during construction only hides the
  // read-out.
  if (!hoveredCell_ || !(geometry_.gridW > 0.0) || !isVisible()) {
    tooltip_->hide();
    return;
  }
  const charts::HeatmapCell cell = *hoveredCell_;
  const QString day = cell.row < dayLabels_.size() ? dayLabels_[cell.row] : QString();
  // Comes before the placing below, which needs the size that the new content gives the read-out.
  tooltip_->setContent(day, cell.column, charts::heatmapValue(rows_, cell.row, cell.column));
  // Beside a cell of the first or last rows the read-out reaches past the heatmap's own edge
  // (the more so in a taller font): it is shown in the window, where nothing clips it.
  const QPointF topLeft = geometry_.tooltipTopLeft(cell, QSizeF(tooltip_->size())) +
                          QPointF(geometry_.gridLeft(), geometry_.gridTop());
  showReadOutInWindow(*this, *tooltip_, topLeft);
}

}  // namespace tamsindor
