#pragma once
// The seven-day focus-score bars: one column per calendar day from six days ago to today, a faint
// full-height track behind each, a bar for each day that has a score, a read-out for the column
// under the pointer, and a click on a scored column handed to the caller, which selects that day.
#include <QRectF>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

#include "core/model.h"
#include "draw/chart_kit.h"
#include "shell/components/charts/hover_chart.h"

class QPaintDevice;
class QPainter;

namespace tamsindor {

struct ScoreBarChartDaySlot {
  int id = 0;  // column: 0 is six days ago, 6 is today
  Date date;   // start of that calendar day
  std::optional<FocusScoreHistory> entry;
};

// Where the parts of the chart lie in a given frame: the plot area below the 20-unit top margin
// (room for the score labels) and left of the y-axis labels, above the weekday labels.
struct ScoreBarChartLayout {
  QRectF frame;
  QRectF plot;
  charts::LinearScale x;  // -0.5 ... 6.5: the columns sit at the whole numbers 0 ... 6
  charts::LinearScale y;  // 0 ... 100
  double barWidth = 0.0;

  static ScoreBarChartLayout make(const QRectF& frame, const QPaintDevice* device);
  // The column under a location in the frame's coordinates: the data value at x relative to the
  // plot area, rounded halves away from zero and clamped to 0 ... 6; none when the scale gives
  // no value.
  std::optional<int> columnAt(double locationX) const;
};

// What one drawing of the chart shows.
struct ScoreBarChartState {
  std::vector<ScoreBarChartDaySlot> slots;
  std::optional<QUuid> selectedID;
  std::optional<int> hoveredColumn;
};

// Draws the chart (tracks, bars, score labels, axes) into `frame`, clipped to it. The read-out is
// not part of it: the widget lays its ChartTooltip over the chart.
void paintScoreBarChart(QPainter& painter, const QRectF& frame, const ScoreBarChartState& state);

// The colour of a slot's bar: the accent blue when selected (selection wins over hover), white at
// 0.9 when hovered, else the score's colour at 0.75.
QColor scoreBarColor(const FocusScoreHistory& entry, const std::optional<QUuid>& selectedID, bool hovered);

class HoverableScoreBarChart : public HoverChart {
  Q_OBJECT

 public:
  using DaySlot = ScoreBarChartDaySlot;
  using OnSelect = std::function<void(const FocusScoreHistory&)>;

  static constexpr int kChartHeight = 200;

  // `onSelect` (may be empty) is called, like the entrySelected signal, when a scored column is
  // clicked; the bar turns blue once the caller passes the new selection back.
  HoverableScoreBarChart(std::vector<FocusScoreHistory> history, std::optional<QUuid> selectedID,
                         OnSelect onSelect, QWidget* parent = nullptr);

  // The seven columns for the current day (clock::now()): slot i is the start of today plus
  // i - 6 calendar days, holding the first entry of `history` on that day, if any.
  static std::vector<DaySlot> makeDaySlots(const std::vector<FocusScoreHistory>& history);

  const std::vector<FocusScoreHistory>& history() const { return history_; }
  void setHistory(std::vector<FocusScoreHistory> history);
  const std::optional<QUuid>& selectedID() const { return selectedID_; }
  void setSelectedID(const std::optional<QUuid>& selectedID);
  void setOnSelect(OnSelect onSelect) { onSelect_ = std::move(onSelect); }

  // The column under the pointer as it was when the pointer last moved; none once it leaves.
  const std::optional<DaySlot>& hoveredSlot() const { return hoveredSlot_; }

  // The column a location in the widget's coordinates picks.
  std::optional<int> columnIndexAt(const QPointF& location) const;
  // The middle of the top of the hovered column's bar, which the read-out stands over; none
  // while no scored column is hovered.
  std::optional<QPointF> tooltipAnchor() const;

 Q_SIGNALS:
  void entrySelected(const tamsindor::FocusScoreHistory& entry);
  void hoveredSlotChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void refreshTooltip() override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void hoverAt(const QPointF& location);
  void clearHover();

  std::vector<FocusScoreHistory> history_;
  std::optional<QUuid> selectedID_;
  OnSelect onSelect_;
  std::optional<DaySlot> hoveredSlot_;
  bool pressed_ = false;
};

}  // namespace tamsindor
