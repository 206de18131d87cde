// The data store object: its published values, what makes it reload, and the load itself (read
// and compute on the thread pool, flush the tracker on the main thread, publish on the main
// thread).
#include "core/data_store.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/coaching.h"
#include "core/codec.h"
#include "core/format.h"
#include "core/goal_alerts.h"
#include "core/past_days.h"
#include "core/preferences.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "core/tracker.h"
#include "core/usage_clearing.h"
#include "core/work_pools.h"
#include "platform/allocator.h"
#include "platform/defaults.h"
#include "platform/main_thread.h"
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
  std::vector<Date> hourlyHeatmapWeek;
};

// What the workers use besides their own data; it outlives the store while workers run. The
// store does not wait for its workers when it goes: from then on they find `abandoned` set,
// stop at their next step, and can no longer reach the store or its tracker, since everything
// they hand to the main thread goes through post(), which stops with the store.
struct DataStore::Shared {
  explicit Shared(PastDays& pastDays) : pastDays(pastDays), stores(pastDays.stores()) {}

  PastDays& pastDays;   // the tracker's, used on any thread
  const Stores stores;  // theirs
  ActivityTracker* tracker = nullptr;  // used on the main thread only, through post()
  std::function<void(uint64_t, LoadPoint)> loadHook;
  std::atomic<bool> abandoned{false};
  // Set once the one-time purge of old summaries is known to be done: the flag only goes again
  // with a clearing of all data, which leaves nothing of the old format to purge.
  std::atomic<bool> purgeDone{false};

  // Queues `call` on the main thread with the store's hop object as its context, so that it runs
  // only while the store exists: calls queued when the store goes are destroyed unrun on the
  // main thread, and later ones are destroyed here, on the calling thread. The lock keeps the hop
  // object alive while the call is queued. False when dropped.
  bool post(std::function<void()> call) {
    std::lock_guard lock(hopMutex);
    if (hop == nullptr) return false;
    postToMainThread(hop, std::move(call));
    return true;
  }
  // Calls the load hook at `point` of load `sequence`; false when the store went, before or
  // meanwhile.
  bool reached(uint64_t sequence, LoadPoint point) {
    if (abandoned.load()) return false;
    if (loadHook) loadHook(sequence, point);
    return !abandoned.load();
  }
  // Called by the store's destructor, on the main thread.
  void detach() {
    abandoned.store(true);
    std::lock_guard lock(hopMutex);
    hop = nullptr;
  }

  std::mutex hopMutex;
  QObject* hop = nullptr;  // guarded by hopMutex

  // The past days the last load read, held so that the next one finds them shared.
  std::mutex heldMutex;
  std::vector<std::shared_ptr<const PastDay>> heldDays;  // guarded by heldMutex

  // The older days' score history as a load worked it out, with the past days' stamp taken
  // before it was read. It changes only with the day, a setting or a write of one of those days:
  // a load after a flush, at every switch, takes it as it is.
  struct OlderHistory {
    Date dayStart;
    uint64_t stamp = 0;
    std::vector<FocusScoreHistory> history;
  };
  std::mutex olderMutex;
  std::optional<OlderHistory> older;  // guarded by olderMutex

  // The heatmap rows of the past days the last load held: a past day does not change while it
  // is held, and a load after a flush, at every switch, holds the same days again.
  std::mutex rowsMutex;
  std::vector<std::pair<std::weak_ptr<const PastDay>, std::vector<double>>> pastRows;  // guarded by rowsMutex
};

namespace {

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

// One of the last seven days as a load reads it: a past day from the past days, shared with
// every other reader; today's stored copy, read after the flush, rebuilt here. Each day is
// independent of the others.
struct RecentDay {
  PastDays* pastDays = nullptr;                  // where the day is stored
  Date date;                                     // the day asked for
  QString summaryKey;                            // its keys in the two stores
  QString recordsKey;
  std::optional<DailySummary> preRead;           // today's stored summary, read already
  bool hasPreRead = false;
  bool done = false;                             // today's, rebuilt already
  std::shared_ptr<const PastDay> past;           // a past day
  std::optional<Date> todayStoredDate;           // today's: present when it has a readable summary
  DailySummary todayRebuilt;

  const std::optional<Date>& storedDate() const { return past ? past->storedDate : todayStoredDate; }

