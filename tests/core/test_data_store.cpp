// The data store against real stored values: what a load publishes, how stored days are
// rebuilt, the older score history and its cache, overlapping loads, and what starts a load
// (the tracker's flushes, debounced, and the refresh timer).
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/data_store.h"
#include "core/past_days.h"
#include "core/past_days.h"
#include "core/goals.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "core/tracker.h"
#include "core/work_pools.h"
#include "platform/notifier.h"
#include "platform/widget_center.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using tamsindor::testing::FakeIdleClock;
using tamsindor::testing::FakeWorkspace;

namespace {

Date local(int month, int day, int hour = 0, int minute = 0) {
  return Date::fromQDateTime(QDateTime(QDate(2025, month, day), QTime(hour, minute), Qt::LocalTime));
}

// Wednesday 12 March 2025, 15:00 in Berlin.
const int kTodayDay = 12;
Date day(int d, int hour = 0) { return local(3, d, hour); }

const QString kEditor = QStringLiteral("com.example.editor");
const QString kNotes = QStringLiteral("com.example.notes");
const QString kVideo = QStringLiteral("com.example.video");

// A record filed the way the tracker files it (by the overrides the tests store).
AppUsageRecord rec(const QString& bundle, Date start, double seconds) {
  AppUsageRecord r;
  r.id = newId();
  r.bundleIdentifier = bundle;
  r.appName = bundle.section(QLatin1Char('.'), -1);
  r.appName[0] = r.appName[0].toUpper();
  r.category = bundle == kEditor  ? AppCategory::productive
               : bundle == kVideo ? AppCategory::entertainment
                                  : AppCategory::neutral;
  r.startTime = start;
  r.endTime = start + seconds;
  r.sessionDuration = seconds;
  return r;
}

// A day of one productive session from 9:00, a neutral one a minute after it and, when asked,
// a distracting one a minute after that. No two sessions are close enough to be a switch
// event; each change of application counts as a context switch of the day.
std::vector<AppUsageRecord> workDay(int d, double productive, double neutral = 600, double distracting = 0) {
  std::vector<AppUsageRecord> records;
  Date t = day(d, 9);
  records.push_back(rec(kEditor, t, productive));
  t = t + productive + 60;
  if (neutral > 0) {
    records.push_back(rec(kNotes, t, neutral));
    t = t + neutral + 60;
  }
  if (distracting > 0) records.push_back(rec(kVideo, t, distracting));
  return records;
}

// `switches` context switches: alternating applications, two minutes each, 40 s apart.
std::vector<AppUsageRecord> switchingDay(int d, int switches) {
  std::vector<AppUsageRecord> records;
  Date t = day(d, 9);
  for (int i = 0; i <= switches; ++i) {
    records.push_back(rec(i % 2 == 0 ? kEditor : kNotes, t, 120));
    t = t + 160;
  }
  return records;
}

// A notifier that is always authorised and shows every request at once.
class RecordingNotifier final : public Notifier {
 public:
  std::vector<NotificationRequest> requests;
  void queryAuthorization(AuthorizationHandler done) override { done(true); }
  void add(const NotificationRequest& request, CompletionHandler done) override {
    requests.push_back(request);
    if (done) done(std::nullopt);
  }
};

// Counts the widget's reloads it is asked for.
class CountingWidgetCenter final : public WidgetCenter {
 public:
  int reloads = 0;
  void reloadAllTimelines() override { ++reloads; }
};

// Holds a load's worker until opened; opened for good when the test ends, so a failed
// assertion never leaves a worker waiting for ever.
struct Gate {
  QSemaphore reached;
  QSemaphore released;
  std::atomic<bool> open{false};
  void hold() {
    reached.release();
    if (!open.load()) released.acquire();
  }
  void openAll() {
    open.store(true);
    released.release(1000);
  }
};

// Waits for the semaphore with the event loop running: a load's flush needs this thread.
bool acquire(QSemaphore& semaphore, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!semaphore.tryAcquire()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(2);
  }
  return true;
}

bool finishes(const QFuture<void>& future, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!future.isFinished()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(2);
  }
  return true;
}

class DataStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    setNow(local(3, kTodayDay, 15));
    store.pastDays().clear();
    // The one-time clean-up has run: past days stored by a test stay.
    store.standard().set(SharedStore::kPurgedKey, true);
    Categorizer::saveCategoryOverrides(store.standard(), {{kEditor, AppCategory::productive},
                                                 {kNotes, AppCategory::neutral},
                                                 {kVideo, AppCategory::entertainment}});
    tracker = std::make_unique<ActivityTracker>(workspace, idle, store.pastDays());
  }
  void TearDown() override {
    tracker.reset();
    clock::setNowProviderForTesting({});
  }

  void setNow(Date now) {
    now_.store(now.secondsSinceReference);
    clock::setNowProviderForTesting([this] { return Date(now_.load()); });
  }
  Date now() const { return Date(now_.load()); }

  DataStore::Options quiet() {
    DataStore::Options options;
    options.tracker = tracker.get();
    options.notifier = &notifier;
    options.widgetCenter = &widgets;
    options.startTimers = false;
    options.loadAtStart = false;
    return options;
  }

  // The summary of `records` stored for their day, as the tracker stores it.
  DailySummary storeDay(int d, const std::vector<AppUsageRecord>& records, bool withRecordList = true) {
    const DailySummary summary = SummaryBuilder::buildDailySummary(records, day(d, 12), store.standard());
    EXPECT_TRUE(SharedStore::saveDailySummary(store.suite(), summary));
    if (withRecordList) {
      EXPECT_TRUE(store.standard().set(calendar::trackerDayKey(day(d)), codec::encode(records)));
    }
    return summary;
  }

  std::optional<SharedStore::WidgetSnapshot> storedSnapshot() {
    const auto data = store.suite().dataValue(SharedStore::kSnapshotKey);
    return data ? codec::decodeWidgetSnapshot(*data) : std::nullopt;
  }

  void load(DataStore& dataStore) { ASSERT_TRUE(finishes(dataStore.loadData())); }

  TempStore store;
  std::atomic<double> now_{0.0};
  RecordingNotifier notifier;
  CountingWidgetCenter widgets;
  FakeWorkspace workspace;
  FakeIdleClock idle;
  std::unique_ptr<ActivityTracker> tracker;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// What a load publishes

