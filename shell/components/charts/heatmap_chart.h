#pragma once
// The hour-by-day focus heatmap: 7 rows (the days of one calendar week, its first day first) by
// 24 columns (the clock hours), each cell's blue as strong as the productive time recorded in
// that hour. Hovering a cell outlines and enlarges it and shows a read-out beside it with the
// day, the hour, a band ("High focus" ...) and the productive minutes.
//
// The pure part (colours, band texts, geometry, hit testing, read-out placement, drawing on any
// QPainter) is usable without a display; HoverableHeatmap is the thin widget over it.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/date.h"

class QPainter;
class QVariantAnimation;

namespace tamsindor {

// Row r is the r-th day of the week, entry h the productive hours within clock hour h (0...1
// normally). Rows or entries may be missing: they count as 0.
using HeatmapRows = std::vector<std::vector<double>>;

namespace charts {

inline constexpr int kHeatmapRows = 7;
inline constexpr int kHeatmapColumns = 24;

struct HeatmapCell {
  int row = 0;
  int column = 0;
  bool operator==(const HeatmapCell&) const = default;
};

// Theme blue at opacity min(v, 1) * 0.72 + 0.28 from 0.01 on; Theme surfaceRaised below (and
// for a value that is not a number).
QColor heatmapCellColor(double intensity);
// "No data" below 0.01, "High focus" above 0.6, "Moderate focus" above 0.3, else "Low focus".
QString heatmapBandText(double intensity);
// The productive minutes m = intensity * 60, rounded halves away from zero: "Under 1m
// productive" below 1, else "42m productive".
QString heatmapMinutesText(double intensity);
// The short weekday name ("Mon") of each of the week's days, in order.
QStringList heatmapDayLabels(const std::vector<Date>& week);
// Entry `column` of row `row`, 0 where the data has none.
double heatmapValue(const HeatmapRows& rows, int row, int column);
// "Mon, 3pm": a cell as assistive technology names it; the row's label is empty when there is
// none.
QString heatmapCellName(const QStringList& dayLabels, HeatmapCell cell);

// Where the parts of the heatmap lie. The day-label column (dayLabelW wide) stands left of the
// grid column, 6 apart; the grid column holds the hour-label row (hourLabelH high) over the cell
// grid, `gap` apart. Grid coordinates have their origin at the cell grid's top-left corner.
struct HeatmapGeometry {
  static constexpr double kColumnSpacing = 6.0;
  static constexpr double kTooltipDistance = 6.0;

  double cellH = 18.0;
  double gap = 3.0;
  double dayLabelW = 30.0;
  double hourLabelH = 16.0;
  // The cell grid's width as laid out; 0 until measured.
  double gridW = 0.0;

  // The geometry for a heatmap drawn `frameWidth` wide.
  HeatmapGeometry withFrameWidth(double frameWidth) const;
  double gridLeft() const { return dayLabelW + kColumnSpacing; }
  double gridTop() const { return hourLabelH + gap; }
  // One cell plus one gap across; one row plus one gap down.
  double stride() const { return (gridW + gap) / kHeatmapColumns; }
  double cellWidth() const { return stride() - gap; }
  double rowPitch() const { return cellH + gap; }
  double gridHeight() const { return kHeatmapRows * cellH + (kHeatmapRows - 1) * gap; }
  // The whole heatmap's height: the hour-label row, the gap and the grid.
  double totalHeight() const { return gridTop() + gridHeight(); }

  // The cell under a point in grid coordinates: the gap after a cell counts as that cell, the
  // gap below a row as that row. None outside the 7 x 24 cells, or before the grid is measured.
  std::optional<HeatmapCell> cellAt(const QPointF& gridPoint) const;
  // A cell's rectangle in grid coordinates.
  QRectF cellRect(HeatmapCell cell) const;
  // The read-out's top-left corner in grid coordinates for a read-out of `size`: columns 0-11
  // start it on the cell's leading edge, columns 12-23 end it on the cell's trailing edge; rows
  // 0-2 put it 6 below the cell, rows 3-6 6 above it.
  QPointF tooltipTopLeft(HeatmapCell cell, const QSizeF& size) const;
};

// How a hovered cell stands out: `emphasis` runs from 0 (at rest) to 1 (fully hovered) and
// scales the white outline's opacity (0.8 at 1) and, when `enlarge`, the cell (1.15 at 1).
struct HeatmapHighlight {
  HeatmapCell cell;
  double emphasis = 1.0;
};

struct HeatmapPaintState {
  HeatmapRows rows;
  QStringList dayLabels;
  HeatmapGeometry geometry;  // its gridW is taken from the frame
  std::vector<HeatmapHighlight> highlights;
  bool enlarge = true;
};

// Draws the day labels, the hour labels and the cells into `frame` (left and top aligned).
void paintHeatmap(QPainter& painter, const QRectF& frame, const HeatmapPaintState& state);

}  // namespace charts

// The heatmap's read-out: the day and hour, a dot with the band, and the productive minutes
// when there are any, on the charts' small card. It never takes the pointer.
class HeatmapTooltip : public QWidget {
  Q_OBJECT

 public:
  explicit HeatmapTooltip(QWidget* parent = nullptr);

  void setContent(const QString& day, int hour, double intensity);
  QString title() const { return title_; }
  QString bandText() const;
  // The minutes line; empty when it is not shown (below 0.01).
  QString minutesText() const;
  QColor dotColor() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
  double intensity_ = 0.0;
};

class HoverableHeatmap : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHoverMilliseconds = 100;

  HoverableHeatmap(double cellH, double gap, double dayLabelW, double hourLabelH, QWidget* parent = nullptr);
  ~HoverableHeatmap() override;

  // New rows and the dates of the week they describe (labels are made from these, so that they
  // always name the days of the rows shown). A hovered cell stays hovered; its read-out follows.
  void setData(HeatmapRows rows, const std::vector<Date>& week);
  const HeatmapRows& data() const { return rows_; }
  const QStringList& dayLabels() const { return dayLabels_; }

  const std::optional<charts::HeatmapCell>& hoveredCell() const { return hoveredCell_; }
  // The laid-out width of the cell grid; 0 until the first layout.
  double gridW() const { return geometry_.gridW; }
  const charts::HeatmapGeometry& geometry() const { return geometry_; }
  HeatmapTooltip* tooltip() const { return tooltip_; }
  // The hovered cell's scale now (1 at rest, up to 1.15 while enlarged).
  double hoveredScale() const;
  // The cell under a point of the widget, as the pointer finds it; none off the cell grid.
  std::optional<charts::HeatmapCell> cellAtPoint(const QPointF& widgetPoint) const;
  // A cell's rectangle in widget coordinates.
  QRectF cellRectInWidget(charts::HeatmapCell cell) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void hoveredCellChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The handler of pointer positions over the widget: maps them onto the grid.
  void updateHover(const std::optional<QPointF>& widgetPoint);
  void setHoveredCell(const std::optional<charts::HeatmapCell>& cell);
  void refreshTooltip();

  HeatmapRows rows_;
  QStringList dayLabels_;
  charts::HeatmapGeometry geometry_;
  std::optional<charts::HeatmapCell> hoveredCell_;
  // The cell that was hovered before, fading back to rest.
  std::optional<charts::HeatmapCell> previousCell_;
  double progress_ = 1.0;
  bool enlarge_ = true;
  QVariantAnimation* animation_;
  HeatmapTooltip* tooltip_;
};

}  // namespace tamsindor
