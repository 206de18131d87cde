#pragma once
// The "Analytics" section: one scrolling page of this week's hour-by-day focus heatmap, today's
// split by category, this week's mean productivity per clock hour with the peak two-hour window,
// and the table of today's applications. It only reads the data store; today's records grouped
// per application are cached and regrouped only when today's total or the categories of its
// records change.
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/data_store.h"
#include "screens/analytics/analytics_data.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tamsindor {

class HoverableBarChart;
class HoverableDonut;
class HoverableHeatmap;

namespace analytics {

class AllAppsTable;

// A line of the category legend: dot, name, share and time.
class CategoryLegendRow : public QWidget {
  Q_OBJECT

 public:
  CategoryLegendRow(AppCategory category, double seconds, double total, QWidget* parent = nullptr);
  AppCategory category() const { return category_; }
  QString shareText() const;
  QString durationText() const;

 private:
  AppCategory category_;
  QLabel* share_;
  QLabel* duration_;
};

}  // namespace analytics

class AnalyticsView : public QWidget {
  Q_OBJECT

 public:
  explicit AnalyticsView(DataStore& dataStore, QWidget* parent = nullptr);

  // Regroups today's records into the table's cache.
  void refreshGroupedStats();
  // Expands the named row, or collapses it when it is the expanded one.
  void toggleExpanded(const QString& appName);

  const std::vector<analytics::GroupedAppStat>& cachedGroupedStats() const { return cachedGroupedStats_; }
  const std::optional<QString>& expandedApp() const { return expandedApp_; }
  // The figures as last computed from the store.
  const CategorySeconds& categoryTotals() const { return categoryTotals_; }
  const HourlyValues& hourlyAverages() const { return hourlyAverages_; }

  // The parts as shown, for tests.
  QScrollArea* scrollArea() const { return scroll_; }
  HoverableHeatmap* heatmap() const { return heatmap_; }
  HoverableDonut* donut() const { return donut_; }
  HoverableBarChart* hourlyChart() const { return hourlyChart_; }
  analytics::AllAppsTable* table() const { return table_; }
  const std::vector<analytics::CategoryLegendRow*>& legendRows() const { return legendRows_; }
  QWidget* categoryEmptyState() const { return categoryEmpty_; }
  QWidget* hourlyEmptyState() const { return hourlyEmpty_; }
  QWidget* insightRow() const { return insightRow_; }
  QLabel* insightLabel() const { return insightLabel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* header();
  QWidget* focusHeatmapCard();
  QWidget* categoryCard();
  QWidget* hourlyProductivityCard();
  QWidget* allAppsCard();
  // Everything but the table from the store's current values; the table when the watched
  // values changed.
  void redraw();

  DataStore& dataStore_;
  std::vector<analytics::GroupedAppStat> cachedGroupedStats_;
  std::optional<QString> expandedApp_;
  std::optional<analytics::RecordsKey> watched_;
  CategorySeconds categoryTotals_;
  HourlyValues hourlyAverages_;

  QScrollArea* scroll_ = nullptr;
  HoverableHeatmap* heatmap_ = nullptr;
  HoverableDonut* donut_ = nullptr;
  QWidget* donutBox_ = nullptr;
  QVBoxLayout* legendLayout_ = nullptr;
  std::vector<analytics::CategoryLegendRow*> legendRows_;
  QWidget* categoryEmpty_ = nullptr;
  HoverableBarChart* hourlyChart_ = nullptr;
  QWidget* hourlyBox_ = nullptr;
  QWidget* hourlyEmpty_ = nullptr;
  QWidget* insightRow_ = nullptr;
  QLabel* insightLabel_ = nullptr;
  analytics::AllAppsTable* table_ = nullptr;
};

}  // namespace tamsindor
