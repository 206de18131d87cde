// The Applications and App Switcher sections over seven heavy days: the per-application
// statistics of each scope, the rows a search and a sort leave, a whole refresh of the screen
// (statistics, rows and the detail pane), the detail pane's update for another application, and
// the App Switcher's copy of the day's switch statistics.
#include <QCoreApplication>
#include <QFuture>
#include <memory>

#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/data_store.h"
#include "core/shared_store.h"
#include "platform/defaults.h"
#include "screens/applications/app_detail_view.h"
#include "screens/applications/app_list_row.h"
#include "core/app_stats.h"
#include "screens/applications/applications_view.h"
#include "screens/switcher/switch_snapshot.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;

// The week's summaries as the screen reads them: the six past days, then today (the clock
// stands on the week's last day).
std::vector<DailySummary> weekDays() {
  std::vector<DailySummary> days;
  for (const StoredDay& day : benchWeek().days) days.push_back(day.summary);
  return days;
}

// A data store that has loaded the benchmark week, made once.
DataStore& loadedStore() {
  static std::unique_ptr<DataStore> store = [] {
    benchWeek();
    benchWeek().store.standard().set(SharedStore::kPurgedKey, true);
    DataStore::Options options;
    options.tracker = &benchTracker(benchWeek().store);
    options.startTimers = false;
    options.loadAtStart = false;
    auto made = std::make_unique<DataStore>(options);
    const QFuture<void> load = made->loadData();
    while (!load.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return made;
  }();
  return *store;
}

void BM_AppStats_Today_SevenHeavyDays(benchmark::State& state) {
  const DayList week(weekDays());
  const DayList today = {week.back()};
  for (auto _ : state) {
    auto stats = buildAppStats(today, week);
    benchmark::DoNotOptimize(stats);
  }
}
BENCHMARK(BM_AppStats_Today_SevenHeavyDays)->Apply(reportMedian);

void BM_AppStats_Week_SevenHeavyDays(benchmark::State& state) {
  const DayList week(weekDays());
  for (auto _ : state) {
    auto stats = buildAppStats(week, week);
    benchmark::DoNotOptimize(stats);
  }
}
BENCHMARK(BM_AppStats_Week_SevenHeavyDays)->Apply(reportMedian);

// What a keystroke in the search field costs: filter by name and category, then sort by name.
void BM_AppStats_SearchAndSort_Week(benchmark::State& state) {
  const DayList week(weekDays());
  const std::vector<AppStats> cache = buildAppStats(week, week);
  const QString search = QStringLiteral("o");
  for (auto _ : state) {
    auto rows = displayedStats(cache, std::nullopt, search, AppSortOrder::appName);
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_AppStats_SearchAndSort_Week)->Apply(reportMedian);

// A refresh of the whole screen in the 7-day scope with an application picked: statistics,
// rows (same order: updated in place) and the detail pane.
void BM_ApplicationsView_Refresh_Week(benchmark::State& state) {
  ApplicationsView view(loadedStore());
  view.resize(1019, 820);
  view.setScope(ApplicationsView::Scope::week);
  if (view.listModel()->rows().empty()) {
    state.SkipWithError("the screen shows no application");
    return;
  }
  view.selectApp(view.listModel()->rows().front());
  for (auto _ : state) view.refresh();
}
BENCHMARK(BM_ApplicationsView_Refresh_Week)->Apply(reportMedian);

// The detail pane moving between the two most used applications of the week.
void BM_AppDetailView_SetValues_Week(benchmark::State& state) {
  const DayList week(weekDays());
  const std::vector<AppStats> rows = sortAppStats(buildAppStats(week, week), AppSortOrder::totalTime);
  if (rows.size() < 2) {
    state.SkipWithError("fewer than two applications");
    return;
  }
  AppDetailView pane(rows[0], week);
  pane.resize(678, 820);
  size_t next = 1;
  for (auto _ : state) {
    pane.setValues(rows[next], week);
    next = 1 - next;
  }
}
BENCHMARK(BM_AppDetailView_SetValues_Week)->Apply(reportMedian);

void BM_SwitchSnapshot_HeavyDay(benchmark::State& state) {
  DataStore& store = loadedStore();
  Date now(0.0);
  SwitchSnapshot snapshot([&now] { return now; });
  for (auto _ : state) {
    now = now + 60.0;
    benchmark::DoNotOptimize(snapshot.refresh(store.switchStats(), store.switchChains()));
  }
}
BENCHMARK(BM_SwitchSnapshot_HeavyDay)->Apply(reportMedian);

}  // namespace