  // Whether the past days hold the day as it is stored now (or it is done already).
  bool takeKept() {
    if (done) return true;
    if (hasPreRead) return false;
    past = pastDays->find(date);
    return past != nullptr;
  }

  void rebuild() {
    if (!hasPreRead) {
      past = pastDays->day(date);
      return;
    }
    past.reset();
    std::optional<DailySummary> stored = std::move(preRead);
    preRead.reset();
    hasPreRead = false;
    todayStoredDate.reset();
    todayRebuilt = DailySummary();
    if (!stored) return;
    todayStoredDate = stored->date;
    // The day the tracker wrote a moment ago rebuilds to what it built, unless changed since.
    std::optional<DailySummary> written;
    if (stored->hasData()) written = pastDays->writtenDay().rebuilt(summaryKey, recordsKey);
    if (written) {
      todayRebuilt = std::move(*written);
      todayRebuilt.id = newId();
    } else {
      todayRebuilt = DataStore::summaryForPastDay(pastDays->stores().standard(), *stored);
    }
  }
};

// Today and the six days before it, as SharedStore::loadRecentDailySummaries(7) reads them.
std::vector<RecentDay> recentDays(PastDays& pastDays) {
  constexpr int kDays = 7;
  std::vector<RecentDay> days;
  days.reserve(kDays);
  const Date now = clock::now();
  for (int offset = 0; offset > -kDays; --offset) {
    const std::optional<Date> date = calendar::addDays(now, offset);
    if (!date) continue;
    RecentDay& day = days.emplace_back();
    day.pastDays = &pastDays;
    day.date = *date;
    day.summaryKey = calendar::dailySummaryKey(*date);
    day.recordsKey = calendar::trackerDayKey(*date);
  }
  return days;
}

bool sameDays(const std::vector<RecentDay>& a, const std::vector<RecentDay>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const RecentDay& x, const RecentDay& y) { return x.summaryKey == y.summaryKey; });
}

// Every day rebuilds from thousands of decoded records, so the days the past days do not hold
// run side by side on the parts pool, whose tasks never wait (this thread takes part, so no free
// thread is needed). Days not yet begun when the load is abandoned are left undone.
void rebuildAll(const std::vector<RecentDay*>& days, const std::atomic<bool>& abandoned) {
  std::vector<RecentDay*> left;
  for (RecentDay* day : days) {
    if (!day->takeKept()) left.push_back(day);
  }
  // Usually only today is left, or nothing: done here, without waking other threads.
  work::forEachOnParts(left, [&abandoned](RecentDay* day) {
    if (!abandoned.load()) day->rebuild();
  });
}

// What steps 3 and 5 of a load read: today's stored summary after the tracker has written out
// everything recorded so far, and the stored summaries of today and the six days before it,
// oldest first, each rebuilt, with the score parts of the past days with screen time.
struct StoredDays {
  // Today's stored summary, unless todayRebuilt stands for it.
  std::optional<DailySummary> today;
  // Today's summary built again from its own records, when known without building it: then
  // also the stored one.
  std::optional<DailySummary> todayRebuilt;
  DayList recent;
  std::vector<std::optional<FocusScoreBreakdown>> recentParts;
  // The productive hours of the recent days that are not today, summed in the order of `recent`
  // from what each past day worked out when it was rebuilt.
  ProductiveHours pastHours;
  // The past days read: the store holds them until its next load, so that they stay shared.
  std::vector<std::shared_ptr<const PastDay>> held;
};

// The past days do not depend on the flush, except when it writes one of them (a day rolled
// over while nothing was flushed) or a setting they read: they are rebuilt on the load pool while
// the main thread flushes, and whatever the flush (or anything else) wrote for them meanwhile is
// rebuilt again after it. Today's stored copy is read after the flush, as are all days when the
// day changed meanwhile; so the result is the one of reading everything after the flush.
//
// What a load reads before the flush has run: the last seven days but today, rebuilt.
struct EarlyDays {
  Date dayStart;
  QString todayKey;
  std::vector<RecentDay> days;
};

// The day the load reads as today, taken before the flush is asked for.
EarlyDays earlyDays() {
  EarlyDays early;
  early.dayStart = calendar::startOfDay(clock::now());
  early.todayKey = calendar::dailySummaryKey(early.dayStart);
  return early;
}

