#pragma once
// The observable store of computed data that every screen reads: today's summary, the recent
// days, the score history, streaks, switch statistics and chains, coaching tips, the top
// applications and the hour-by-day heatmap. One instance lives on the main thread; it reloads
// after the tracker's flushes (debounced), once a minute, and whenever a screen asks.
//
// A load reads and computes on the load pool and publishes on the main thread. It runs in two
// phases: the first reads the past days on the pool while the main thread runs the tracker's
// flush, and whichever of the two ends last starts the second (today as the flush left it, the
// rest of the week, everything computed from it) on the pool. No thread waits for another: the
// main thread never waits for a load, nor a load for the main thread. Await a load through its
// future or loadFinished() with an event loop running, never by blocking.
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/analytics.h"
#include "core/model.h"
#include "core/stores.h"

namespace tamsindor {

class ActivityTracker;
class Defaults;
class PastDays;
class Notifier;
class WidgetCenter;

using AppSeconds = std::pair<QString, double>;

// The seven days (start of week + 0..6 calendar days) of the week holding `date`, the week
// starting as the preference in `store` (the standard defaults) says.
std::vector<Date> weekDates(Date date, Defaults& store);
// Stable sort by seconds, largest first.
void sortBySecondsDescending(std::vector<AppSeconds>& pairs);
// One day's row of the hour-by-day heatmap: the share of each clock hour spent in productive
// applications.
std::vector<double> hourlyHeatmapRow(const DailySummary& day);

class DataStore : public QObject {
  Q_OBJECT

 public:
  // Points of a load's worker at which Options::loadHook is called.
  enum class LoadPoint {
    started,         // on the worker, before anything is read
    flushRequested,  // the tracker's flush was handed to the main thread, which may not have run it yet
                     // (not reached by a load after the tracker's flushes that asks for none)
    pastDaysRead,    // the past days were read and rebuilt beside the flush (run or not), at the end of
                     // the first phase
    beforePublish,   // everything computed, before the publish is handed to the main thread
  };

  struct Options {
    // The tracker to flush before reading and whose flushes trigger reloads; the store reads
    // the stores it records into, through the tracker's past days. Required: the constructor
    // throws std::invalid_argument without one. Must outlive the store.
    ActivityTracker* tracker = nullptr;
    // Where the goal alerts and the low-score notification of each publish go; none: they are
    // not checked. Must outlive the store and the answers it asks of it.
    Notifier* notifier = nullptr;
    // What is asked to reload the desktop widget when a publish changes what it shows; none:
    // nothing is asked (the snapshot is stored all the same). Must outlive the store.
    WidgetCenter* widgetCenter = nullptr;
    // Follow the tracker's flushes and start the refresh timer.
    bool startTimers = true;
    // Start the first load from the constructor.
    bool loadAtStart = true;
    // Period of the refresh timer.
    std::chrono::milliseconds refreshInterval{60000};
    // Called on a load's worker thread with the load's sequence number (1, 2, ... per store)
    // at each LoadPoint; tests hold a load here. Empty in the application.
    std::function<void(uint64_t load, LoadPoint point)> loadHook;
  };

  // After the last of a burst of tracker flushes, the quiet time before a reload.
  static constexpr int kFlushDebounceMilliseconds = 500;
  // A refresh tick reloads only when more than this has passed since the last publish, so a
  // tick right after a flush-triggered load does nothing.
  static constexpr double kRefreshMinimumAge = 55.0;
  // Switch events closer than this belong to one chain.
  static constexpr double kChainWindow = 600.0;

  // With the default options, the application's store: follows the tracker's flushes,
  // refreshes every minute and starts a first load at once.
  explicit DataStore(Options options, QObject* parent = nullptr);
  // Does not wait for running loads: they stop at their next step, publish nothing and their
  // futures are cancelled.
  ~DataStore() override;

