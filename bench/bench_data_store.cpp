// The data store: the week's hour-by-day heatmap over seven heavy days, a whole reload of the
// week once the day's older history is cached, and the first load of a day over a stored year
// of heavy days (which reads and scores the older history).
#include <QCoreApplication>
#include <QFuture>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/calendar.h"
#include "core/coaching.h"
#include "core/data_store.h"
#include "core/past_days.h"
#include "core/shared_store.h"
#include "platform/allocator.h"
#include "platform/defaults.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;

constexpr int kYearDays = 365;
constexpr uint64_t kYearSeed = 0x5EED2025;

// The store as the application makes it, except that nothing but the benchmark starts a load.
DataStore::Options benchOptions(const SyntheticStore& stored) {
  DataStore::Options options;
  options.tracker = &benchTracker(stored);
  options.startTimers = false;
  options.loadAtStart = false;
  return options;
}

// A store the application has used before: its one-time clean-up of old summaries is done.
void markPurged(const SyntheticStore& stored) { stored.standard().set(SharedStore::kPurgedKey, true); }

// One whole load, from the call to the publish. The event loop runs meanwhile: the load's
// flush and its publish happen on this thread.
void awaitLoad(DataStore& store) {
  const QFuture<void> load = store.loadData();
  while (!load.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A year of heavy days ending today (the benchmark week's Sunday), made once per process in
// place of the benchmark week.
SyntheticStore& yearStore() {
  static std::unique_ptr<SyntheticStore> store = [] {
    releaseBenchWeek();
    auto made = std::make_unique<SyntheticStore>();
    const Date firstDay = calendar::addDays(benchWeekStart(), 6 - (kYearDays - 1)).value();
    made->writeHeavyDays(firstDay, kYearDays, kYearSeed);
    made->writeOverrides();
    markPurged(*made);
    return made;
  }();
  return *store;
}

void BM_HourlyHeatmap_SevenHeavyDays(benchmark::State& state) {
  const BenchWeek& week = benchWeek();
  DayList recent;
  for (const auto& day : week.days) recent.push_back(day.summary);
  // The clock stands on the last day of the week: it is today, and every row has data.
  const DailySummary& today = recent.back();
  for (const auto& row : DataStore::hourlyHeatmap(today, recent, week.store.standard())) {
    if (std::all_of(row.begin(), row.end(), [](double cell) { return cell == 0.0; })) {
      state.SkipWithError("a day of the week has no productive hour: the week is not the clock's week");
      return;
    }
  }
  for (auto _ : state) {
    auto heatmap = DataStore::hourlyHeatmap(today, recent, week.store.standard());
    benchmark::DoNotOptimize(heatmap);
  }
}
BENCHMARK(BM_HourlyHeatmap_SevenHeavyDays)->Apply(reportMedian);

// TZ unset for the scope, as on a desktop (the C library then follows /etc/localtime), when
// `unset`; the pinned zone comes back at the end.
class ZoneUnsetScope {
 public:
  explicit ZoneUnsetScope(bool unset) : unset_(unset) {
    if (!unset_) return;
    unsetenv("TZ");
    tzset();
  }
  ~ZoneUnsetScope() {
    if (unset_) pinBenchEnvironment();
  }
  ZoneUnsetScope(const ZoneUnsetScope&) = delete;
  ZoneUnsetScope& operator=(const ZoneUnsetScope&) = delete;

 private:
  bool unset_;
};

// The coaching tips and the heatmap of the week, which convert every record's instants to local
// time, with TZ pinned (tzUnset:0) and unset (tzUnset:1).
void BM_TipsAndHeatmap_SevenHeavyDays(benchmark::State& state) {
  const BenchWeek& week = benchWeek();
  DayList recent;
  for (const auto& day : week.days) recent.push_back(day.summary);
  const DailySummary& today = recent.back();
  const ZoneUnsetScope zone(state.range(0) != 0);
  const double before = processCpuSeconds();
  for (auto _ : state) {
    auto tips = makeCoachingTips(today, recent);
    auto heatmap = DataStore::hourlyHeatmap(today, recent, week.store.standard());
    benchmark::DoNotOptimize(tips);
    benchmark::DoNotOptimize(heatmap);
  }
  reportProcessCpu(state, processCpuSeconds() - before);
}
BENCHMARK(BM_TipsAndHeatmap_SevenHeavyDays)->ArgName("tzUnset")->Arg(0)->Arg(1)->Apply(reportMedian);

// A reload later in the day: seven heavy days read, rebuilt and analysed, today's records
// flushed first, everything published and the widget snapshot written.
void BM_Reload_SevenHeavyDays_Warm(benchmark::State& state) {
  const SyntheticStore& stored = benchWeek().store;
  markPurged(stored);
  stored.pastDays().clear();
  DataStore store(benchOptions(stored));
  awaitLoad(store);  // the day's first load fills the older-history cache
  if (store.weeklySummary().days.size() != 7 || !store.todaySummary().hasData()) {
    state.SkipWithError("the load did not see the seven stored days of the benchmark week");
    return;
  }
  const double before = processCpuSeconds();
  for (auto _ : state) awaitLoad(store);
  reportProcessCpu(state, processCpuSeconds() - before);
}
BENCHMARK(BM_Reload_SevenHeavyDays_Warm)->Apply(reportMedian);

// What the quiet minute's release of the program's mapped pages costs: the release itself
// (measured: 0), and the reload after it, which maps back from the file cache every page of code
// and constants it uses (measured: 1). Each round is a reload and a release.
void BM_Reload_SevenHeavyDays_AfterPagesReleased(benchmark::State& state) {
  const bool measuresReload = state.range(0) == 1;
  const SyntheticStore& stored = benchWeek().store;
  markPurged(stored);
  stored.pastDays().clear();
  DataStore store(benchOptions(stored));
  awaitLoad(store);
  double cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    if (measuresReload) releaseMappedProgramPages();
    else awaitLoad(store);
    const double before = processCpuSeconds();
    state.ResumeTiming();
    if (measuresReload) awaitLoad(store);
    else releaseMappedProgramPages();
    state.PauseTiming();
    cpu += processCpuSeconds() - before;
    state.ResumeTiming();
  }
  reportProcessCpu(state, cpu);
}
BENCHMARK(BM_Reload_SevenHeavyDays_AfterPagesReleased)->ArgName("reload")->Arg(0)->Arg(1)->Apply(reportMedian);

// Loads of `store` with nothing kept from before, timed, and their CPU of all threads reported as
// the counter all_threads_cpu_ms.
void measureColdLoads(benchmark::State& state, DataStore& store) {
  double cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    store.pastDays().clear();
    const double before = processCpuSeconds();
    state.ResumeTiming();
    awaitLoad(store);
    state.PauseTiming();
    cpu += processCpuSeconds() - before;
    state.ResumeTiming();
  }
  reportProcessCpu(state, cpu);
}

// A load of the week with nothing kept: the seven heavy days read, rebuilt and analysed (the
// older history, empty here, aside). The counter all_threads_cpu_ms is the CPU of all threads.
void BM_Load_SevenHeavyDays_Cold(benchmark::State& state) {
  const SyntheticStore& stored = benchWeek().store;
  markPurged(stored);
  DataStore store(benchOptions(stored));
  awaitLoad(store);
  if (store.weeklySummary().days.size() != 7 || !store.todaySummary().hasData()) {
    state.SkipWithError("the load did not see the seven stored days of the benchmark week");
    return;
  }
  measureColdLoads(state, store);
}
BENCHMARK(BM_Load_SevenHeavyDays_Cold)->Apply(reportMedian)->Repetitions(5);

// The first load of a day over a year of heavy days: the older history (358 days) is read,
// decoded and scored, and the seven recent days rebuilt; each iteration starts with nothing
// kept. The counter all_threads_cpu_ms is the CPU of all threads.
void BM_FirstLoadOfDay_YearOfHeavyDays(benchmark::State& state) {
  DataStore store(benchOptions(yearStore()));
  store.pastDays().clear();
  awaitLoad(store);
  if (DataStore::olderScoreHistory(store.pastDays()).size() != static_cast<size_t>(kYearDays - 7)) {
    state.SkipWithError("the older history does not hold the stored year");
    return;
  }
  measureColdLoads(state, store);
}
BENCHMARK(BM_FirstLoadOfDay_YearOfHeavyDays)->Apply(reportMedian)->Repetitions(5);

// The older history alone, uncached: where the first load of a day spends its time.
void BM_OlderScoreHistory_YearOfHeavyDays_Cold(benchmark::State& state) {
  PastDays& pastDays = yearStore().pastDays();
  const double before = processCpuSeconds();
  for (auto _ : state) {
    pastDays.clear();
    auto history = DataStore::olderScoreHistory(pastDays);
    benchmark::DoNotOptimize(history);
  }
  reportProcessCpu(state, processCpuSeconds() - before);
}
BENCHMARK(BM_OlderScoreHistory_YearOfHeavyDays_Cold)->Apply(reportMedian)->Repetitions(5);

}  // namespace
