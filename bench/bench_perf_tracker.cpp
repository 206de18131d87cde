// The tracker on a heavy day as the main thread runs it: one flush with its durable writes, and
// the process CPU time of a stretch of 600 application switches (each of which flushes), with and
// without the flush timer that takes over their writes.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/data_store.h"
#include "core/shared_store.h"
#include "core/tracker.h"
#include "platform/defaults.h"
#include "platform/workspace.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;

RunningApplication appAt(size_t index) {
  const SyntheticApp& app = syntheticApps()[index % syntheticApps().size()];
  return {QString::fromUtf8(app.bundleIdentifier), QString::fromUtf8(app.appName)};
}

// A desktop that the benchmark drives: what is in front (at first the first application), and
// the switches it announces.
class BenchDesktop final : public WorkspaceEvents {
 public:
  std::optional<RunningApplication> frontmostApplication() const override { return front; }
  void activate(const RunningApplication& app) {
    front = app;
    Q_EMIT applicationActivated(app);
  }
  std::optional<RunningApplication> front = appAt(0);
};

class NoInput final : public IdleClock {
 public:
  double secondsSinceLastInput() const override { return 0.0; }
};

// The clock at a chosen instant until the end of the scope, then back at the pinned one.
class ClockAt {
 public:
  explicit ClockAt(Date start) : now_(std::make_shared<Date>(start)) {
    clock::setNowProviderForTesting([now = now_] { return *now; });
  }
  ~ClockAt() { pinBenchEnvironment(); }
  void advance(double seconds) { *now_ = *now_ + seconds; }
  Date now() const { return *now_; }

 private:
  std::shared_ptr<Date> now_;
};

// Today's heavy day as the store holds it before the tracker starts: the benchmark week's last
// day, the clock's day.
const StoredDay* storedToday() {
  const StoredDay& day = benchWeek().days.back();
  return calendar::isToday(day.dayStart) ? &day : nullptr;
}

// storedToday(), or the benchmark skipped with the reason.
const StoredDay* storedTodayOrSkip(benchmark::State& state) {
  const StoredDay* today = storedToday();
  if (today == nullptr) state.SkipWithError("the benchmark week's last day is not the clock's day");
  return today;
}

bool restoreStoredToday(const StoredDay& day) {
  return benchWeek().store.standard().set(calendar::trackerDayKey(day.dayStart), codec::encode(day.records));
}

// What a stretch of switches runs on: the clock pinned at `start` and moved by hand, the desktop,
// no input, and a tracker over the benchmark week's stores.
struct Stretch {
  explicit Stretch(Date start) : pinned(start) {}
  ClockAt pinned;
  BenchDesktop desktop;
  NoInput idle;
  ActivityTracker tracker{desktop, idle, benchWeek().store.pastDays()};
};

// A flush later in the day: the tracker already wrote the day once; its 2,000 records and the
// running session are re-filed, summarised, encoded and written durably to both stores.
void BM_Flush_HeavyDay(benchmark::State& state) {
  const StoredDay* today = storedToday();
  if (today == nullptr || !restoreStoredToday(*today)) {
    state.SkipWithError("the benchmark week's last day is not the clock's day");
    return;
  }
  Stretch stretch(clock::now() - 600.0);
  ActivityTracker& tracker = stretch.tracker;
  tracker.flushTimer().stop();
  stretch.pinned.advance(600.0);
  tracker.flush(true);
  const auto data = benchWeek().store.standard().dataValue(calendar::trackerDayKey(today->dayStart));
  const auto stored = data ? codec::decodeRecords(*data) : std::nullopt;
  if (!stored || stored->size() != today->records.size() + 1) {
    state.SkipWithError("the flush did not store the heavy day and the running session");
    return;
  }
  // The timer's flushes: the running session grows by the flush interval each time.
  const double before = processCpuSeconds();
  for (auto _ : state) {
    stretch.pinned.advance(ActivityTracker::kDefaultFlushInterval);
    tracker.flush(true);
  }
  reportProcessCpu(state, processCpuSeconds() - before);
  state.counters["records"] = static_cast<double>(stored->size());
}
BENCHMARK(BM_Flush_HeavyDay)->Apply(reportMedian);

// The first flush after start-up, which also makes sure the stored day is readable before
// replacing it.
void BM_Flush_HeavyDay_FirstAfterStartUp(benchmark::State& state) {
  const StoredDay* today = storedToday();
  if (today == nullptr || !restoreStoredToday(*today)) {
    state.SkipWithError("the benchmark week's last day is not the clock's day");
    return;
  }
  ClockAt pinned(clock::now() - 600.0);
  BenchDesktop desktop;
  NoInput idle;
  for (auto _ : state) {
    state.PauseTiming();
    auto tracker = std::make_unique<ActivityTracker>(desktop, idle, benchWeek().store.pastDays());
    tracker->flushTimer().stop();
    pinned.advance(600.0);
    state.ResumeTiming();
    tracker->flush(true);
    state.PauseTiming();
    tracker.reset();
    pinned.advance(-600.0);
    restoreStoredToday(*today);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Flush_HeavyDay_FirstAfterStartUp)->Apply(reportMedian);

// The bytes this process has had written to the disk so far.
double writtenBytes() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return 0.0;
  for (const QByteArray& line : io.readAll().split('\n')) {
    if (line.startsWith("write_bytes:")) return line.mid(12).trimmed().toDouble();
  }
  return 0.0;
}