TEST_F(DataStoreTest, WithoutStoredDataTheFirstLoadPublishesAnEmptyDay) {
  DataStore::Options options = quiet();
  options.loadAtStart = true;
  DataStore dataStore(options);
  QSignalSpy finished(&dataStore, &DataStore::loadFinished);

  // Before the first publish: the initial values, and the load under way.
  EXPECT_FALSE(dataStore.hasEverLoaded());
  EXPECT_TRUE(dataStore.isLoading());
  EXPECT_TRUE(dataStore.hourlyHeatmapData().empty());
  EXPECT_EQ(dataStore.focusStreaks(), FocusStreaks{});
  EXPECT_TRUE(dataStore.weeklySummary().topInsight.isEmpty());
  EXPECT_EQ(dataStore.weeklySummary().weekStartDate, day(10));
  EXPECT_EQ(dataStore.lastLoadDate(), Date::distantPast());

  ASSERT_TRUE(finished.wait(10000));
  EXPECT_TRUE(finished.front().at(0).toBool());
  EXPECT_TRUE(dataStore.hasEverLoaded());
  EXPECT_FALSE(dataStore.isLoading());
  EXPECT_EQ(dataStore.lastLoadDate(), now());

  const DailySummary& today = dataStore.todaySummary();
  EXPECT_EQ(today.date, now());
  EXPECT_EQ(today.totalScreenTime, 0.0);
  EXPECT_EQ(today.focusScore, 0);
  EXPECT_TRUE(today.appUsageRecords.empty());
  const WeeklySummary& week = dataStore.weeklySummary();
  EXPECT_TRUE(week.days.empty());
  EXPECT_EQ(week.weeklyFocusScore, 0);
  EXPECT_TRUE(week.topInsight.isEmpty());
  EXPECT_TRUE(week.coachingTips.empty());
  EXPECT_TRUE(dataStore.coachingTips().empty());
  EXPECT_TRUE(dataStore.scoreHistory().empty());
  EXPECT_TRUE(dataStore.topProductiveApps().empty());
  EXPECT_TRUE(dataStore.topDistractingApps().empty());
  EXPECT_EQ(dataStore.hourlyHeatmapData(), std::vector<std::vector<double>>(7, std::vector<double>(24, 0.0)));
  EXPECT_EQ(dataStore.totalSwitchCostMinutes(), 0.0);
  EXPECT_EQ(dataStore.switchesVsAverage(), std::nullopt);

  const auto snapshot = storedSnapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->hasData, false);
  EXPECT_EQ(snapshot->score, 0);
  EXPECT_EQ(snapshot->scoreLabel, QStringLiteral("Needs Work"));
  EXPECT_EQ(snapshot->weekScores, std::vector<int64_t>{});
  EXPECT_EQ(snapshot->updatedAt, now());
}

TEST_F(DataStoreTest, AStoreIsNotMadeWithoutItsTracker) {
  DataStore::Options options = quiet();
  options.tracker = nullptr;
  EXPECT_THROW(DataStore{options}, std::invalid_argument);
}

TEST_F(DataStoreTest, ALoadFlushesTheRunningSessionWithoutAnnouncingIt) {
  workspace.activate(tamsindor::testing::runningApp(kEditor, QStringLiteral("Editor")));
  setNow(now() + 600);
  QSignalSpy flushes(tracker.get(), &ActivityTracker::didFlush);
  DataStore dataStore(quiet());

  load(dataStore);

  EXPECT_DOUBLE_EQ(dataStore.todaySummary().totalScreenTime, 600.0);
  EXPECT_DOUBLE_EQ(dataStore.todaySummary().productiveTime, 600.0);
  ASSERT_EQ(dataStore.topProductiveApps().size(), 1u);
  EXPECT_EQ(dataStore.topProductiveApps()[0], AppSeconds(QStringLiteral("Editor"), 600.0));
  EXPECT_EQ(flushes.count(), 0);
}

TEST_F(DataStoreTest, PastDaysAreRebuiltFromTheirRecordListsOrTheirOwnRecords) {
  // Sunday: the record list holds more than the summary kept.
  storeDay(9, workDay(9, 3000));
  store.standard().set(calendar::trackerDayKey(day(9)), codec::encode(workDay(9, 5000)));
  // Monday: no record list; the summary's records were filed under another category then.
  std::vector<AppUsageRecord> monday = workDay(10, 4000);
  for (AppUsageRecord& r : monday) r.category = AppCategory::distracting;
  DailySummary mondayStored = DailySummary::empty(day(10, 12));
  mondayStored.totalScreenTime = 1.0;
  mondayStored.distractingTime = 1.0;
  mondayStored.appUsageRecords = monday;
  ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), mondayStored));
  // Tuesday: the record list is broken.
  storeDay(11, workDay(11, 2000), false);
  store.standard().set(calendar::trackerDayKey(day(11)), QByteArray("[{\"id\": 1"));
  // Saturday: no screen time; kept exactly as stored.
  DailySummary saturday = DailySummary::empty(day(8, 12));
  saturday.contextSwitches = 3;
  saturday.focusScore = 12;
  ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), saturday));
  // Thursday: the summary is gone, the records are not. Friday: the summary does not decode.
  store.standard().set(calendar::trackerDayKey(day(6)), codec::encode(workDay(6, 1500)));
  store.standard().set(calendar::trackerDayKey(day(7)), codec::encode(workDay(7, 2500)));
  store.suite().set(calendar::dailySummaryKey(day(7)), QByteArray("{\"id\":"));

  DataStore dataStore(quiet());
  load(dataStore);

  const DayList& days = dataStore.weeklySummary().days;
  ASSERT_EQ(days.size(), 6u);
  for (const int d : {6, 7}) {
    SCOPED_TRACE(d);
    const DailySummary& rebuilt = days[static_cast<size_t>(d - 6)];
    EXPECT_EQ(rebuilt.date, calendar::startOfDay(day(d)));
    EXPECT_DOUBLE_EQ(rebuilt.productiveTime, d == 6 ? 1500.0 : 2500.0);
    EXPECT_EQ(rebuilt.appUsageRecords.size(), 2u);
  }
  EXPECT_EQ(dataStore.scoreHistory().size(), 5u);
  EXPECT_EQ(days[2], saturday);
  EXPECT_DOUBLE_EQ(days[3].productiveTime, 5000.0);
  EXPECT_DOUBLE_EQ(days[4].productiveTime, 4000.0);
  EXPECT_DOUBLE_EQ(days[4].distractingTime, 0.0);
  EXPECT_DOUBLE_EQ(days[4].totalScreenTime, 4600.0);
  EXPECT_DOUBLE_EQ(days[5].productiveTime, 2000.0);
  for (size_t i = 0; i < days.size(); ++i) {
    if (i != 2) {
      EXPECT_EQ(days[i].appUsageRecords.front().category, AppCategory::productive) << i;
    }
  }
  // The week holds the past days that every other reader gets, not copies of them.
  for (size_t i = 0; i < days.size(); ++i) {
    const std::shared_ptr<const PastDay> past = dataStore.pastDays().find(days[i].date);
    ASSERT_NE(past, nullptr) << i;
    EXPECT_EQ(&days[i], &past->summary) << i;
  }
  // Rebuilt in memory only.
  EXPECT_DOUBLE_EQ(SharedStore::loadDailySummary(store.suite(), day(10))->distractingTime, 1.0);
  EXPECT_DOUBLE_EQ(SharedStore::loadDailySummary(store.suite(), day(9))->productiveTime, 3000.0);
}

