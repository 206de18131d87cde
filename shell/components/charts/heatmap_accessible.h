#pragma once
// The focus heatmap as assistive technology reads it: the heatmap is a chart of 7 x 24 cells,
// each one element named by its row's day and its column's hour ("Mon, 3pm") with its band
// ("High focus") as its value, placed where the cell is drawn on screen.
#include <QStringList>
#include <vector>

#include "shell/components/charts/heatmap_chart.h"

namespace tamsindor {

namespace charts {

// The cells (by index, row by row: row * 24 + column) whose name or band differs between two
// states of a heatmap.
struct HeatmapCellChanges {
  std::vector<int> names;
  std::vector<int> values;
};
HeatmapCellChanges heatmapCellChanges(const QStringList& labelsBefore, const HeatmapRows& rowsBefore,
                                      const QStringList& labels, const HeatmapRows& rows);

}  // namespace charts

// Makes every heatmap describe itself cell by cell. Safe to call more than once.
void installHeatmapAccessibility();

// Tells assistive technology (when any listens) which cells changed name or band since the
// heatmap showed `labelsBefore` over `rowsBefore`.
void announceHeatmapChanges(HoverableHeatmap& heatmap, const QStringList& labelsBefore, const HeatmapRows& rowsBefore);

}  // namespace tamsindor
