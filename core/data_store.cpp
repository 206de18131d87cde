// The data store object: its published values, what makes it reload, and the load itself (read
// and compute on the thread pool, flush the tracker on the main thread, publish on the main
// thread).
#include "core/data_store.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/coaching.h"
#include "core/format.h"
#include "core/goal_alerts.h"
#include "core/shared_store.h"
#include "core/tracker.h"
#include "platform/notifier.h"

namespace tamsindor {

// Everything one load computes, handed to the main thread in one piece.
struct DataStore::LoadResult {
  DailySummary today;
  WeeklySummary weeklySummary;
  std::vector<FocusScoreHistory> scoreHistory;
  FocusStreaks focusStreaks;
  std::vector<AppSwitchStats> switchStats;
  std::vector<SwitchChain> switchChains;
  std::vector<CoachingTip> coachingTips;
  std::vector<AppSeconds> topProductiveApps;
  std::vector<AppSeconds> topDistractingApps;
  std::vector<std::vector<double>> hourlyHeatmapData;
};

// What the workers use besides their own data. The store waits in its destructor until no
// worker runs, so `tracker` and `flushHop` stay valid for every worker.
struct DataStore::Shared {
  MacOSActivityTracker* tracker = nullptr;
  QObject* flushHop = nullptr;
  std::function<void(uint64_t, LoadPoint)> loadHook;
  std::atomic<bool> abandoned{false};

  std::mutex mutex;
  std::condition_variable workersDone;
  int activeWorkers = 0;  // guarded by mutex
};

// One load: its number and the promise behind the future loadData() returned. A promise that
// is destroyed unfinished (the store went away) cancels and finishes its future.
struct DataStore::Load {
  uint64_t sequence = 0;
  QPromise<void> promise;
};

namespace {

// The cached score history of the older days: one entry, for one day, shared by all stores.
struct OlderHistoryCache {
  std::mutex mutex;
  std::optional<std::pair<Date, std::vector<FocusScoreHistory>>> entry;
};

OlderHistoryCache& olderHistoryCache() {
  static OlderHistoryCache cache;
  return cache;
}

// The four score parts of a summary: from its records and their switches when it has records,
// else from its stored totals.
FocusScoreBreakdown partsOf(const DailySummary& summary) {
  if (summary.appUsageRecords.empty()) return breakdownFromSummary(summary);
  return focusScoreParts(summary.appUsageRecords, contextSwitchEvents(summary.appUsageRecords));
}

FocusScoreHistory historyEntry(Date date, const FocusScoreBreakdown& parts) {
  FocusScoreHistory entry;
  entry.id = newId();
  entry.date = date;
  entry.score = parts.total();
  entry.breakdown = parts;
  return entry;
}

// Today's stored summary after the tracker has written out everything recorded so far.
DailySummary fetchTodaySummary(MacOSActivityTracker* tracker, QObject* flushHop,
                               const std::atomic<bool>& abandoned) {
  const Date dayStart = calendar::startOfDay(clock::now());
  if (tracker != nullptr) {
    // The flush belongs to the main thread. No didFlush is posted, so a load never triggers
    // another one.
    const auto flush = [tracker, &abandoned] {
      if (!abandoned.load()) tracker->flush(false);
    };
    if (QThread::currentThread() == flushHop->thread()) {
      flush();
    } else {
      QMetaObject::invokeMethod(flushHop, flush, Qt::BlockingQueuedConnection);
    }
  }
  if (std::optional<DailySummary> stored = SharedStore::loadDailySummary(dayStart)) return std::move(*stored);
  return DailySummary::empty(clock::now());
}

}  // namespace

DataStore::DataStore(QObject* parent) : DataStore(Options{}, parent) {}

DataStore::DataStore(Options options, QObject* parent)
    : QObject(parent),
      todaySummary_(DailySummary::empty(clock::now())),
      refreshInterval_(options.refreshInterval),
      shared_(std::make_shared<Shared>()) {
  weeklySummary_.id = newId();
  weeklySummary_.weekStartDate = startOfWeek(clock::now());

  // Creating the shared tracker the first time starts tracking.
  shared_->tracker = options.tracker != nullptr ? options.tracker : &MacOSActivityTracker::shared();
  shared_->flushHop = &flushHop_;
  shared_->loadHook = std::move(options.loadHook);

  flushDebounce_.setSingleShot(true);
  flushDebounce_.setTimerType(Qt::PreciseTimer);
  flushDebounce_.setInterval(kFlushDebounceMilliseconds);
  connect(&flushDebounce_, &QTimer::timeout, this, [this] { loadData(); });
  refreshTimer_.setTimerType(Qt::PreciseTimer);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] {
    if (clock::now() - lastLoadDate_ > kRefreshMinimumAge) loadData();
  });

  if (options.startTimers) {
    // Every flush within the quiet time starts it again; one load follows the last flush.
    connect(shared_->tracker, &MacOSActivityTracker::didFlush, this,
            [this] { flushDebounce_.start(); });
    startRefreshTimer();
  }
  if (options.loadAtStart) loadData();
}