TEST_F(DataStoreTest, TheWeekScoresHistoryTotalsSnapshotAndAlerts) {
  // Scores 60, 71 and 80 before today; today 76 (a distracting stretch costs four points).
  storeDay(9, workDay(9, 2600));
  storeDay(10, workDay(10, 5100));
  storeDay(11, workDay(11, 7300));
  storeDay(kTodayDay, workDay(kTodayDay, 7300, 0, 1190), false);
  Goal goal{newId(), QStringLiteral("Deep Work"), 2.0, AppCategory::productive, true, QStringLiteral("brain"), 0.0};
  saveGoals(store.standard(), {goal});

  DataStore dataStore(quiet());
  QSignalSpy changed(&dataStore, &DataStore::changed);
  load(dataStore);

  std::vector<int64_t> scores;
  for (const FocusScoreHistory& entry : dataStore.scoreHistory()) scores.push_back(entry.score);
  EXPECT_EQ(scores, (std::vector<int64_t>{60, 71, 80, 76}));
  ASSERT_EQ(dataStore.scoreHistory().size(), 4u);
  EXPECT_EQ(dataStore.scoreHistory().back().date, dataStore.todaySummary().date);
  EXPECT_EQ(dataStore.scoreHistory().back().breakdown.distractionScore, 21);
  EXPECT_EQ(dataStore.todaySummary().focusScore, 76);

  const WeeklySummary& week = dataStore.weeklySummary();
  EXPECT_EQ(week.weeklyFocusScore, 72);  // 71.75
  EXPECT_DOUBLE_EQ(week.totalProductiveTime, 2600.0 + 5100.0 + 7300.0 + 7300.0);
  EXPECT_EQ(week.totalContextSwitches, 4);
  // The stored copy of today is among the days.
  EXPECT_EQ(week.days.size(), 4u);
  EXPECT_EQ(week.weekStartDate, day(10));
  EXPECT_EQ(week.topInsight, week.coachingTips.empty() ? QString() : week.coachingTips.front().body);
  EXPECT_EQ(dataStore.focusStreaks(), (FocusStreaks{3, 3}));
  EXPECT_EQ(dataStore.topDistractingApps(), (std::vector<AppSeconds>{{QStringLiteral("Video"), 1190.0}}));
  EXPECT_EQ(changed.count(), 1);

  const auto snapshot = storedSnapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->score, 76);
  EXPECT_EQ(snapshot->scoreLabel, QStringLiteral("Great"));
  EXPECT_EQ(snapshot->weekScores, (std::vector<int64_t>{60, 71, 80, 76}));
  ASSERT_TRUE(snapshot->weekDays);
  ASSERT_EQ(snapshot->weekDays->size(), 4u);
  EXPECT_EQ(snapshot->weekDays->front(), dataStore.scoreHistory().front().date);
  EXPECT_EQ(snapshot->hasData, true);
  EXPECT_DOUBLE_EQ(snapshot->productiveTime, 7300.0);
  EXPECT_EQ(snapshot->contextSwitches, 1);

  EXPECT_EQ(widgets.reloads, 1);

  ASSERT_EQ(notifier.requests.size(), 1u);
  EXPECT_EQ(notifier.requests[0].title, QStringLiteral("Goal achieved: Deep Work!"));
}

TEST_F(DataStoreTest, AStandardStoreMovedAwayCostsNoStoredDay) {
  for (int d = 6; d <= 11; ++d) storeDay(d, workDay(d, 1000.0 * (d - 4)));
  const QStringList stored = store.suite().keys(QStringLiteral("daily_"));
  ASSERT_EQ(stored.size(), 6);
  const QString standardPath = Defaults::standardPath();

  // The standard store was damaged, and the user moved it away before this run, which makes a
  // new one; at the run after, that store is there without the purge flag.
  for (const bool movedAway : {true, false}) {
    SCOPED_TRACE(movedAway ? "the run that makes the new store" : "the run after");
    tracker.reset();
    store.close();
    if (movedAway) {
      ASSERT_TRUE(QFile::rename(standardPath, standardPath + QStringLiteral(".damaged")));
    }
    store.reopen();
    tracker = std::make_unique<ActivityTracker>(workspace, idle, store.pastDays());
    DataStore dataStore(quiet());
    load(dataStore);
    EXPECT_EQ(store.suite().keys(QStringLiteral("daily_")), stored);
    EXPECT_EQ(dataStore.weeklySummary().days.size(), 6u);
    EXPECT_EQ(dataStore.scoreHistory().size(), 6u);
  }
  EXPECT_EQ(store.standard().boolValue(SharedStore::kPurgedKey), true);
}