void readEarlyDays(PastDays& pastDays, EarlyDays& early, const std::atomic<bool>& abandoned) {
  early.days = recentDays(pastDays);
  std::vector<RecentDay*> past;
  for (RecentDay& day : early.days) {
    if (day.summaryKey != early.todayKey) past.push_back(&day);
  }
  rebuildAll(past, abandoned);
}

// The rest, once the flush has run (or was dropped with the store): today as stored now, and
// the days read early again where anything wrote them since.
std::optional<StoredDays> readAfterFlush(PastDays& pastDays, EarlyDays early, const std::atomic<bool>& abandoned) {
  if (abandoned.load()) return std::nullopt;
  const Date dayStart = early.dayStart;
  const QString& todayKey = early.todayKey;
  std::vector<RecentDay> days = std::move(early.days);

  StoredDays result;
  // As SharedStore::loadDailySummary(dayStart) reads it; what the tracker just wrote is not
  // read back. The day it built is today as stored, and, when building it again from its own
  // re-filed records gives it back, rebuilt as well: one copy of it serves as both.
  WrittenDay& written = pastDays.writtenDay();
  result.todayRebuilt = written.rebuiltFromItself(todayKey);
  if (!result.todayRebuilt) {
    result.today = written.summary(todayKey);
    if (!result.today) result.today = SharedStore::loadDailySummary(pastDays.stores().suite(), dayStart);
  }

  // The days as they are after the flush. Those read early are asked for again: the past days
  // still hold each one that nothing wrote since (a write drops it), and read the others anew.
  std::vector<RecentDay> after = recentDays(pastDays);
  if (!sameDays(after, days)) days = std::move(after);
  std::vector<RecentDay*> rest;
  for (RecentDay& day : days) {
    if (day.summaryKey == todayKey) {
      // Read a moment ago; not read again. The day the tracker built, when it rebuilds to
      // itself, is what rebuild() would make of it.
      if (result.todayRebuilt && result.todayRebuilt->hasData()) {
        day.past.reset();
        day.todayStoredDate = result.todayRebuilt->date;
        day.todayRebuilt = *result.todayRebuilt;
        day.todayRebuilt.id = newId();
        day.done = true;
      } else {
        day.preRead = result.todayRebuilt ? result.todayRebuilt : result.today;
        day.hasPreRead = true;
      }
    }
    rest.push_back(&day);
  }
  rebuildAll(rest, abandoned);
  if (abandoned.load()) return std::nullopt;

  std::vector<RecentDay*> present;
  for (RecentDay& day : days) {
    if (day.storedDate()) present.push_back(&day);
  }
  // In the order of the stored dates, as the stored summaries are sorted before rebuilding.
  std::stable_sort(present.begin(), present.end(),
                   [](const RecentDay* a, const RecentDay* b) { return *a->storedDate() < *b->storedDate(); });
  result.recent.reserve(present.size());
  for (RecentDay* day : present) {
    if (day->past) {
      // Shared with the past days: the published week holds the day, not a copy of it.
      result.recent.push_back(DayList::Shared(day->past, &day->past->summary));
      // The parts of a past day with screen time, not of today's stored copy.
      const bool today = calendar::isToday(day->past->summary.date);
      result.recentParts.push_back(today ? std::nullopt : day->past->parts);
      if (!today) result.pastHours.add(day->past->hours);
    } else {
      if (!calendar::isToday(day->todayRebuilt.date)) result.pastHours.add(productiveHours(day->todayRebuilt));
      result.recent.push_back(std::move(day->todayRebuilt));
      result.recentParts.emplace_back();
    }
  }
  for (RecentDay& day : days) {
    if (day.past) result.held.push_back(std::move(day.past));
  }
  return result;
}

// Runs its call once: when told to, or else when it is destroyed. Held only by a call posted to
// the main thread, it runs whether that call ran or was dropped unrun (the store went).
class ArriveOnExit {
 public:
  explicit ArriveOnExit(std::function<void()> arrive) : arrive_(std::move(arrive)) {}
  ~ArriveOnExit() { arrive(); }
  ArriveOnExit(const ArriveOnExit&) = delete;
  ArriveOnExit& operator=(const ArriveOnExit&) = delete;
  void arrive() {
    if (std::function<void()> call = std::exchange(arrive_, nullptr)) call();
  }