DataStore::~DataStore() {
  flushDebounce_.stop();
  refreshTimer_.stop();
  shared_->abandoned.store(true);
  // A worker may be blocked in its flush hop to this thread: serve those hops while waiting,
  // or the two would wait for each other. Only the hop object's calls run here; queued
  // publishes to the store are dropped with it.
  std::unique_lock lock(shared_->mutex);
  while (shared_->activeWorkers > 0) {
    lock.unlock();
    QCoreApplication::sendPostedEvents(&flushHop_, QEvent::MetaCall);
    lock.lock();
    shared_->workersDone.wait_for(lock, std::chrono::milliseconds(5),
                                  [this] { return shared_->activeWorkers == 0; });
  }
}

double DataStore::totalSwitchCostMinutes() const {
  double total = 0.0;
  for (const SwitchChain& chain : switchChains_) total += chain.estimatedCostMinutes;
  return total;
}

std::optional<double> DataStore::switchesVsAverage() const {
  double sum = 0.0;
  int count = 0;
  for (const DailySummary& day : weeklySummary_.days) {
    if (!day.hasData() || calendar::isToday(day.date)) continue;
    sum += static_cast<double>(day.contextSwitches);
    ++count;
  }
  if (count == 0) return std::nullopt;
  const double mean = sum / count;
  if (!(mean > 0.0)) return std::nullopt;
  return (static_cast<double>(todaySummary_.contextSwitches) - mean) / mean * 100.0;
}

void DataStore::startRefreshTimer() {
  refreshTimer_.stop();
  refreshTimer_.setInterval(refreshInterval_);
  refreshTimer_.start();
}

QFuture<void> DataStore::loadData() {
  auto load = std::make_shared<Load>();
  load->sequence = ++nextSequence_;
  load->promise.start();
  QFuture<void> future = load->promise.future();

  // Step 1 on the main thread. From another thread it is queued ahead of the publish, which
  // the worker can only post later.
  if (QThread::currentThread() == thread()) {
    beginLoad();
  } else {
    QMetaObject::invokeMethod(this, [this] { beginLoad(); }, Qt::QueuedConnection);
  }

  {
    std::lock_guard lock(shared_->mutex);
    ++shared_->activeWorkers;
  }
  const QPointer<DataStore> self(this);
  // The worker reports through `load`; its own future is not needed.
  static_cast<void>(QtConcurrent::run(QThreadPool::globalInstance(), [shared = shared_, load, self, store = this] {
    std::shared_ptr<LoadResult> result;
    try {
      result = compute(*shared, load->sequence);
    } catch (const std::exception&) {
      // A load that could not finish ends without results; the store keeps what it has.
      result.reset();
    }
    if (!shared->abandoned.load()) {
      // The store is alive until this worker ends (its destructor waits for us), so posting
      // to it is safe; should it be destroyed before the call runs, Qt drops the call.
      QMetaObject::invokeMethod(
          store,
          [self, load, result] {
            if (self) self->finishLoad(load->sequence, result);
            load->promise.finish();
          },
          Qt::QueuedConnection);
    }
    std::lock_guard lock(shared->mutex);
    --shared->activeWorkers;
    shared->workersDone.notify_all();
  }));
  return future;
}