TEST_F(DataStoreTest, SwitchesAgainstTheAverageOfTheOtherDays) {
  struct Case {
    const char* name;
    std::vector<int> earlier;  // switches on Monday, Tuesday, ...
    int today;
    std::optional<double> expected;
  };
  const std::vector<Case> cases = {
      {"no earlier day", {}, 30, std::nullopt},
      {"more than usual", {10, 30}, 30, 50.0},
      {"fewer than usual", {10, 30}, 10, -50.0},
      {"earlier days without switches", {0}, 5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.suite().removeKeysWithPrefix(QStringLiteral("daily_"));
    store.standard().removeKeysWithPrefix(QStringLiteral("macTracker_"));
    for (size_t i = 0; i < c.earlier.size(); ++i) {
      storeDay(10 + static_cast<int>(i), switchingDay(10 + static_cast<int>(i), c.earlier[i]));
    }
    storeDay(kTodayDay, switchingDay(kTodayDay, c.today), false);
    DataStore dataStore(quiet());
    load(dataStore);
    ASSERT_EQ(dataStore.todaySummary().contextSwitches, c.today);
    const std::optional<double> result = dataStore.switchesVsAverage();
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (result) {
      EXPECT_NEAR(*result, *c.expected, 1e-9);
    }
    // No switch events, so no chains.
    EXPECT_EQ(dataStore.totalSwitchCostMinutes(), 0.0);
  }
}

TEST_F(DataStoreTest, ALoadStartedOnAnotherThreadPublishesOnTheMainThread) {
  DataStore dataStore(quiet());
  QThread* publishedOn = nullptr;
  QObject::connect(&dataStore, &DataStore::changed, [&] { publishedOn = QThread::currentThread(); });
  QFuture<void> future;
  std::thread caller([&] { future = dataStore.loadData(); });
  caller.join();
  ASSERT_TRUE(finishes(future));
  EXPECT_TRUE(dataStore.hasEverLoaded());
  EXPECT_FALSE(dataStore.isLoading());
  EXPECT_EQ(publishedOn, QThread::currentThread());
}

// ---------------------------------------------------------------------------------------------
// The older score history

TEST_F(DataStoreTest, OlderHistoryIsKeptForTheDayUntilItsDaysAreWritten) {
  storeDay(1, workDay(1, 7300));
  storeDay(5, workDay(5, 7300));  // 7 days ago: older
  storeDay(6, workDay(6, 7300));  // 6 days ago: one of the last seven
  DailySummary blank = DailySummary::empty(day(2, 12));  // no screen time: no entry
  ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), blank));

  const auto dates = [&] {
    std::vector<QDate> result;
    for (const FocusScoreHistory& entry : DataStore::olderScoreHistory(store.pastDays())) result.push_back(calendar::localDate(entry.date));
    return result;
  };
  EXPECT_EQ(dates(), (std::vector<QDate>{QDate(2025, 3, 1), QDate(2025, 3, 5)}));
  EXPECT_EQ(DataStore::olderScoreHistory(store.pastDays()).front().score, 80);

  // A day whose summary is gone comes back from its records.
  store.suite().remove(calendar::dailySummaryKey(day(1)));
  store.pastDays().clear();
  EXPECT_EQ(dates(), (std::vector<QDate>{QDate(2025, 3, 1), QDate(2025, 3, 5)}));
  EXPECT_EQ(DataStore::olderScoreHistory(store.pastDays()).front().score, 80);

  // A day deleted through this process's stores goes at once; one kept is served as kept.
  const std::vector<FocusScoreHistory> kept = DataStore::olderScoreHistory(store.pastDays());
  EXPECT_EQ(DataStore::olderScoreHistory(store.pastDays()).back().breakdown, kept.back().breakdown);
  store.standard().remove(calendar::trackerDayKey(day(1)));
  EXPECT_EQ(dates(), (std::vector<QDate>{QDate(2025, 3, 5)}));

  // The next day reads the stored days again: the 6th is now older than the last seven.
  setNow(now() + 86400.0);
  EXPECT_EQ(dates(), (std::vector<QDate>{QDate(2025, 3, 5), QDate(2025, 3, 6)}));
}

TEST_F(DataStoreTest, StreaksRunThroughTheOlderDays) {
  // Good days from the 4th to today: two older days, six recent days and today.
  for (int d = 4; d <= kTodayDay; ++d) storeDay(d, workDay(d, 7300), d != kTodayDay);
  DataStore dataStore(quiet());
  load(dataStore);
  EXPECT_EQ(dataStore.scoreHistory().size(), 7u);
  EXPECT_EQ(dataStore.focusStreaks(), (FocusStreaks{9, 9}));
}

TEST_F(DataStoreTest, LoadsAfterTheTrackersFlushesFollowEveryChangeOfThePastDays) {
  // The tracker records today, so each load finds today's summary as the tracker built it and
  // works the older history and the past days' heatmap rows out again only when something they
  // were read from changed. Whatever changed, a store that loaded before gives what a store made
  // afresh gives.
  for (int d = 1; d < kTodayDay; ++d) storeDay(d, workDay(d, 7300));
  workspace.activate(tamsindor::testing::runningApp(kEditor, QStringLiteral("Editor")));
  setNow(now() + 600);
  DataStore kept(quiet());
  load(kept);
  const auto matchesAFreshStore = [&](const char* step) {
    SCOPED_TRACE(step);
    setNow(now() + 30);
    tracker->flush(true);
    load(kept);
    DataStore fresh(quiet());
    load(fresh);
    EXPECT_EQ(kept.focusStreaks(), fresh.focusStreaks());
    EXPECT_EQ(kept.hourlyHeatmapData(), fresh.hourlyHeatmapData());
    return kept.focusStreaks();
  };
  const FocusStreaks before = matchesAFreshStore("nothing changed");

  // An older day's summary rewritten as a poor day breaks the streak.
  storeDay(3, workDay(3, 60, 600, 7000));
  EXPECT_NE(matchesAFreshStore("an older day rewritten"), before);
  // A day of this week rewritten with other hours.
  const auto heatmapBefore = kept.hourlyHeatmapData();
  storeDay(kTodayDay - 1, workDay(kTodayDay - 1, 600, 7000));
  matchesAFreshStore("a day of this week rewritten");
  EXPECT_NE(kept.hourlyHeatmapData(), heatmapBefore);
  // An older day's values removed.
  store.suite().remove(calendar::dailySummaryKey(day(2)));
  store.standard().remove(calendar::trackerDayKey(day(2)));
  matchesAFreshStore("an older day removed");
  // An older day without a summary is built from its records with the current overrides.
  store.suite().remove(calendar::dailySummaryKey(day(4)));
  Categorizer::saveCategoryOverrides(store.standard(), {{kEditor, AppCategory::distracting},
                                                       {kNotes, AppCategory::neutral},
                                                       {kVideo, AppCategory::entertainment}});
  matchesAFreshStore("the overrides changed");
  // The next day, the oldest of the last seven joins the older days.
  setNow(now() + 86400.0);
  matchesAFreshStore("the day turned");
}

