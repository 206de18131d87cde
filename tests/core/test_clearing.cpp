// "Clear All Data" reaching a tracker that runs in another process on the same data folder (a
// second desktop session): the clearing runs as a real process of its own (clearing_helper)
// while this process tracks, with its day in memory and on disk, into the same SQLite files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTime>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/data_store.h"
#include "core/past_days.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "core/tracker.h"
#include "core/usage_clearing.h"
#include "platform/defaults.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/temp_store.h"
#include "tests/support/records.h"

using namespace tamsindor;
using tamsindor::testing::FakeIdleClock;
using tamsindor::testing::FakeWorkspace;
using tamsindor::testing::runningApp;
using tamsindor::testing::Span;
using tamsindor::testing::span;
using tamsindor::testing::spans;

namespace {

Date local(int month, int day, int hour, int minute) {
  return Date::fromQDateTime(QDateTime(QDate(2025, month, day), QTime(hour, minute), Qt::LocalTime));
}
// Friday 7 March 2025 in Berlin.
Date at(int hour, int minute) { return local(3, 7, hour, minute); }

const RunningApplication kEditor = runningApp(QStringLiteral("com.apple.dt.Xcode"), QStringLiteral("Xcode"));
const RunningApplication kChat = runningApp(QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack"));
const RunningApplication kTool = runningApp(QStringLiteral("org.example.tool"), QStringLiteral("Tool"));

AppUsageRecord record(Defaults& store, const RunningApplication& app, Date start, Date end) {
  return {newId(), *app.bundleIdentifier, *app.localizedName,
          Categorizer::resolveCategory(*app.bundleIdentifier, *app.localizedName, store), start, end, end - start};
}

// Runs the other session's clearing to its end (or, with `stopAfterStandard`, until it has
// committed the standard defaults' part only).
void clearInAnotherProcess(bool stopAfterStandard = false) {
  const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/clearing_helper");
  ASSERT_TRUE(QFileInfo(helper).isExecutable()) << helper.toStdString();
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(helper, stopAfterStandard ? QStringList{QStringLiteral("--stop-after-standard")} : QStringList{});
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(process.exitCode(), 0);
}

class ClearingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    setNow(at(9, 0));
    // Past days are the user's, not the one-time clean-up's.
    store().standard().set(SharedStore::kPurgedKey, true);
  }
  void TearDown() override {
    tracker.reset();
    clock::setNowProviderForTesting({});
  }

  void setNow(Date now) {
    now_ = now;
    clock::setNowProviderForTesting([this] { return now_; });
  }

  // A day recorded by an earlier run: its record list and its summary.
  void storeDay(Date day, const std::vector<AppUsageRecord>& records) {
    ASSERT_TRUE(store().standard().set(calendar::trackerDayKey(day), codec::encode(records)));
    ASSERT_TRUE(SharedStore::saveDailySummary(store().suite(),
                                              SummaryBuilder::buildDailySummary(records, day, store().standard())));
  }
  // Yesterday, the day before and a day three weeks back (older than the last seven).
  void storePastDays() {
    for (int back : {1, 2, 20}) {
      const Date day = *calendar::addDays(at(0, 0), -back);
      storeDay(day, {record(store().standard(), kEditor, day + 9 * 3600.0, day + 11 * 3600.0), record(store().standard(), kChat, day + 11 * 3600.0, day + 11.5 * 3600.0)});
    }
  }

  void startTracking(ActivityTracker::Mode mode = ActivityTracker::Mode::tracking) {
    tracker = std::make_unique<ActivityTracker>(workspace, idle, store().pastDays(), mode);
    tracker->flushTimer().stop();
  }
  void switchTo(const RunningApplication& app, Date now) {
    setNow(now);
    workspace.activate(app);
  }

  std::vector<Span> storedRecords(Date day) {
    const auto data = store().standard().dataValue(calendar::trackerDayKey(day));
    if (!data) return {};
    return spans(codec::decodeRecords(*data).value_or(std::vector<AppUsageRecord>{}));
  }
  std::optional<std::vector<Span>> storedSummaryRecords(Date day) {
    const auto data = store().suite().dataValue(calendar::dailySummaryKey(day));
    if (!data) return std::nullopt;
    const auto summary = codec::decodeDailySummary(*data);
    if (!summary) return std::nullopt;
    return spans(summary->appUsageRecords);
  }

  TempStore& store() { return *temp; }
  // A throwaway home of its own for one case of a test: the tracker goes first, and the old home
  // before the new one is made (each puts back the environment it found).
  TempStore& freshStore() {
    tracker.reset();
    temp.reset();
    temp = std::make_unique<TempStore>();
    return *temp;
  }

  std::unique_ptr<TempStore> temp = std::make_unique<TempStore>();
  FakeWorkspace workspace;
  FakeIdleClock idle;
  std::unique_ptr<ActivityTracker> tracker;
  Date now_;
};