  // --- Published values (main thread) ---
  const DailySummary& todaySummary() const { return todaySummary_; }
  const WeeklySummary& weeklySummary() const { return weeklySummary_; }
  const std::vector<FocusScoreHistory>& scoreHistory() const { return scoreHistory_; }
  FocusStreaks focusStreaks() const { return focusStreaks_; }
  const std::vector<AppSwitchStats>& switchStats() const { return switchStats_; }
  const std::vector<SwitchChain>& switchChains() const { return switchChains_; }
  const std::vector<CoachingTip>& coachingTips() const { return coachingTips_; }
  // True while any load runs.
  bool isLoading() const { return runningLoads_ > 0; }
  // True from the first publish on.
  bool hasEverLoaded() const { return hasEverLoaded_; }
  const std::vector<AppSeconds>& topProductiveApps() const { return topProductiveApps_; }
  const std::vector<AppSeconds>& topDistractingApps() const { return topDistractingApps_; }
  const std::vector<std::vector<double>>& hourlyHeatmapData() const { return hourlyHeatmapData_; }
  // The seven dates whose rows hourlyHeatmapData() holds (the week of the last load), so that a
  // screen names the rows' own days even after the week turned; empty before the first load.
  const std::vector<Date>& hourlyHeatmapWeek() const { return hourlyHeatmapWeek_; }
  // The instant of the last publish; the distant past before the first.
  Date lastLoadDate() const { return lastLoadDate_; }
  // The stores it reads and their past days (the tracker's), for the screens that read past
  // days of their own (any thread).
  const Stores& stores() const;
  PastDays& pastDays() const;

  // --- Derived values (main thread) ---
  // Minutes lost to the current switch chains.
  double totalSwitchCostMinutes() const;
  // Today's switches against the mean of the other recent days with screen time, in percent;
  // none without such days or when their mean is 0.
  std::optional<double> switchesVsAverage() const;

  // Recomputes and publishes everything. Returns at once from any thread; the future finishes
  // on the main thread once the load has published or been dropped (a later-started load
  // published first, or the store went away).
  QFuture<void> loadData();
  // (Re)starts the refresh timer.
  void startRefreshTimer();

  // --- The timers (main thread) ---
  // What the refresh timer does at each tick: a load, when more than kRefreshMinimumAge has
  // passed since the last publish and no load runs.
  void refreshTick();
  // What ends the quiet time after the tracker's last flush: a load, which asks the tracker for a
  // flush first only when something changed since that flush (ActivityTracker::isBuiltDayCurrent()).
  void flushDebounceElapsed();
  // True while the quiet time after a flush runs, that is while a load is due without having
  // started; tests read the timers instead of waiting for them.
  bool isReloadScheduled() const { return flushDebounce_.isActive(); }
  const QTimer& flushDebounceTimer() const { return flushDebounce_; }
  const QTimer& refreshTimer() const { return refreshTimer_; }

  // --- The load's steps, usable on any thread ---
  // Seconds per appName of the records in `categories`, longest first.
  static std::vector<AppSeconds> topApps(const std::vector<AppUsageRecord>& records,
                                         const std::vector<AppCategory>& categories);
  // Seven rows (the days of the current week, as weekDates() with `store` counts them) of 24
  // productive-hour shares (0-1).
  static std::vector<std::vector<double>> hourlyHeatmap(const DailySummary& today,
                                                        const DayList& recent, Defaults& store);
  // The same for the days of `week`, one row each.
  static std::vector<std::vector<double>> hourlyHeatmap(const DailySummary& today,
                                                        const DayList& recent,
                                                        const std::vector<Date>& week);
  // Rows already worked out, each for the day at that address.
  using KeptRows = std::vector<std::pair<const DailySummary*, std::vector<double>>>;
  // The same, taking the row of a day in `kept` from there.
  static std::vector<std::vector<double>> hourlyHeatmap(const DailySummary& today, const DayList& recent,
                                                        const std::vector<Date>& week, const KeptRows& kept);
  // A stored day rebuilt from its stored record list (or its own records) with the current
  // category rules and minimum session length, all read from `standard`.
  static DailySummary summaryForPastDay(Defaults& standard, const DailySummary& stored);
  // The summary `stores` hold for the day holding `date`; when it is missing or does not decode
  // but the day's records are stored, the summary built from those records. None without
  // either.
  static std::optional<DailySummary> storedDaySummary(const Stores& stores, Date date);
  // The past day holding `date` as every reader of past days shows it (read afresh from
  // `pastDays`' stores, never kept): storedDaySummary() of it
  // passed through summaryForPastDay(), so a day whose summary is missing or does not decode
  // still counts when its records do. Each stored value is read once, and the records embedded
  // in the summary are built only when the day's record list is missing or does not decode.
  // `scoreParts`, when given, receives the parts the day was scored with whenever the result
  // has screen time. None when the day has neither a readable summary nor stored records.
  static std::optional<DailySummary> pastDaySummary(PastDays& pastDays, Date date,
                                                    FocusScoreBreakdown* scoreParts = nullptr);
  // The score history of the stored days before the last seven, oldest first, from
  // `pastDays` (core/past_days.h), which read and score each day once until it is written.
  static std::vector<FocusScoreHistory> olderScoreHistory(PastDays& pastDays);
  // The same, for a load: none when `abandoned` was set before the history was complete.
  static std::optional<std::vector<FocusScoreHistory>> olderScoreHistory(PastDays& pastDays,
                                                                         const std::atomic<bool>& abandoned);