 private:
  std::function<void()> arrive_;
};

}  // namespace

// One load: its number, the promise behind the future loadData() returned, and what its two
// phases hand each other. A promise that is destroyed unfinished (the store went away, or the
// load was dropped) cancels and finishes its future.
struct DataStore::Load {
  uint64_t sequence = 0;
  QPromise<void> promise;
  // Started by a refresh tick: nothing was flushed for about a minute.
  bool quiet = false;
  // The store, read on the main thread only.
  QPointer<DataStore> store;
  // Whether the load asks the tracker for a flush; set before the first phase starts.
  bool asksFlush = true;
  // The two things the second phase waits for, each of which arrives once: the first phase on
  // the load pool and the tracker's flush on the main thread (only the first phase when the
  // load asks for no flush). The last to arrive starts it.
  std::atomic<int> awaited{2};
  // The first phase failed: the load ends without results.
  std::atomic<bool> failed{false};
  // What the first phase read; written before its arrival, read after the last one.
  EarlyDays early;
};

namespace {
PastDays& trackerPastDays(const DataStore::Options& options) {
  if (options.tracker == nullptr) throw std::invalid_argument("DataStore: no tracker given");
  return options.tracker->pastDays();
}
}  // namespace

DataStore::DataStore(Options options, QObject* parent)
    : QObject(parent),
      todaySummary_(DailySummary::empty(clock::now())),
      refreshInterval_(options.refreshInterval),
      shared_(std::make_shared<Shared>(trackerPastDays(options))) {
  weeklySummary_.id = newId();
  weeklySummary_.weekStartDate = startOfWeek(clock::now(), shared_->stores.standard());

  shared_->tracker = options.tracker;
  notifier_ = options.notifier;
  widgetCenter_ = options.widgetCenter;
  shared_->hop = &flushHop_;
  shared_->loadHook = std::move(options.loadHook);

  flushDebounce_.setSingleShot(true);
  flushDebounce_.setTimerType(Qt::PreciseTimer);
  flushDebounce_.setInterval(kFlushDebounceMilliseconds);
  connect(&flushDebounce_, &QTimer::timeout, this, &DataStore::flushDebounceElapsed);
  refreshTimer_.setTimerType(Qt::PreciseTimer);
  connect(&refreshTimer_, &QTimer::timeout, this, &DataStore::refreshTick);

  if (options.startTimers) {
    // Every flush within the quiet time starts it again; one load follows the last flush.
    connect(shared_->tracker, &ActivityTracker::didFlush, this,
            [this] { flushDebounce_.start(); });
    startRefreshTimer();
  }
  if (options.loadAtStart) loadData();
}

const Stores& DataStore::stores() const { return shared_->stores; }

PastDays& DataStore::pastDays() const { return shared_->pastDays; }