// ---------------------------------------------------------------------------------------------
// Overlapping loads

TEST_F(DataStoreTest, AnOlderLoadEndingAfterANewerOneHasPublishedIsDropped) {
  // Today has data and reaches a goal; the user then deletes today's data and reloads while
  // the first load, which read the old data, is still running.
  storeDay(kTodayDay, workDay(kTodayDay, 7300), false);
  saveGoals(store.standard(), {Goal{newId(), QStringLiteral("Deep Work"), 1.0, AppCategory::productive, true, QStringLiteral("brain"), 0.0}});
  auto gate = std::make_shared<Gate>();
  DataStore::Options options = quiet();
  options.loadHook = [gate](uint64_t load, DataStore::LoadPoint point) {
    if (load == 1 && point == DataStore::LoadPoint::beforePublish) gate->hold();
  };
  DataStore dataStore(options);
  const auto openGate = qScopeGuard([gate] { gate->openAll(); });
  QSignalSpy changed(&dataStore, &DataStore::changed);
  QSignalSpy loading(&dataStore, &DataStore::isLoadingChanged);
  QSignalSpy finished(&dataStore, &DataStore::loadFinished);

  const QFuture<void> older = dataStore.loadData();
  ASSERT_TRUE(acquire(gate->reached));
  store.suite().remove(calendar::dailySummaryKey(day(kTodayDay)));
  setNow(now() + 5);
  const QFuture<void> newer = dataStore.loadData();
  ASSERT_TRUE(finishes(newer));

  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(dataStore.todaySummary().hasData());
  EXPECT_TRUE(dataStore.isLoading());  // the older load still runs

  gate->openAll();
  // The future finishes in the same main-thread call that takes or drops the results.
  ASSERT_TRUE(finishes(older));
  EXPECT_EQ(changed.count(), 1);
  ASSERT_EQ(finished.count(), 2);
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  EXPECT_FALSE(finished.at(1).at(0).toBool());
  EXPECT_FALSE(dataStore.todaySummary().hasData());
  EXPECT_FALSE(dataStore.isLoading());
  ASSERT_EQ(loading.count(), 2);
  EXPECT_TRUE(loading.at(0).at(0).toBool());
  EXPECT_FALSE(loading.at(1).at(0).toBool());
  const auto snapshot = storedSnapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->hasData, false);
  EXPECT_EQ(snapshot->updatedAt, now());
  EXPECT_TRUE(notifier.requests.empty());
}

TEST_F(DataStoreTest, AReloadStartedDuringALoadDoesNotWaitAndBothPublish) {
  auto gate = std::make_shared<Gate>();
  DataStore::Options options = quiet();
  options.loadHook = [gate](uint64_t load, DataStore::LoadPoint point) {
    if (load == 2 && point == DataStore::LoadPoint::started) gate->hold();
  };
  DataStore dataStore(options);
  const auto openGate = qScopeGuard([gate] { gate->openAll(); });
  QSignalSpy finished(&dataStore, &DataStore::loadFinished);

  const QFuture<void> first = dataStore.loadData();
  const QFuture<void> second = dataStore.loadData();
  ASSERT_TRUE(acquire(gate->reached));
  ASSERT_TRUE(finishes(first));
  EXPECT_TRUE(dataStore.hasEverLoaded());
  EXPECT_TRUE(dataStore.isLoading());

  storeDay(kTodayDay, workDay(kTodayDay, 3600), false);
  gate->openAll();
  ASSERT_TRUE(finishes(second));
  ASSERT_EQ(finished.count(), 2);
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  EXPECT_TRUE(finished.at(1).at(0).toBool());
  EXPECT_TRUE(dataStore.todaySummary().hasData());
  EXPECT_FALSE(dataStore.isLoading());
}

TEST_F(DataStoreTest, DestroyingTheStoreDuringLoadsNeitherWaitsForThemNorPublishes) {
  struct Points {
    QSemaphore flushRequested;
    QSemaphore computed;
    QSemaphore release;  // holds the worker at beforePublish until the store is gone
  };
  auto points = std::make_shared<Points>();
  DataStore::Options options = quiet();
  options.loadHook = [points](uint64_t, DataStore::LoadPoint point) {
    if (point == DataStore::LoadPoint::flushRequested) points->flushRequested.release();
    if (point == DataStore::LoadPoint::beforePublish) {
      points->computed.release();
      points->release.acquire();
    }
  };

  // The load's flush is queued on this thread when the store goes: it goes with the store,
  // unrun, and the load ends without results.
  auto dataStore = std::make_unique<DataStore>(options);
  QFuture<void> future = dataStore->loadData();
  ASSERT_TRUE(points->flushRequested.tryAcquire(1, 10000));
  dataStore.reset();
  EXPECT_TRUE(finishes(future));
  EXPECT_TRUE(future.isCanceled());

  // The worker is held after computing while the store goes: the destructor returns at once,
  // and the worker, let go, publishes nothing.
  dataStore = std::make_unique<DataStore>(options);
  future = dataStore->loadData();
  ASSERT_TRUE(acquire(points->computed));
  dataStore.reset();
  EXPECT_FALSE(future.isFinished());
  points->release.release();
  EXPECT_TRUE(finishes(future));
  EXPECT_TRUE(future.isCanceled());
  EXPECT_FALSE(storedSnapshot());

  // The worker has posted its results when the store goes: they are dropped with it. Once the
  // worker is let go, this thread waits for it without running its event loop, so the posted
  // results are still queued when the store goes.
  dataStore = std::make_unique<DataStore>(options);
  future = dataStore->loadData();
  ASSERT_TRUE(acquire(points->computed));
  points->release.release();
  ASSERT_TRUE(work::loadPool().waitForDone(10000));
  EXPECT_FALSE(future.isFinished());
  dataStore.reset();
  EXPECT_TRUE(finishes(future));
  EXPECT_TRUE(future.isCanceled());
  EXPECT_FALSE(storedSnapshot());
}