void DataStore::beginLoad() {
  ++runningLoads_;
  if (runningLoads_ == 1) Q_EMIT isLoadingChanged(true);
}

std::shared_ptr<DataStore::LoadResult> DataStore::compute(Shared& shared, uint64_t sequence) {
  const auto at = [&shared, sequence](LoadPoint point) {
    if (shared.loadHook) shared.loadHook(sequence, point);
    return !shared.abandoned.load();
  };
  if (!at(LoadPoint::started)) return nullptr;

  auto result = std::make_shared<LoadResult>();

  // 2. The one-time clean-up of old summaries.
  SharedStore::purgeDailyOnce();

  // 3. Today as stored after the flush.
  DailySummary today = fetchTodaySummary(shared.tracker, shared.flushHop, shared.abandoned);
  if (shared.abandoned.load()) return nullptr;

  // 4. Rebuilt with the current category rules.
  if (today.hasData()) {
    today = MacOSActivityTracker::buildDailySummary(MacOSActivityTracker::recategorize(today.appUsageRecords),
                                                    today.date);
  }

  // 5. The last seven stored days (a stored copy of today among them), rebuilt. The days are
  // independent and each rebuild decodes and re-files thousands of records, so they run side
  // by side on the pool (this thread takes part, so no free pool thread is needed).
  std::vector<DailySummary> recent = SharedStore::loadRecentDailySummaries(7);
  QtConcurrent::blockingMap(recent, [](DailySummary& day) { day = summaryForPastDay(day); });

  // 6. Today's switches.
  const std::vector<ContextSwitchEvent> events = contextSwitchEvents(today.appUsageRecords);
  result->switchChains = groupSwitchChains(events, kChainWindow);
  result->switchStats = appSwitchStats(today.appUsageRecords, events);

  // 7. Today's score parts.
  FocusScoreBreakdown todayParts;
  if (today.hasData()) {
    todayParts = focusScoreParts(today.appUsageRecords, events);
    today.focusScore = todayParts.total();
  }

  // 8. One history entry per earlier day with screen time, then today.
  std::vector<const DailySummary*> pastActive;
  for (const DailySummary& day : recent) {
    if (day.hasData() && !calendar::isToday(day.date)) pastActive.push_back(&day);
  }
  for (const DailySummary* day : pastActive) {
    result->scoreHistory.push_back(historyEntry(day->date, partsOf(*day)));
  }
  if (today.hasData()) result->scoreHistory.push_back(historyEntry(today.date, todayParts));

  // 9. Streaks over the older days and this week.
  std::vector<FocusScoreHistory> allHistory = olderScoreHistory();
  allHistory.insert(allHistory.end(), result->scoreHistory.begin(), result->scoreHistory.end());
  result->focusStreaks = computeFocusStreaks(allHistory);

  // 10. Tips.
  result->coachingTips = makeCoachingTips(today, recent);

  // 11. The week's score: the mean of the history, rounded.
  int64_t weeklyFocusScore = 0;
  if (!result->scoreHistory.empty()) {
    double sum = 0.0;
    for (const FocusScoreHistory& entry : result->scoreHistory) sum += static_cast<double>(entry.score);
    weeklyFocusScore = roundHalfAway(sum / static_cast<double>(result->scoreHistory.size()));
  }

  // 12. Totals of the days with screen time.
  double totalProductiveTime = 0.0;
  int64_t totalContextSwitches = 0;
  for (const DailySummary* day : pastActive) {
    totalProductiveTime += day->productiveTime;
    totalContextSwitches += day->contextSwitches;
  }
  if (today.hasData()) {
    totalProductiveTime += today.productiveTime;
    totalContextSwitches += today.contextSwitches;
  }

  // 14 and 15 before 13, which moves `recent` into the weekly summary.
  result->topProductiveApps = topApps(today.appUsageRecords, {AppCategory::productive});
  result->topDistractingApps =
      topApps(today.appUsageRecords, {AppCategory::distracting, AppCategory::entertainment});
  result->hourlyHeatmapData = hourlyHeatmap(today, recent);

  // 13. The weekly summary: the calendar week's start, the last seven days' data.
  WeeklySummary& weekly = result->weeklySummary;
  weekly.id = newId();
  weekly.weekStartDate = startOfWeek(clock::now());
  weekly.days = std::move(recent);
  weekly.weeklyFocusScore = weeklyFocusScore;
  weekly.totalProductiveTime = totalProductiveTime;
  weekly.totalContextSwitches = totalContextSwitches;
  weekly.topInsight = result->coachingTips.empty() ? QString() : result->coachingTips.front().body;
  weekly.coachingTips = result->coachingTips;

  result->today = std::move(today);

  if (!at(LoadPoint::beforePublish)) return nullptr;
  return result;
}