// 600 switches between applications, 6 s apart, on top of a stored heavy day: each closes a
// session and flushes the day. The time is the process CPU time (all threads) of the whole
// stretch, from getrusage.
void BM_Activations600_HeavyDay_ProcessCpu(benchmark::State& state) {
  constexpr int kActivations = 600;
  constexpr double kSpacing = 6.0;
  const StoredDay* today = storedTodayOrSkip(state);
  if (today == nullptr) return;
  const Date start = clock::now() - kActivations * kSpacing;
  size_t storedAfter = 0;
  double bytes = 0.0;
  for (auto _ : state) {
    if (!restoreStoredToday(*today)) {
      state.SkipWithError("the heavy day could not be stored");
      return;
    }
    Stretch stretch(start);
    auto& [pinned, desktop, idle, tracker] = stretch;
    tracker.flushTimer().stop();
    const double before = processCpuSeconds();
    const double writtenBefore = writtenBytes();
    for (int i = 1; i <= kActivations; ++i) {
      pinned.advance(kSpacing);
      desktop.activate(appAt(static_cast<size_t>(i) * 7));
    }
    state.SetIterationTime(processCpuSeconds() - before);
    bytes = writtenBytes() - writtenBefore;
    const auto data = benchWeek().store.standard().dataValue(calendar::trackerDayKey(today->dayStart));
    const auto stored = data ? codec::decodeRecords(*data) : std::nullopt;
    storedAfter = stored ? stored->size() : 0;
  }
  state.counters["activations"] = kActivations;
  state.counters["stored"] = static_cast<double>(storedAfter);
  state.counters["written_kb_per_switch"] = bytes / 1024.0 / kActivations;
  restoreStoredToday(*today);
}
BENCHMARK(BM_Activations600_HeavyDay_ProcessCpu)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// As above, with the flush timer running as in the program: it ticks every 30 s (here every fifth
// switch), and the switches between ticks leave their writes to it. Also counts the bytes
// written to the disk per switch.
void BM_Activations600_HeavyDay_WithFlushTimer_ProcessCpu(benchmark::State& state) {
  constexpr int kActivations = 600;
  constexpr double kSpacing = 6.0;
  const int ticksEvery = static_cast<int>(ActivityTracker::kDefaultFlushInterval / kSpacing);
  const StoredDay* today = storedTodayOrSkip(state);
  if (today == nullptr) return;
  const Date start = clock::now() - kActivations * kSpacing;
  double bytes = 0.0;
  for (auto _ : state) {
    if (!restoreStoredToday(*today)) {
      state.SkipWithError("the heavy day could not be stored");
      return;
    }
    Stretch stretch(start);
    auto& [pinned, desktop, idle, tracker] = stretch;
    const double before = processCpuSeconds();
    const double writtenBefore = writtenBytes();
    for (int i = 1; i <= kActivations; ++i) {
      pinned.advance(kSpacing);
      desktop.activate(appAt(static_cast<size_t>(i) * 7));
      if (i % ticksEvery == 0) QMetaObject::invokeMethod(&tracker.flushTimer(), "timeout");
    }
    state.SetIterationTime(processCpuSeconds() - before);
    bytes = writtenBytes() - writtenBefore;
  }
  state.counters["activations"] = kActivations;
  state.counters["written_kb_per_switch"] = bytes / 1024.0 / kActivations;
  restoreStoredToday(*today);
}
BENCHMARK(BM_Activations600_HeavyDay_WithFlushTimer_ProcessCpu)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// What a switch costs the program with its main window closed: the switch's flush, the reload of
// the data store that follows it (the quiet time after the flush is not waited for) and its
// publish with the widget's snapshot, seven heavy days stored; the flush timer ticks after every
// third switch (every 30 s at a switch every 10 s), and its tick is followed by a reload too.
// The time is the process CPU time (all threads) per switch, ticks included.
void BM_Switch_WithReload_HeavyWeek_ProcessCpu(benchmark::State& state) {
  constexpr int kSwitches = 150;
  constexpr double kSpacing = 10.0;
  const StoredDay* today = storedTodayOrSkip(state);
  if (today == nullptr) return;
  const SyntheticStore& stored = benchWeek().store;
  stored.standard().set(SharedStore::kPurgedKey, true);
  const Date start = clock::now() - kSwitches * kSpacing;
  for (auto _ : state) {
    if (!restoreStoredToday(*today)) {
      state.SkipWithError("the heavy day could not be stored");
      return;
    }
    Stretch stretch(start);
    auto& [pinned, desktop, idle, tracker] = stretch;
    DataStore::Options options;
    options.tracker = &tracker;
    options.loadAtStart = false;
    DataStore store(options);
    int loads = 0;
    QObject::connect(&store, &DataStore::loadFinished, [&loads] { ++loads; });
    const auto reloadAfterFlush = [&] {
      if (!store.isReloadScheduled()) return;
      const int before = loads;
      store.flushDebounceElapsed();
      while (loads == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    // The day's first write and first load are made before the stretch.
    pinned.advance(kSpacing);
    desktop.activate(appAt(7));
    const QFuture<void> first = store.loadData();
    while (!first.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double before = processCpuSeconds();
    for (int i = 1; i <= kSwitches; ++i) {
      pinned.advance(kSpacing);
      desktop.activate(appAt(static_cast<size_t>(i + 1) * 7));
      reloadAfterFlush();
      if (i % 3 == 0) {
        QMetaObject::invokeMethod(&tracker.flushTimer(), "timeout");
        reloadAfterFlush();
      }
    }
    state.SetIterationTime((processCpuSeconds() - before) / kSwitches);
    if (!store.todaySummary().hasData() || store.weeklySummary().days.size() != 7) {
      state.SkipWithError("the reloads did not publish the heavy week");
      return;
    }
  }
  restoreStoredToday(*today);
}
BENCHMARK(BM_Switch_WithReload_HeavyWeek_ProcessCpu)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