TEST_F(ClearingTest, AClearingInAnotherProcessIsNotUndoneByTheTrackersNextWrites) {
  struct Case {
    const char* name;
    // Where the other process's clearing falls: between two flushes, or inside the flush after
    // the summary is written and before the record list is.
    bool betweenTheTwoWrites;
    // The other process stops once the standard defaults' part is committed.
    bool stopsBeforeTheSuite;
  };
  const Case cases[] = {
      {"between flushes", false, false},
      {"between the tracker's two writes", true, false},
      {"between flushes, stopping before the suite", false, true},
      {"between the tracker's two writes, stopping before the suite", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempStore& caseStore = freshStore();
    setNow(at(9, 0));
    caseStore.standard().set(SharedStore::kPurgedKey, true);
    storePastDays();
    // An earlier run of today stored a session.
    storeDay(at(0, 0), {record(store().standard(), kTool, at(8, 0), at(8, 30))});

    workspace.setFrontmost(kEditor);
    startTracking();
    switchTo(kChat, at(9, 10));
    ASSERT_EQ(storedRecords(at(0, 0)), (std::vector<Span>{span(kTool, at(8, 0), at(8, 30)), span(kEditor, at(9, 0), at(9, 10))}));
    // A session closed in memory only, then the running one after the unlock.
    setNow(at(9, 20));
    workspace.lock();
    setNow(at(9, 25));
    workspace.unlock();

    const QString summaryKey = calendar::dailySummaryKey(at(0, 0));
    bool armed = c.betweenTheTwoWrites;
    const QMetaObject::Connection hook =
        QObject::connect(&caseStore.suite(), &Defaults::valueChanged, [&](const QString& key) {
          if (!armed || key != summaryKey) return;
          armed = false;
          clearInAnotherProcess(c.stopsBeforeTheSuite);
        });
    if (!c.betweenTheTwoWrites) clearInAnotherProcess(c.stopsBeforeTheSuite);
    // The first write after the clearing finds it and drops the day held in memory.
    switchTo(kEditor, at(9, 30));
    QObject::disconnect(hook);
    EXPECT_FALSE(armed) << "the clearing did not run inside the flush";
    EXPECT_EQ(storedRecords(at(0, 0)), std::vector<Span>{});
    EXPECT_EQ(storedSummaryRecords(at(0, 0)), std::nullopt);

    // What is recorded after it is kept.
    switchTo(kTool, at(9, 45));
    switchTo(kChat, at(9, 50));
    const std::vector<Span> after{span(kEditor, at(9, 30), at(9, 45)), span(kTool, at(9, 45), at(9, 50))};
    EXPECT_EQ(storedRecords(at(0, 0)), after);
    EXPECT_EQ(storedSummaryRecords(at(0, 0)), after);
    // No other day came back, in either store; both hold the new generation, nothing is pending.
    EXPECT_EQ(caseStore.standard().keys(QStringLiteral("macTracker_")), QStringList{calendar::trackerDayKey(at(0, 0))});
    EXPECT_EQ(caseStore.standard().keys(QStringLiteral("daily_")), QStringList{});
    EXPECT_EQ(caseStore.suite().keys(QStringLiteral("daily_")), QStringList{summaryKey});
    EXPECT_EQ(SharedStore::clearGeneration(caseStore.standard()), 1);
    EXPECT_EQ(SharedStore::clearGeneration(caseStore.suite()), 1);
    EXPECT_FALSE(caseStore.standard().contains(usage::kClearPendingKey));
    tracker.reset();
  }
}

TEST_F(ClearingTest, ATrackerStartedAfterAClearingStoppedBeforeTheSuiteCompletesItAndKeepsItsDay) {
  storePastDays();
  clearInAnotherProcess(/*stopAfterStandard=*/true);
  ASSERT_FALSE(store().suite().keys(QStringLiteral("daily_")).isEmpty());
  workspace.setFrontmost(kEditor);
  startTracking();
  switchTo(kChat, at(9, 10));
  switchTo(kTool, at(9, 20));
  const std::vector<Span> day{span(kEditor, at(9, 0), at(9, 10)), span(kChat, at(9, 10), at(9, 20))};
  EXPECT_EQ(storedRecords(at(0, 0)), day);
  EXPECT_EQ(storedSummaryRecords(at(0, 0)), day);
  EXPECT_EQ(store().suite().keys(QStringLiteral("daily_")), QStringList{calendar::dailySummaryKey(at(0, 0))});
  EXPECT_EQ(SharedStore::clearGeneration(store().suite()), 1);
  EXPECT_FALSE(store().standard().contains(usage::kClearPendingKey));
}

TEST_F(ClearingTest, ASessionsCachesOfStoredDaysForgetWhatAnotherProcessCleared) {
  for (const auto mode : {ActivityTracker::Mode::tracking, ActivityTracker::Mode::watching}) {
    SCOPED_TRACE(mode == ActivityTracker::Mode::tracking ? "tracking" : "watching");
    TempStore& caseStore = freshStore();
    caseStore.standard().set(SharedStore::kPurgedKey, true);
    setNow(at(15, 0));
    storePastDays();
    storeDay(at(0, 0), {record(store().standard(), kEditor, at(9, 0), at(12, 0))});
    workspace.setFrontmost(kTool);
    startTracking(mode);
    DataStore::Options options;
    options.tracker = tracker.get();
    options.startTimers = false;
    options.loadAtStart = false;
    DataStore dataStore(options);
    const auto load = [&dataStore] {
      const QFuture<void> loaded = dataStore.loadData();
      QDeadlineTimer deadline(20000);
      while (!loaded.isFinished() && !deadline.hasExpired()) QTest::qWait(2);
      return loaded.isFinished();
    };
    const auto scored = [&dataStore] {
      int days = 0;
      for (const FocusScoreHistory& entry : dataStore.scoreHistory()) days += entry.score > 0 ? 1 : 0;
      return days;
    };
    ASSERT_TRUE(load());
    ASSERT_TRUE(dataStore.todaySummary().hasData());
    ASSERT_EQ(scored(), 3) << "today and two recent days";
    ASSERT_EQ(DataStore::olderScoreHistory(caseStore.pastDays()).size(), 1u) << "a day three weeks back";

    clearInAnotherProcess();
    setNow(at(15, 1));
    ASSERT_TRUE(load());
    EXPECT_FALSE(dataStore.todaySummary().hasData());
    EXPECT_EQ(scored(), 0);
    EXPECT_TRUE(DataStore::olderScoreHistory(caseStore.pastDays()).empty());
    tracker.reset();
  }
}

}  // namespace