void DataStore::finishLoad(uint64_t sequence, const std::shared_ptr<LoadResult>& result) {
  // An older load that ends after a newer one has published would bring back older data:
  // it is dropped, values, snapshot and alerts alike.
  const bool publish = result && sequence > publishedSequence_;
  if (publish) {
    publishedSequence_ = sequence;
    publishSnapshot(*result);
  }
  --runningLoads_;
  if (runningLoads_ == 0) Q_EMIT isLoadingChanged(false);
  Q_EMIT loadFinished(publish);
}

void DataStore::publishSnapshot(const LoadResult& result) {
  // 1. The published values.
  todaySummary_ = result.today;
  weeklySummary_ = result.weeklySummary;
  scoreHistory_ = result.scoreHistory;
  focusStreaks_ = result.focusStreaks;
  switchChains_ = result.switchChains;
  switchStats_ = result.switchStats;
  coachingTips_ = result.coachingTips;
  topProductiveApps_ = result.topProductiveApps;
  topDistractingApps_ = result.topDistractingApps;
  hourlyHeatmapData_ = result.hourlyHeatmapData;
  hasEverLoaded_ = true;
  // 2.
  lastLoadDate_ = clock::now();
  Q_EMIT changed();

  // 3. The widget's snapshot.
  const DailySummary& today = todaySummary_;
  SharedStore::WidgetSnapshot snapshot;
  snapshot.score = today.focusScore;
  // The band word even without screen time; the widget tells that case by hasData.
  snapshot.scoreLabel = scoreLabel(today.focusScore);
  snapshot.productiveTime = today.productiveTime;
  snapshot.contextSwitches = today.contextSwitches;
  snapshot.longestStreak = today.longestFocusStreak;
  std::vector<Date> weekDays;
  for (const FocusScoreHistory& entry : scoreHistory_) {
    snapshot.weekScores.push_back(entry.score);
    weekDays.push_back(entry.date);
  }
  snapshot.weekDays = std::move(weekDays);
  snapshot.hasData = today.hasData();
  snapshot.updatedAt = clock::now();
  SharedStore::saveSnapshot(snapshot);

  // 4 and 5. Goal alerts, then the low-score notification.
  checkGoalAlerts(today, Notifier::shared());
  checkLowScoreNotification(today, Notifier::shared());
}

std::vector<FocusScoreHistory> DataStore::olderScoreHistory() {
  const Date dayStart = calendar::startOfDay(clock::now());
  OlderHistoryCache& cache = olderHistoryCache();
  // Held for the whole computation, so concurrent loads read the stored year once.
  std::lock_guard lock(cache.mutex);
  if (cache.entry && cache.entry->first == dayStart) return cache.entry->second;

  const Date cutoff = calendar::addDays(dayStart, -6).value_or(dayStart);
  std::vector<FocusScoreHistory> history;
  // Used as stored: the older days are not rebuilt from their record lists.
  for (const DailySummary& day : SharedStore::loadRecentDailySummaries(365)) {
    if (day.hasData() && day.date < cutoff) history.push_back(historyEntry(day.date, partsOf(day)));
  }
  cache.entry.emplace(dayStart, history);
  return history;
}

void DataStore::invalidateHistoryCache() {
  OlderHistoryCache& cache = olderHistoryCache();
  std::lock_guard lock(cache.mutex);
  cache.entry.reset();
}

}  // namespace tamsindor
