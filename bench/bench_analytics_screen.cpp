// The Analytics screen with a heavy week: grouping today's records per application with the
// category totals and the hourly averages, for each of seven heavy days; and painting the
// screen's three charts (heatmap, donut, hourly bars) into an image of the window's default size.
#include <QImage>
#include <QPainter>

#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/data_store.h"
#include "core/theme.h"
#include "screens/analytics/analytics_data.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;

const std::vector<AppUsageRecord>& dayRecords(const StoredDay& day, bool allSessions) {
  return allSessions ? day.records : day.summary.appUsageRecords;
}

struct WeekFigures {
  HeatmapRows heatmap;
  std::vector<Date> week;
  CategorySeconds categories;
  HourlyValues hourly;
};

const WeekFigures& weekFigures() {
  static const WeekFigures figures = [] {
    WeekFigures f;
    const BenchWeek& bench = benchWeek();
    DayList recent;
    for (const auto& day : bench.days) recent.push_back(day.summary);
    f.week = weekDates(bench.days.back().dayStart, benchWeek().store.standard());
    f.heatmap = DataStore::hourlyHeatmap(recent.back(), recent, f.week);
    f.categories = analytics::categoryTotals(recent.back().appUsageRecords);
    f.hourly = analytics::hourlyAverages(f.heatmap, 7);
    return f;
  }();
  return figures;
}

void BM_AnalyticsScreen_GroupingAndTotalsOfSevenDays(benchmark::State& state) {
  const BenchWeek& week = benchWeek();
  const bool allSessions = state.range(0) != 0;
  const WeekFigures& figures = weekFigures();
  size_t records = 0;
  for (const auto& day : week.days) records += dayRecords(day, allSessions).size();
  for (auto _ : state) {
    for (const auto& day : week.days) {
      auto stats = analytics::groupedStats(dayRecords(day, allSessions));
      auto totals = analytics::categoryTotals(dayRecords(day, allSessions));
      benchmark::DoNotOptimize(stats);
      benchmark::DoNotOptimize(totals);
    }
    auto hourly = analytics::hourlyAverages(figures.heatmap, 7);
    auto insight = analytics::peakWindowInsight(hourly);
    benchmark::DoNotOptimize(insight);
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_AnalyticsScreen_GroupingAndTotalsOfSevenDays)
    ->ArgName("allSessions")
    ->Arg(0)
    ->Arg(1)
    ->Apply(reportMedian);

// The charts where the page lays them out in a 1240 x 820 window (sidebar aside), each with an
// element hovered, as they are drawn while the pointer moves over them.
void BM_AnalyticsScreen_PaintCharts(benchmark::State& state) {
  const WeekFigures& figures = weekFigures();
  QImage image(1240, 820, QImage::Format_ARGB32_Premultiplied);
  charts::HeatmapPaintState heatmap{figures.heatmap, charts::heatmapDayLabels(figures.week), {}, {}, true};
  heatmap.highlights.push_back({{3, 14}, 1.0});
  const std::optional<AppCategory> hoveredCategory =
      figures.categories.empty() ? std::nullopt : std::optional(figures.categories.front().first);
  for (auto _ : state) {
    image.fill(Theme::background());
    QPainter painter(&image);
    charts::paintHeatmap(painter, QRectF(264, 130, 932, heatmap.geometry.totalHeight()), heatmap);
    charts::paintDonut(painter, QRectF(264, 420, 450, 180), figures.categories, hoveredCategory);
    charts::paintHourlyBarChart(painter, QRectF(746, 420, 450, 180), figures.hourly, 12);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["cells"] = 7 * 24;
  state.counters["sectors"] = static_cast<double>(figures.categories.size());
}
BENCHMARK(BM_AnalyticsScreen_PaintCharts)->Apply(reportMedian);

}  // namespace