 Q_SIGNALS:
  // The published values changed (once per publish).
  void changed();
  void isLoadingChanged(bool isLoading);
  // A load ended: `published` is false when its results were dropped.
  void loadFinished(bool published);

 private:
  struct LoadResult;
  struct Shared;
  struct Load;

  // The first phase of a load, on the load pool: steps 2 and 3 up to the flush, which it hands
  // to the main thread, and the past days of step 5, read meanwhile.
  static void readBesideFlush(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Load>& load);
  // One of the first phase and the flush ended (on the load pool or the main thread); the last
  // of the two starts the second phase on the load pool, unless the store went.
  static void arrive(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Load>& load, bool onLoadPool);
  // The second phase, on the load pool: compute(), then the publish handed to the main thread.
  static void readAfterFlushAndCompute(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Load>& load);
  // Steps 3 to 15 after the flush; none when the store is going away.
  static std::shared_ptr<LoadResult> compute(Shared& shared, Load& load);
  // olderScoreHistory() for a load: what the previous load worked out, while none of the days it
  // was read from was written since.
  static std::optional<std::vector<FocusScoreHistory>> keptOlderScoreHistory(Shared& shared);
  // Hands `result` (none: the load failed) to the main thread to publish, while the store exists.
  static void endLoad(Shared& shared, const std::shared_ptr<Load>& load, std::shared_ptr<LoadResult> result);
  // loadData(); `quiet` for a refresh tick's load, which releases idle memory afterwards;
  // without `asksFlush`, the load reads today as the tracker's last flush announced it.
  QFuture<void> startLoad(bool quiet, bool asksFlush = true);
  // Gives back what an idle program need not hold: the stores' cached pages and the freed
  // memory the allocator keeps.
  static void releaseIdleMemory(const Stores& stores);
  void beginLoad();
  void finishLoad(uint64_t sequence, const std::shared_ptr<LoadResult>& result);
  void publishSnapshot(const LoadResult& result);

  // Published values.
  DailySummary todaySummary_;
  WeeklySummary weeklySummary_;
  std::vector<FocusScoreHistory> scoreHistory_;
  FocusStreaks focusStreaks_;
  std::vector<AppSwitchStats> switchStats_;
  std::vector<SwitchChain> switchChains_;
  std::vector<CoachingTip> coachingTips_;
  bool hasEverLoaded_ = false;
  std::vector<AppSeconds> topProductiveApps_;
  std::vector<AppSeconds> topDistractingApps_;
  std::vector<std::vector<double>> hourlyHeatmapData_;
  std::vector<Date> hourlyHeatmapWeek_;
  QTimer refreshTimer_;
  QTimer flushDebounce_;
  Date lastLoadDate_ = Date::distantPast();
  // A load other than a quiet minute's published since the program's pages were last let go of.
  bool workedSincePagesReleased_ = true;

  std::chrono::milliseconds refreshInterval_;
  // Loads started and not yet ended (main thread).
  int runningLoads_ = 0;
  // The highest sequence number that has published (main thread).
  uint64_t publishedSequence_ = 0;
  std::atomic<uint64_t> nextSequence_{0};
  Notifier* notifier_ = nullptr;
  WidgetCenter* widgetCenter_ = nullptr;
  // The main-thread target of what the loads hand over: their flushes and publishes.
  QObject flushHop_;
  // What the workers share with the store; outlives it while workers run.
  std::shared_ptr<Shared> shared_;
};

}  // namespace tamsindor