TEST_F(DataStoreTest, NeitherTheMainThreadNorALoadWaitsForTheOther) {
  // The editor has been in front for ten minutes: each load's flush writes its session.
  workspace.activate(tamsindor::testing::runningApp(kEditor, QStringLiteral("Editor")));
  setNow(now() + 600);
  // One load thread: a load that waited for this thread would keep every other load task out.
  QThreadPool& loads = work::loadPool();
  const int loadThreads = loads.maxThreadCount();
  loads.setMaxThreadCount(1);
  const auto restore = qScopeGuard([&] { loads.setMaxThreadCount(loadThreads); });
  auto pastDaysRead = std::make_shared<QSemaphore>();
  auto gate = std::make_shared<Gate>();
  DataStore::Options options = quiet();
  options.loadHook = [pastDaysRead, gate](uint64_t load, DataStore::LoadPoint point) {
    if (point != DataStore::LoadPoint::pastDaysRead) return;
    pastDaysRead->release();
    if (load == 2) gate->hold();
  };
  DataStore dataStore(options);
  const auto openGate = qScopeGuard([gate] { gate->openAll(); });

  // This thread runs no event, so not the flush, until the load's thread has read the past
  // days and is free again: the load goes on without waiting for the flush.
  QFuture<void> future = dataStore.loadData();
  ASSERT_TRUE(pastDaysRead->tryAcquire(1, 10000));
  QSemaphore ran;
  loads.start([&ran] { ran.release(); });
  EXPECT_TRUE(ran.tryAcquire(1, 10000)) << "the load's thread waits for this one";
  EXPECT_FALSE(future.isFinished());
  // Then the flush runs here, and the rest of the load after it.
  ASSERT_TRUE(finishes(future));
  EXPECT_DOUBLE_EQ(dataStore.todaySummary().totalScreenTime, 600.0);

  // The past days' phase of the next load is held: this thread goes on serving events, the
  // flush among them, and the load completes once let go.
  setNow(now() + 300);
  future = dataStore.loadData();
  ASSERT_TRUE(acquire(gate->reached));
  bool timerFired = false;
  QTimer::singleShot(0, [&timerFired] { timerFired = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] {
    const std::optional<DailySummary> stored = SharedStore::loadDailySummary(store.suite(), now());
    return timerFired && stored && stored->totalScreenTime == 900.0;
  }, 10000)) << "the flush did not run while the load was held";
  EXPECT_FALSE(future.isFinished());
  gate->openAll();
  ASSERT_TRUE(finishes(future));
  EXPECT_FALSE(future.isCanceled());
  EXPECT_DOUBLE_EQ(dataStore.todaySummary().totalScreenTime, 900.0);
}

TEST_F(DataStoreTest, EightLoadsAtOnceOnTwoThreadsEachFinish) {
  // Every load reads and rebuilds a week and scores the older days, side by side: with as many
  // loads as threads or more, none may wait for work queued behind the others.
  for (int d = 1; d <= kTodayDay; ++d) storeDay(d, switchingDay(d, 40));
  QThreadPool& loads = work::loadPool();
  QThreadPool& parts = work::partsPool();
  const int loadThreads = loads.maxThreadCount();
  const int partThreads = parts.maxThreadCount();
  loads.setMaxThreadCount(2);
  parts.setMaxThreadCount(2);
  const auto restore = qScopeGuard([&] {
    loads.setMaxThreadCount(loadThreads);
    parts.setMaxThreadCount(partThreads);
  });
  DataStore::Options options = quiet();
  // Each load finds nothing cached, so each rebuilds the past days and reads the older history.
  options.loadHook = [&](uint64_t, DataStore::LoadPoint point) {
    if (point == DataStore::LoadPoint::started) store.pastDays().clear();
  };
  DataStore dataStore(options);
  QSignalSpy finished(&dataStore, &DataStore::loadFinished);

  std::vector<QFuture<void>> futures;
  for (int i = 0; i < 8; ++i) futures.push_back(dataStore.loadData());
  for (const QFuture<void>& future : futures) ASSERT_TRUE(finishes(future, 60000));
  EXPECT_EQ(finished.count(), 8);
  EXPECT_FALSE(dataStore.isLoading());
  EXPECT_EQ(dataStore.weeklySummary().days.size(), 7u);
  EXPECT_EQ(dataStore.scoreHistory().size(), 7u);
  EXPECT_EQ(DataStore::olderScoreHistory(store.pastDays()).size(), static_cast<size_t>(kTodayDay - 7));
}

// ---------------------------------------------------------------------------------------------
// What starts a load. The timers' own firing is Qt's; the tests check that they are armed as
// they should be and drive what they do when they fire, without waiting for them.

TEST_F(DataStoreTest, EachFlushRestartsTheQuietTimeAndOneLoadFollowsTheLast) {
  DataStore::Options options = quiet();
  options.startTimers = true;
  DataStore dataStore(options);
  QSignalSpy finished(&dataStore, &DataStore::loadFinished);

  const QTimer& debounce = dataStore.flushDebounceTimer();
  EXPECT_FALSE(dataStore.isReloadScheduled());
  EXPECT_TRUE(debounce.isSingleShot());
  EXPECT_EQ(debounce.interval(), DataStore::kFlushDebounceMilliseconds);
  EXPECT_EQ(DataStore::kFlushDebounceMilliseconds, 500);
  for (int i = 0; i < 16; ++i) {
    Q_EMIT tracker->didFlush();
    EXPECT_TRUE(dataStore.isReloadScheduled());
    EXPECT_FALSE(dataStore.isLoading()) << "a flush alone loads nothing before the quiet time ends";
  }

  dataStore.flushDebounceElapsed();
  EXPECT_FALSE(dataStore.isReloadScheduled());
  EXPECT_TRUE(dataStore.isLoading());
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_EQ(finished.count(), 1);
  EXPECT_FALSE(dataStore.isLoading());
  EXPECT_FALSE(dataStore.isReloadScheduled());

  // A store that does not follow the tracker is not armed by its flushes.
  DataStore unfollowing(quiet());
  Q_EMIT tracker->didFlush();
  EXPECT_FALSE(unfollowing.isReloadScheduled());
}