DataStore::~DataStore() {
  flushDebounce_.stop();
  refreshTimer_.stop();
  // No waiting for running loads: from here on they stop at their next step and reach nothing
  // of this store. Their queued flushes and publishes go with the hop object, unrun: a dropped
  // flush still arrives, so its load ends there, and the loads' futures are cancelled.
  shared_->detach();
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

QFuture<void> DataStore::loadData() { return startLoad(false); }

void DataStore::refreshTick() {
  // A load that runs will publish: ticks meanwhile would only pile loads up behind it.
  if (runningLoads_ > 0) return;
  if (clock::now() - lastLoadDate_ > kRefreshMinimumAge) startLoad(true);
}

void DataStore::flushDebounceElapsed() {
  flushDebounce_.stop();
  // The load follows the tracker's flushes: when the day the last of them built still stands,
  // a flush asked for now would only build it again for the seconds the running session grew,
  // and hand the load to this thread and back once more for it (at every switch). The load reads
  // the day as announced instead.
  startLoad(false, !shared_->tracker->isBuiltDayCurrent());
}

QFuture<void> DataStore::startLoad(bool quiet, bool asksFlush) {
  auto load = std::make_shared<Load>();
  load->sequence = ++nextSequence_;
  load->quiet = quiet;
  load->asksFlush = asksFlush;
  if (!asksFlush) load->awaited.store(1);
  load->promise.start();
  QFuture<void> future = load->promise.future();

  // Step 1 on the main thread. From another thread it is queued ahead of the publish, which
  // the worker can only post later.
  if (QThread::currentThread() == thread()) {
    beginLoad();
  } else {
    QMetaObject::invokeMethod(this, [this] { beginLoad(); }, Qt::QueuedConnection);
  }

  load->store = this;
  static_cast<void>(QtConcurrent::run(&work::loadPool(), [shared = shared_, load] { readBesideFlush(shared, load); }));
  return future;
}

void DataStore::readBesideFlush(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Load>& load) {
  bool flushPosted = false;
  try {
    if (!shared->reached(load->sequence, LoadPoint::started)) return;
    // Days cleared since the last load, by this process or another, are not served from a cache.
    usage::dropCachesIfCleared(shared->pastDays);
    // 2. The one-time clean-up of old summaries.
    if (!shared->purgeDone.load()) shared->purgeDone.store(SharedStore::purgeDailyOnce(shared->stores));

    // 3 and 5 begin: the past days are read here while the main thread flushes the tracker.
    load->early = earlyDays();
    if (load->asksFlush) {
      // No didFlush is posted, so a load never triggers another one. Only the posted call holds
      // the flush's arrival, so that the call dropped unrun (the store went) arrives as well.
      auto flushed = std::make_shared<ArriveOnExit>([shared, load] { arrive(shared, load, false); });
      flushPosted = shared->post([shared, flushed] {
        if (!shared->abandoned.load()) shared->tracker->flush(false);
        flushed->arrive();
      });
      if (!flushPosted) return;
      shared->reached(load->sequence, LoadPoint::flushRequested);
    }
    readEarlyDays(shared->pastDays, load->early, shared->abandoned);
    shared->reached(load->sequence, LoadPoint::pastDaysRead);
  } catch (const std::exception&) {
    // A load that could not finish ends without results; the store keeps what it has.
    load->failed.store(true);
    if (!flushPosted) {
      endLoad(*shared, load, nullptr);
      return;
    }
  }
  arrive(shared, load, true);
}

void DataStore::arrive(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Load>& load, bool onLoadPool) {
  if (load->awaited.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // The store went: the load is dropped, and its future cancelled with the last copy of `load`.
  if (shared->abandoned.load()) return;
  if (onLoadPool) {
    readAfterFlushAndCompute(shared, load);
  } else {
    // The flush arrived last, on the main thread: the rest goes back to the pool.
    static_cast<void>(
        QtConcurrent::run(&work::loadPool(), [shared, load] { readAfterFlushAndCompute(shared, load); }));
  }
}

void DataStore::readAfterFlushAndCompute(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Load>& load) {
  std::shared_ptr<LoadResult> result;
  if (!load->failed.load()) {
    try {
      result = compute(*shared, *load);
    } catch (const std::exception&) {
      // A load that could not finish ends without results; the store keeps what it has.
      result.reset();
    }
  }
  endLoad(*shared, load, std::move(result));
}

void DataStore::endLoad(Shared& shared, const std::shared_ptr<Load>& load, std::shared_ptr<LoadResult> result) {
  if (shared.abandoned.load()) return;
  // Runs only while the store exists; when it went meanwhile, the call is dropped and the load's
  // future is cancelled with the last copy of `load`.
  shared.post([load, stores = shared.stores, result = std::move(result)]() mutable {
    if (load->store) load->store->finishLoad(load->sequence, result);
    load->promise.finish();
    // What the publish replaced went into the result: it is freed off the main thread. After a
    // quiet minute it is freed here instead, and the memory that the flushes and loads before it
    // left free goes back to the system with the stores' cached pages: the program may stay
    // idle for hours, and the next burst of work pays for that only once.
    if (result && load->quiet) {
      result.reset();
      releaseIdleMemory(stores);
      // Once per quiet time, the code and constants the work before it touched are let go of
      // too; the quiet minutes after it touch only the few pages of their own load again.
      if (load->store && load->store->workedSincePagesReleased_) {
        load->store->workedSincePagesReleased_ = false;
        releaseMappedProgramPages();
      }
    } else if (result) {
      work::partsPool().start([dropped = std::move(result)] {});
      if (load->store) load->store->workedSincePagesReleased_ = true;
    }
  });
}

void DataStore::releaseIdleMemory(const Stores& stores) {
  stores.standard().releaseCachedPages();
  // The same store when the suite cannot be opened: released once.
  if (&stores.suite() != &stores.standard()) stores.suite().releaseCachedPages();
  codec::releaseKeptTexts();
  releaseFreeMemory();
}

void DataStore::beginLoad() {
  ++runningLoads_;
  if (runningLoads_ == 1) Q_EMIT isLoadingChanged(true);
}

std::shared_ptr<DataStore::LoadResult> DataStore::compute(Shared& shared, Load& load) {
  // 3. Today as stored after the flush, and 5, the last seven stored days, of which the past
  // ones were read beside the flush.
  const Stores& stores = shared.stores;
  std::optional<StoredDays> stored = readAfterFlush(shared.pastDays, std::move(load.early), shared.abandoned);
  if (!stored || shared.abandoned.load()) return nullptr;
  auto result = std::make_shared<LoadResult>();
  // The heatmap rows of the past days read, as the last load worked them out for the same days.
  KeptRows pastRows;
  {
    std::lock_guard lock(shared.rowsMutex);
    std::vector<std::pair<std::weak_ptr<const PastDay>, std::vector<double>>> kept;
    for (const std::shared_ptr<const PastDay>& day : stored->held) {
      const auto found = std::find_if(shared.pastRows.begin(), shared.pastRows.end(),
                                      [&day](const auto& entry) { return entry.first.lock() == day; });
      std::vector<double> row = found != shared.pastRows.end() ? std::move(found->second) : hourlyHeatmapRow(day->summary);
      pastRows.emplace_back(&day->summary, row);
      kept.emplace_back(day, std::move(row));
    }
    shared.pastRows = std::move(kept);
  }
  {
    // The days the previous load held are let go off the lock.
    std::vector<std::shared_ptr<const PastDay>> previous;
    std::lock_guard lock(shared.heldMutex);
    previous.swap(shared.heldDays);
    shared.heldDays = std::move(stored->held);
  }
  // 4. Rebuilt with the current category rules.
  DailySummary today;
  if (stored->todayRebuilt) {
    today = std::move(*stored->todayRebuilt);
    if (today.hasData()) today.id = newId();
  } else {
    today = stored->today ? std::move(*stored->today) : DailySummary::empty(clock::now());
    if (today.hasData()) {
      today = SummaryBuilder::buildDailySummary(Categorizer::recategorize(today.appUsageRecords, stores.standard()),
                                                today.date, stores.standard());
    }
  }

  // 5. The last seven stored days (a stored copy of today among them), rebuilt.
  DayList recent = std::move(stored->recent);
  const std::vector<std::optional<FocusScoreBreakdown>> recentParts = std::move(stored->recentParts);

  // 6. Today's switches.
  std::vector<ContextSwitchEvent> events = contextSwitchEvents(today.appUsageRecords);
  result->switchStats = appSwitchStats(today.appUsageRecords, events);

  // 7. Today's score parts.
  FocusScoreBreakdown todayParts;
  if (today.hasData()) {
    todayParts = focusScoreParts(today.appUsageRecords, events);
    today.focusScore = todayParts.total();
  }
  // The chains take the switches last, moved rather than copied.
  result->switchChains = groupSwitchChains(std::move(events), kChainWindow);

  // 8. One history entry per earlier day with screen time, then today.
  std::vector<const DailySummary*> pastActive;
  for (size_t i = 0; i < recent.size(); ++i) {
    const DailySummary& day = recent[i];
    if (!day.hasData() || calendar::isToday(day.date)) continue;
    pastActive.push_back(&day);
    // The parts were worked out beside the rebuild (unless the day turned past only now).
    const FocusScoreBreakdown parts = recentParts[i] ? *recentParts[i] : partsOf(day);
    result->scoreHistory.push_back(historyEntry(day.date, parts));
  }
  if (today.hasData()) result->scoreHistory.push_back(historyEntry(today.date, todayParts));

  // 9. Streaks over the older days and this week.
  std::optional<std::vector<FocusScoreHistory>> older = keptOlderScoreHistory(shared);
  if (!older) return nullptr;
  std::vector<FocusScoreHistory> allHistory = std::move(*older);
  allHistory.insert(allHistory.end(), result->scoreHistory.begin(), result->scoreHistory.end());
  result->focusStreaks = computeFocusStreaks(allHistory);

  // 10. Tips.
  result->coachingTips = makeCoachingTips(today, recent, stored->pastHours);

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
  // The rows, the days they describe and the week's start come from one reading of the clock
  // and of the week's first day.
  result->hourlyHeatmapWeek = weekDates(clock::now(), stores.standard());
  result->hourlyHeatmapData = hourlyHeatmap(today, recent, result->hourlyHeatmapWeek, pastRows);

  // 13. The weekly summary: the calendar week's start, the last seven days' data.
  WeeklySummary& weekly = result->weeklySummary;
  weekly.id = newId();
  weekly.weekStartDate = result->hourlyHeatmapWeek.front();
  weekly.days = std::move(recent);
  weekly.weeklyFocusScore = weeklyFocusScore;
  weekly.totalProductiveTime = totalProductiveTime;
  weekly.totalContextSwitches = totalContextSwitches;
  weekly.topInsight = result->coachingTips.empty() ? QString() : result->coachingTips.front().body;
  weekly.coachingTips = result->coachingTips;

  result->today = std::move(today);

  if (!shared.reached(load.sequence, LoadPoint::beforePublish)) return nullptr;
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
  // 1. The published values. A result is made for one publish and dropped right after it (it
  // is never shared or const), so its values are swapped in rather than copied on the main
  // thread; the previous ones leave with it.
  LoadResult& incoming = const_cast<LoadResult&>(result);
  std::swap(todaySummary_, incoming.today);
  std::swap(weeklySummary_, incoming.weeklySummary);
  std::swap(scoreHistory_, incoming.scoreHistory);
  focusStreaks_ = result.focusStreaks;
  std::swap(switchChains_, incoming.switchChains);
  std::swap(switchStats_, incoming.switchStats);
  std::swap(coachingTips_, incoming.coachingTips);
  std::swap(topProductiveApps_, incoming.topProductiveApps);
  std::swap(topDistractingApps_, incoming.topDistractingApps);
  std::swap(hourlyHeatmapData_, incoming.hourlyHeatmapData);
  std::swap(hourlyHeatmapWeek_, incoming.hourlyHeatmapWeek);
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
  SharedStore::saveSnapshot(shared_->stores.suite(), snapshot, widgetCenter_);

  // 4 and 5. Goal alerts, then the low-score notification.
  if (notifier_ != nullptr) {
    checkGoalAlerts(shared_->stores.standard(), today, *notifier_);
    checkLowScoreNotification(shared_->stores.standard(), today, *notifier_);
  }
}

namespace {
// Whether the summary stored under today's key counts for nothing in the older score history:
// the tracker built it, dated after the cutoff, and nothing else wrote it since.
bool todayLeftOut(PastDays& pastDays, Date dayStart, Date cutoff) {
  const std::optional<Date> built = pastDays.writtenDay().summaryDate(calendar::dailySummaryKey(dayStart));
  return built && !(*built < cutoff);
}

Date olderCutoff(Date dayStart) { return calendar::addDays(dayStart, -6).value_or(dayStart); }
}  // namespace

std::optional<std::vector<FocusScoreHistory>> DataStore::keptOlderScoreHistory(Shared& shared) {
  PastDays& pastDays = shared.pastDays;
  const Date dayStart = calendar::startOfDay(clock::now());
  const Date cutoff = olderCutoff(dayStart);
  // Taken before anything is read: a write meanwhile makes what is read here stale at once.
  const uint64_t stamp = pastDays.stamp();
  // Today's key is rewritten at every tick of the flush timer; its writes change nothing here
  // while what it holds is left out.
  const bool leftOut = todayLeftOut(pastDays, dayStart, cutoff);
  const QString todayText = calendar::dayText(dayStart);
  const auto otherDay = [&todayText](const QString& dayText) { return dayText != todayText; };
  {
    std::lock_guard lock(shared.olderMutex);
    if (leftOut && shared.older && shared.older->dayStart == dayStart &&
        !pastDays.writtenSince(shared.older->stamp, otherDay)) {
      return shared.older->history;
    }
  }
  std::optional<std::vector<FocusScoreHistory>> history = olderScoreHistory(pastDays, shared.abandoned);
  if (history && leftOut && todayLeftOut(pastDays, dayStart, cutoff) &&
      calendar::startOfDay(clock::now()) == dayStart) {
    std::lock_guard lock(shared.olderMutex);
    // A load that read before a newer one's stamp does not replace what that one kept.
    if (!shared.older || shared.older->stamp <= stamp) shared.older = Shared::OlderHistory{dayStart, stamp, *history};
  }
  return history;
}

std::vector<FocusScoreHistory> DataStore::olderScoreHistory(PastDays& pastDays) {
  const std::atomic<bool> never{false};
  return olderScoreHistory(pastDays, never).value_or(std::vector<FocusScoreHistory>{});
}

std::optional<std::vector<FocusScoreHistory>> DataStore::olderScoreHistory(PastDays& pastDays,
                                                                           const std::atomic<bool>& abandoned) {
  const Date dayStart = calendar::startOfDay(clock::now());
  const Date cutoff = olderCutoff(dayStart);
  // The stored summaries of today and the 364 days before it (as
  // SharedStore::loadRecentDailySummaries(365) reads them), used as stored: the older days are
  // not rebuilt from their record lists. The past days keep each day's date and parts; the days
  // they do not hold are read, decoded and scored side by side on the pool.
  constexpr int kDays = 365;
  struct OlderDay {
    Date date;  // the day asked for
    StoredDayScore score;
  };
  // The year's days and their texts are worked out once a day: the calendar arithmetic of a
  // year of days costs more than looking up the days kept.
  struct Year {
    std::mutex mutex;
    std::optional<Date> dayStart;
    std::vector<Date> dates;
    std::vector<QString> texts;
  };
  static Year* const year = new Year;  // never destroyed: used from any thread
  std::vector<Date> dates;
  std::vector<QString> texts;
  {
    std::lock_guard lock(year->mutex);
    if (year->dayStart != dayStart) {
      year->dates.clear();
      year->texts.clear();
      for (int offset = 0; offset > -kDays; --offset) {
        if (const std::optional<Date> date = calendar::addDays(dayStart, offset)) {
          year->dates.push_back(*date);
          year->texts.push_back(calendar::dayText(*date));
        }
      }
      year->dayStart = dayStart;
    }
    dates = year->dates;
    texts = year->texts;
  }
  std::vector<OlderDay> days;
  days.reserve(dates.size());
  for (const Date date : dates) days.push_back({date, {}});
  std::vector<std::optional<StoredDayScore>> kept = pastDays.findStoredScores(texts);
  std::vector<OlderDay*> unread;
  for (size_t i = 0; i < days.size(); ++i) {
    if (kept[i]) {
      days[i].score = std::move(*kept[i]);
    } else {
      unread.push_back(&days[i]);
    }
  }
  // Today's summary is rewritten at every tick of the flush timer, which drops it from the past
  // days, and only a summary dated before the cutoff counts: when the day the tracker built under
  // today's key is dated after it, what is stored there is too, and is not read and decoded again
  // at every load to be left out.
  if (todayLeftOut(pastDays, dayStart, cutoff)) {
    const QString todayKey = calendar::dailySummaryKey(dayStart);
    std::erase_if(unread, [&todayKey](const OlderDay* day) { return calendar::dailySummaryKey(day->date) == todayKey; });
  }
  work::forEachOnParts(unread, [&abandoned, &pastDays](OlderDay* day) {
    if (!abandoned.load()) day->score = pastDays.storedScore(day->date);
  });
  if (abandoned.load()) return std::nullopt;
  std::vector<const OlderDay*> present;
  for (const OlderDay& day : days) {
    if (day.score.storedDate) present.push_back(&day);
  }
  std::stable_sort(present.begin(), present.end(), [](const OlderDay* a, const OlderDay* b) {
    return *a->score.storedDate < *b->score.storedDate;
  });
  std::vector<FocusScoreHistory> history;
  for (const OlderDay* day : present) {
    // Those with screen time, before the last seven days.
    if (day->score.parts && *day->score.storedDate < cutoff) {
      history.push_back(historyEntry(*day->score.storedDate, *day->score.parts));
    }
  }
  return history;
}

}  // namespace tamsindor
