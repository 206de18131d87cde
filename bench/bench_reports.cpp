// The reports: loading a range of heavy days with nothing kept from before (a year and a
// month), following a reload of the data store in which only today changed, building the CSV
// document of a month of heavy days, and the CSV export of a month and a year: its work on the
// pool (the document built and written into a file) and its part on the window's thread.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFuture>
#include <ctime>
#include <map>
#include <memory>

#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/tracker.h"
#include "platform/workspace.h"
#include "core/data_store.h"
#include "core/past_days.h"
#include "core/shared_store.h"
#include "platform/defaults.h"
#include "reports/csv_report.h"
#include "reports/reports_model.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;
using namespace tamsindor::reports;

constexpr int kYearDays = 365;
constexpr uint64_t kYearSeed = 0x5EED2025;

DataStore::Options benchOptions() {
  DataStore::Options options;
  options.startTimers = false;
  options.loadAtStart = false;
  return options;
}

template <typename Future>
void await(const Future& future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A year of heavy days ending today (the benchmark week's Sunday), made once per process in
// place of the benchmark week.
struct Year {
  std::unique_ptr<SyntheticStore> store;
  std::vector<StoredDay> days;
};
Year& year() {
  static Year made = [] {
    releaseBenchWeek();
    Year y;
    y.store = std::make_unique<SyntheticStore>();
    const Date firstDay = calendar::addDays(benchWeekStart(), 6 - (kYearDays - 1)).value();
    y.days = y.store->writeHeavyDays(firstDay, kYearDays, kYearSeed);
    y.store->writeOverrides();
    y.store->standard().set(SharedStore::kPurgedKey, true);
    return y;
  }();
  return made;
}

// A desktop whose front application the benchmark changes by hand.
class BenchWorkspace final : public WorkspaceEvents {
 public:
  std::optional<RunningApplication> frontmostApplication() const override { return front; }
  void activate(const QString& bundle) {
    front = RunningApplication{bundle, bundle};
    Q_EMIT applicationActivated(*front);
  }
  std::optional<RunningApplication> front;
};
class QuietIdleClock final : public IdleClock {
 public:
  double secondsSinceLastInput() const override { return 0.0; }
};

// A tracker over the stored year and the data store after its first load of the day.
struct Tracking {
  BenchWorkspace workspace;
  QuietIdleClock idle;
  std::unique_ptr<ActivityTracker> tracker;
  std::unique_ptr<DataStore> store;
};
Tracking& tracking() {
  static Tracking made;
  if (!made.store) {
    made.tracker = std::make_unique<ActivityTracker>(made.workspace, made.idle, year().store->pastDays());
    DataStore::Options options = benchOptions();
    options.tracker = made.tracker.get();
    made.store = std::make_unique<DataStore>(options);
    await(made.store->loadData());
  }
  return made;
}
DataStore& loadedStore() { return *tracking().store; }

// The last `days` days up to today, as a custom range.
void selectDays(ReportsModel& model, int days) {
  const Date now = clock::now();
  model.select(ReportType::custom, calendar::addDays(now, -(days - 1)).value(), now);
}

// A range loaded with nothing kept from before: every past day read, rebuilt and scored. The
// counter all_threads_cpu_ms is the CPU time of all threads per load.
void BM_LoadRange_HeavyDays_Cold(benchmark::State& state) {
  year();
  DataStore& store = loadedStore();
  const int days = static_cast<int>(state.range(0));
  double cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    // Nothing kept: not even the days the data store holds.
    store.pastDays().clear();
    auto model = std::make_unique<ReportsModel>(store, store.stores().standard(), store.stores().suite());
    const double cpuBefore = tamsindor::bench::processCpuSeconds();
    state.ResumeTiming();
    selectDays(*model, days);
    await(model->reloadRange());
    if (model->cachedSummaries().size() != static_cast<size_t>(days)) {
      state.SkipWithError("the range did not load every stored day");
      return;
    }
    state.PauseTiming();
    cpu += tamsindor::bench::processCpuSeconds() - cpuBefore;
    model.reset();
    state.ResumeTiming();
  }
  tamsindor::bench::reportProcessCpu(state, cpu);
}
BENCHMARK(BM_LoadRange_HeavyDays_Cold)->Arg(kYearDays)->Arg(30)->Arg(7)->Apply(reportMedian)->Repetitions(5);

// The data store published a today that grew: the time from its publish to the range's
// update, measured between two receivers around the model's own.
void BM_Reload_OnlyTodayChanged(benchmark::State& state) {
  year();
  Tracking& t = tracking();
  DataStore& store = *t.store;
  const int days = static_cast<int>(state.range(0));
  QElapsedTimer timer;
  QObject before;
  QObject::connect(&store, &DataStore::changed, &before, [&timer] { timer.start(); });
  ReportsModel model(store, store.stores().standard(), store.stores().suite());
  selectDays(model, days);
  await(model.reloadRange());
  qint64 elapsed = 0;
  QObject after;
  QObject::connect(&store, &DataStore::changed, &after, [&timer, &elapsed] { elapsed = timer.nsecsElapsed(); });

  // Each round, 12 seconds more in one application, recorded by the tracker; the clock moves on.
  Date now = clock::now();
  int round = 0;
  for (auto _ : state) {
    t.workspace.activate(QStringLiteral("org.example.Editor"));
    now = now + 12.0;
    clock::setNowProviderForTesting([now] { return now; });
    t.workspace.activate(++round % 2 == 0 ? QStringLiteral("org.example.Terminal") : QStringLiteral("org.example.Docs"));
    bool updated = false;
    const auto connection =
        QObject::connect(&model, &ReportsModel::rangeChanged, [&updated] { updated = true; });
    await(store.loadData());
    QObject::disconnect(connection);
    if (!updated || model.isLoading()) {
      state.SkipWithError("the range did not follow today in place");
      return;
    }
    state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
  }
}
// Each round records 12 s more, so the clock stays on the benchmark's Sunday.
BENCHMARK(BM_Reload_OnlyTodayChanged)
    ->Arg(30)
    ->Arg(kYearDays)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();

// The CSV document of a month of heavy days: about 60,000 session rows.
void BM_BuildCSV_MonthOfHeavyDays(benchmark::State& state) {
  year();
  ReportsModel model(loadedStore(), loadedStore().stores().standard(), loadedStore().stores().suite());
  model.setSelectedReport(ReportType::monthly);
  await(model.reloadRange());
  size_t records = 0;
  for (const DailySummary& day : model.cachedSummaries()) records += day.appUsageRecords.size();
  state.counters["rows"] = static_cast<double>(records);
  for (auto _ : state) {
    QString csv = buildCSV(model.cachedSummaries(), clock::now());
    benchmark::DoNotOptimize(csv);
  }
}
BENCHMARK(BM_BuildCSV_MonthOfHeavyDays)->Apply(reportMedian);

// --- The CSV export ---

// The last `count` days up to today and their score history as the Reports screen holds them
// once loaded, loaded once per length.
struct CsvRange {
  DayList days;
  std::vector<FocusScoreHistory> scoreHistory;
};
const CsvRange& csvRange(int count) {
  static std::map<int, CsvRange> loaded;
  auto found = loaded.find(count);
  if (found == loaded.end()) {
    year();
    ReportsModel model(loadedStore(), loadedStore().stores().standard(), loadedStore().stores().suite());
    selectDays(model, count);
    await(model.reloadRange());
    found = loaded.emplace(count, CsvRange{model.cachedSummaries(), model.cachedScoreHistory()}).first;
  }
  return found->second;
}

// What the export does off the window's thread: the document of the range built and written,
// atomically, into a file.
std::optional<QString> writeCsvExport(const QString& path, const CsvRange& range, Date now) {
  return writeCSVReport(path, range.days, range.scoreHistory, now);
}

// The CSV export's work of heavy days (a month is about 60,000 sessions, a year about 730,000).
// all_threads_cpu_ms is the CPU time of all threads per export. Targets: a month at most 40 ms, a year at
// most 500 ms.
void BM_ExportCSV_HeavyDays(benchmark::State& state) {
  const CsvRange& range = csvRange(static_cast<int>(state.range(0)));
  QTemporaryDir folder;
  if (!folder.isValid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const QString path = folder.filePath(QStringLiteral("export.csv"));
  size_t records = 0;
  for (const DailySummary& day : range.days) records += day.appUsageRecords.size();
  double cpu = 0.0;
  for (auto _ : state) {
    const double before = tamsindor::bench::processCpuSeconds();
    const std::optional<QString> error = writeCsvExport(path, range, clock::now());
    cpu += tamsindor::bench::processCpuSeconds() - before;
    if (error) {
      state.SkipWithError("the export failed");
      return;
    }
  }
  state.counters["rows"] = static_cast<double>(records);
  tamsindor::bench::reportProcessCpu(state, cpu);
}
BENCHMARK(BM_ExportCSV_HeavyDays)->Arg(30)->Arg(kYearDays)->Apply(reportMedian)->Repetitions(5);

// The part of starting an export that stays on the window's thread: what the worker reads of the
// loaded range taken for it (the days shared, the score history copied), since the screen's
// range may be replaced while the export runs. Target: at most 16 ms for a year.
void BM_ExportCSV_HandOff(benchmark::State& state) {
  const CsvRange& range = csvRange(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CsvRange copy = range;
    benchmark::DoNotOptimize(copy.days);
    state.PauseTiming();
    copy = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExportCSV_HandOff)->Arg(30)->Arg(kYearDays)->Apply(reportMedian)->Repetitions(5);

}  // namespace