// The load after a switch reads the day the switch's flush announced; a flush is asked for
// first only when the day changed since without one (here a lock).
TEST_F(DataStoreTest, TheLoadAfterTheTrackersFlushAsksForAFlushOnlyWhenTheDayChangedSince) {
  auto flushesAsked = std::make_shared<std::atomic<int>>(0);
  DataStore::Options options = quiet();
  options.loadHook = [flushesAsked](uint64_t, DataStore::LoadPoint point) {
    if (point == DataStore::LoadPoint::flushRequested) ++*flushesAsked;
  };
  DataStore dataStore(options);
  QSignalSpy finished(&dataStore, &DataStore::loadFinished);
  const auto debouncedLoad = [&] {
    const qsizetype before = finished.count();
    dataStore.flushDebounceElapsed();
    return finished.wait(10000) && finished.count() == before + 1;
  };

  workspace.activate(tamsindor::testing::runningApp(kEditor, QStringLiteral("Editor")));
  setNow(local(3, kTodayDay, 15, 10));
  workspace.activate(tamsindor::testing::runningApp(kNotes, QStringLiteral("Notes")));
  ASSERT_TRUE(debouncedLoad());
  EXPECT_EQ(flushesAsked->load(), 0);
  EXPECT_EQ(dataStore.todaySummary().totalScreenTime, 600.0);
  EXPECT_EQ(dataStore.todaySummary().productiveTime, 600.0);

  setNow(local(3, kTodayDay, 15, 15));
  workspace.lock();
  ASSERT_TRUE(debouncedLoad());
  EXPECT_EQ(flushesAsked->load(), 1);
  EXPECT_EQ(dataStore.todaySummary().totalScreenTime, 900.0);

  // Nothing changed since that flush: none again, and the same day.
  setNow(local(3, kTodayDay, 15, 20));
  ASSERT_TRUE(debouncedLoad());
  EXPECT_EQ(flushesAsked->load(), 1);
  EXPECT_EQ(dataStore.todaySummary().totalScreenTime, 900.0);
  EXPECT_EQ(dataStore.todaySummary().appUsageRecords.size(), 2u);
}

TEST_F(DataStoreTest, RefreshTicksReloadOnlyMoreThan55SecondsAfterTheLastLoad) {
  DataStore::Options options = quiet();
  options.startTimers = true;
  DataStore dataStore(options);
  QSignalSpy finished(&dataStore, &DataStore::loadFinished);
  EXPECT_TRUE(dataStore.refreshTimer().isActive());
  EXPECT_EQ(dataStore.refreshTimer().interval(), 60000);
  EXPECT_FALSE(dataStore.refreshTimer().isSingleShot());

  // Never loaded: the first tick loads.
  dataStore.refreshTick();
  ASSERT_TRUE(finished.wait(10000));
  const Date firstLoad = dataStore.lastLoadDate();
  EXPECT_EQ(firstLoad, now());

  // 40 s later, and exactly 55 s later: no load.
  for (const double later : {40.0, 55.0}) {
    setNow(firstLoad + later);
    dataStore.refreshTick();
    EXPECT_FALSE(dataStore.isLoading()) << later;
  }

  // A quiet minute after each load: the next tick loads; ticks while it runs add none.
  for (const double later : {60.0, 120.0}) {
    setNow(firstLoad + later);
    dataStore.refreshTick();
    EXPECT_TRUE(dataStore.isLoading());
    dataStore.refreshTick();
    dataStore.refreshTick();
    finished.clear();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(dataStore.isLoading());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dataStore.lastLoadDate(), firstLoad + later);
  }
}

TEST_F(DataStoreTest, OnlyARefreshAfterAQuietMinuteGivesBackTheStoresCachedPages) {
  for (int d = kTodayDay - 4; d < kTodayDay; ++d) storeDay(d, switchingDay(d, 300));
  DataStore dataStore(quiet());
  QSignalSpy finished(&dataStore, &DataStore::loadFinished);
  const auto cachedBytes = [&] {
    return store.standard().cachedPageBytes() + store.suite().cachedPageBytes();
  };
  load(dataStore);

  // A load as a flush starts it, reading every past day again: the pages stay for the next.
  store.pastDays().clear();
  load(dataStore);
  const qint64 afterFlushLoad = cachedBytes();
  EXPECT_GT(afterFlushLoad, 200 * 1024);

  // A minute without a flush: the refresh tick's load gives them back once it has published.
  setNow(dataStore.lastLoadDate() + 60.0);
  finished.clear();
  dataStore.refreshTick();
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_LT(cachedBytes(), afterFlushLoad / 4);
  // Nothing published went with them.
  EXPECT_EQ(dataStore.weeklySummary().days.size(), 4u);
}

// ---------------------------------------------------------------------------------------------
// Past days kept between loads: each change to what a past day is built from shows at the next
// load, so the cache never serves stale figures.

namespace {

// The published past day `d`, if the week holds it.
std::optional<DailySummary> publishedDay(const DataStore& dataStore, int d) {
  for (const DailySummary& summary : dataStore.weeklySummary().days) {
    if (calendar::isSameDay(summary.date, day(d))) return summary;
  }
  return std::nullopt;
}

}  // namespace

