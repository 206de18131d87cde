#pragma once
// Daily focus scores as a line over a soft filled area, one point per entry, in its own card.
// Hovering picks the entry whose point is under the pointer (each point owns its calendar day's
// width): its point grows and turns white, the fill deepens and
// a read-out shows the weekday, the score and its band word.
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/model.h"
#include "draw/chart_kit.h"
#include "shell/components/charts/hover_chart.h"
#include "shell/components/glass_card.h"

class QLabel;
class QPaintDevice;
class QPainter;

namespace tamsindor {

class SectionHeader;

// The first entry, in list order, on the calendar day of `hoveredDate`; none without a hovered
// date or when no entry lies on that day.
std::optional<FocusScoreHistory> scoreLineHoveredEntry(const std::vector<FocusScoreHistory>& history,
                                                       const std::optional<Date>& hoveredDate);

// Where the parts of the line chart lie in a frame. The x axis runs by time from the start of the
// first entry's day to the end of the last entry's day; each entry is drawn in the middle of its
// calendar day. The y axis is 0 ... 100 with its labels on the right.
struct ScoreLineChartLayout : charts::DayAxisLayout {
  static ScoreLineChartLayout make(const QRectF& frame, const std::vector<FocusScoreHistory>& history,
                                   const QPaintDevice* device);
  // The horizontal position of an exact instant, in the frame's coordinates.
  double positionOf(Date date) const;
  // The position of the middle of the calendar day holding `date`, where its point is drawn.
  double dayCenterOf(Date date) const;
};

struct ScoreLineChartState {
  std::vector<FocusScoreHistory> history;
  std::optional<Date> hoveredDate;
};

// Draws the grid, the area, the line and the points into `frame`, clipped to it (nothing but the
// axes for an empty history). The read-out is laid over it by the widget.
void paintScoreLineChart(QPainter& painter, const QRectF& frame, const ScoreLineChartState& state);

// The chart itself (160 high) with its pointer handling and read-out.
class ScoreLinePlot : public DayHoverChart {
  Q_OBJECT

 public:
  static constexpr int kChartHeight = 160;

  explicit ScoreLinePlot(std::vector<FocusScoreHistory> history, QWidget* parent = nullptr);

  const std::vector<FocusScoreHistory>& history() const { return history_; }
  // Keeps the hovered date, so whatever entry now lies on that day stays highlighted.
  void setHistory(std::vector<FocusScoreHistory> history);
  std::optional<FocusScoreHistory> hoveredEntry() const { return scoreLineHoveredEntry(history_, hoveredDate()); }

  ScoreLineChartLayout layout() const;
  // The centre of the hovered entry's point, which the read-out stands over; none while nothing
  // is hovered.
  std::optional<QPointF> tooltipAnchor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void refreshTooltip() override;
  std::vector<Date> itemDates() const override;
  std::optional<Date> instantAt(double locationX) const override;

 private:
  std::vector<FocusScoreHistory> history_;
};

class HoverableScoreLineChart : public GlassCard {
  Q_OBJECT

 public:
  // `title` none draws no header. With no entries the card shows "No score history yet".
  HoverableScoreLineChart(std::vector<FocusScoreHistory> history, std::optional<QString> title,
                          QWidget* parent = nullptr);

  const std::vector<FocusScoreHistory>& history() const { return plot_->history(); }
  void setHistory(std::vector<FocusScoreHistory> history);
  const std::optional<QString>& title() const { return title_; }

  const std::optional<Date>& hoveredDate() const { return plot_->hoveredDate(); }
  std::optional<FocusScoreHistory> hoveredEntry() const { return plot_->hoveredEntry(); }

  // The parts, for the screens' tests: the header (null without a title), the chart and the
  // empty state (one of the two is shown).
  SectionHeader* header() const { return header_; }
  ScoreLinePlot* plot() const { return plot_; }
  QWidget* emptyState() const { return empty_; }

 private:
  void refresh();

  std::optional<QString> title_;
  SectionHeader* header_ = nullptr;
  ScoreLinePlot* plot_;
  QWidget* empty_;
};

}  // namespace tamsindor