TEST_F(DataStoreTest, ACachedPastDayIsRebuiltAfterEachChangeToWhatItIsBuiltFrom) {
  struct Case {
    const char* change;
    std::function<void()> apply;
    double productive;    // day 10's productive seconds after the change; < 0: day gone
    double distracting;
  };
  const std::vector<Case> cases = {
      {"a rewrite of its record list",
       [this] {
         store.standard().set(calendar::trackerDayKey(day(10)), codec::encode(workDay(10, 1800)));
       },
       1800, 0},
      {"a new summary without a record list",
       [this] {
         store.standard().remove(calendar::trackerDayKey(day(10)));
         storeDay(10, workDay(10, 2400), false);
       },
       2400, 0},
      {"an override edit",
       [&] {
         Categorizer::saveCategoryOverrides(store.standard(),
             {{kEditor, AppCategory::distracting}, {kNotes, AppCategory::neutral}});
       },
       0, 3600},
      {"a new minimum session",
       [this] { store.standard().set(QStringLiteral("settings.minSessionSeconds"), 4000.0); }, 0,
       0},
      {"a clearing",
       [this] {
         store.standard().removeKeysWithPrefix(QStringLiteral("macTracker_"));
         store.suite().removeKeysWithPrefix(QStringLiteral("daily_"));
       },
       -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TearDown();
    store.standard().remove(QStringLiteral("settings.minSessionSeconds"));
    SetUp();
    storeDay(10, workDay(10, 3600));
    storeDay(9, workDay(9, 600));
    DataStore dataStore(quiet());
    load(dataStore);
    load(dataStore);  // served from the cache
    ASSERT_TRUE(publishedDay(dataStore, 10));
    EXPECT_EQ(publishedDay(dataStore, 10)->productiveTime, 3600);

    c.apply();
    load(dataStore);
    const std::optional<DailySummary> after = publishedDay(dataStore, 10);
    if (c.productive < 0) {
      EXPECT_FALSE(after);
      continue;
    }
    ASSERT_TRUE(after);
    EXPECT_EQ(after->productiveTime, c.productive);
    EXPECT_EQ(after->distractingTime, c.distracting);
    // The history entry of the day follows its rebuilt figures.
    const auto entry = std::find_if(dataStore.scoreHistory().begin(), dataStore.scoreHistory().end(),
                                    [](const FocusScoreHistory& e) { return calendar::isSameDay(e.date, day(10)); });
    if (after->hasData()) {
      ASSERT_NE(entry, dataStore.scoreHistory().end());
      EXPECT_EQ(entry->score, after->focusScore);
    } else {
      EXPECT_EQ(entry, dataStore.scoreHistory().end());
    }
  }
}

TEST_F(DataStoreTest, AtTheDaysTurnYesterdayBecomesAPastDayWithTheTrackersLastWrite) {
  // The tracker records today until the day turns; the store has cached the past days.
  workspace.activate(tamsindor::testing::runningApp(kEditor, QStringLiteral("Editor")));
  DataStore dataStore(quiet());
  load(dataStore);
  storeDay(10, workDay(10, 3600));
  load(dataStore);
  EXPECT_FALSE(publishedDay(dataStore, 11));

  // 23:00 to 00:30: the session runs over midnight; the day's turn writes day 12 as it ended.
  setNow(local(3, kTodayDay, 15) + 8 * 3600.0);
  tracker->flush(true);
  load(dataStore);
  setNow(local(3, kTodayDay + 1, 0, 30));
  load(dataStore);

  const std::optional<DailySummary> yesterday = publishedDay(dataStore, kTodayDay);
  ASSERT_TRUE(yesterday);
  // From 15:00 to midnight, written by the tracker at the turn.
  EXPECT_EQ(yesterday->productiveTime, 9 * 3600.0);
  EXPECT_TRUE(calendar::isSameDay(dataStore.todaySummary().date, local(3, kTodayDay + 1)));
  EXPECT_EQ(dataStore.todaySummary().productiveTime, 30 * 60.0);
  ASSERT_TRUE(publishedDay(dataStore, 10));
  EXPECT_EQ(publishedDay(dataStore, 10)->productiveTime, 3600);
}

TEST_F(DataStoreTest, APastDayTheTrackerWritesAfterItWasCachedIsReadAgain) {
  // A second tracker that started yesterday and has not flushed since: its day's turn writes a
  // day the store already holds in its cache.
  setNow(local(3, kTodayDay - 1, 22));
  FakeWorkspace lateDesktop;
  lateDesktop.setFrontmost(tamsindor::testing::runningApp(kEditor, QStringLiteral("Editor")));
  ActivityTracker late(lateDesktop, idle, store.pastDays());
  late.flushTimer().stop();
  setNow(local(3, kTodayDay, 15));
  storeDay(kTodayDay - 1, workDay(kTodayDay - 1, 600));
  DataStore dataStore(quiet());
  load(dataStore);
  ASSERT_TRUE(publishedDay(dataStore, kTodayDay - 1));
  EXPECT_EQ(publishedDay(dataStore, kTodayDay - 1)->productiveTime, 600);

  late.flush(false);  // closes 22:00-24:00 into day 11 and stores that day
  load(dataStore);
  ASSERT_TRUE(publishedDay(dataStore, kTodayDay - 1));
  EXPECT_EQ(publishedDay(dataStore, kTodayDay - 1)->productiveTime, 2 * 3600.0);
}

// A load right after the tracker's flush takes the day the tracker built instead of reading it
// back: it publishes exactly what reading and rebuilding the stored day publishes.
TEST_F(DataStoreTest, TheDayTheTrackerJustWroteIsPublishedAsReadingItBackWould) {
  // Sessions that merge (a return within 30 s), one too short to keep and plain switches.
  const auto app = [](const QString& bundle) {
    return tamsindor::testing::runningApp(bundle, bundle.section(QLatin1Char('.'), -1));
  };
  const std::vector<std::pair<QString, double>> visits = {
      {kEditor, 1200}, {kNotes, 20}, {kEditor, 900}, {kVideo, 8}, {kNotes, 400}, {kEditor, 3000}, {kVideo, 700}};
  Date t = now();
  for (const auto& [bundle, seconds] : visits) {
    workspace.activate(app(bundle));
    t = t + seconds;
    setNow(t);
  }
  storeDay(10, workDay(10, 3600, 600, 300));
  tracker->flush(true);

  DataStore dataStore(quiet());
  load(dataStore);
  const DailySummary taken = dataStore.todaySummary();
  const WeeklySummary takenWeek = dataStore.weeklySummary();
  const auto takenStats = dataStore.switchStats();
  const auto takenHeatmap = dataStore.hourlyHeatmapData();
  const auto takenTop = dataStore.topProductiveApps();

  store.pastDays().writtenDay().forget(QString());
  load(dataStore);
  const auto sameButId = [](DailySummary a, DailySummary b) {
    a.id = b.id = QUuid();
    return a == b;
  };
  EXPECT_TRUE(taken.hasData());
  EXPECT_TRUE(sameButId(taken, dataStore.todaySummary()));
  ASSERT_EQ(takenWeek.days.size(), dataStore.weeklySummary().days.size());
  for (size_t i = 0; i < takenWeek.days.size(); ++i) {
    EXPECT_TRUE(sameButId(takenWeek.days[i], dataStore.weeklySummary().days[i])) << i;
  }
  EXPECT_EQ(takenWeek.weeklyFocusScore, dataStore.weeklySummary().weeklyFocusScore);
  EXPECT_EQ(takenWeek.topInsight, dataStore.weeklySummary().topInsight);
  EXPECT_EQ(takenStats.size(), dataStore.switchStats().size());
  EXPECT_EQ(takenHeatmap, dataStore.hourlyHeatmapData());
  EXPECT_EQ(takenTop, dataStore.topProductiveApps());
}
