/*
 * Drives an ActivityTracker with a fake workspace, a fake idle clock and a clock the tests set by
 * hand, then checks the records, daily summaries and didFlush signals that come out. A typical
 * test sets the time and the front application, builds the tracker, moves the time, causes an
 * event and reads the temporary store back. The time has to move before the event, because a
 * session starts and ends at the moment the tracker reads when the event arrives. The days are
 * stored under keys made from the local date, so the time zone set in SetUp() is part of the
 * shared state.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTime>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <variant>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/past_days.h"
#include "core/shared_store.h"
#include "core/tracker.h"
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

namespace {

// Reads the parts in the process's local time zone, so the same call gives another instant after
// TZ changes. Call it after tzset() has run.
Date local(int year, int month, int day, int hour, int minute, int second = 0) {
  return Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}
// A time on 7 March 2025, the usual "today" of these tests.
Date at(int hour, int minute, int second = 0) { return local(2025, 3, 7, hour, minute, second); }

const RunningApplication kEditor = runningApp(QStringLiteral("com.apple.dt.Xcode"),
                                              QStringLiteral("Xcode"));
const RunningApplication kChat = runningApp(QStringLiteral("com.tinyspeck.slackmacgap"),
                                            QStringLiteral("Slack"));
const RunningApplication kTool = runningApp(QStringLiteral("org.example.tool"),
                                            QStringLiteral("Tool"));
const RunningApplication kSelf = runningApp(QStringLiteral("com.halvoro.Tamsindor"),
                                            QStringLiteral("Tamsindor"));

// Both the identifier and the name are dereferenced, so `app` must have both. The duration is
// derived from the two times and so agrees with them, and each call makes a new id.
AppUsageRecord record(const RunningApplication& app, Date start, Date end,
                      AppCategory category = AppCategory::neutral) {
  return {newId(), *app.bundleIdentifier, *app.localizedName, category, start, end, end - start};
}

// Holds what the tracker is built from and replaces it between cases, so one test can run several
// trackers over the same store.
class TrackerTest : public ::testing::Test {
 protected:
  // The zone comes first because at() depends on it. This also puts the zone back after a test
  // that changed it.
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    setNow(at(9, 0));
  }
  // The tracker goes first, while the clock still answers with the test's time. The provider
  // captures this fixture, so it must be removed before the fixture is destroyed.
  void TearDown() override {
    tracker.reset();
    clock::setNowProviderForTesting({});
  }

  // Moves the clock and nothing else: no timer fires and no event is sent, so a test must cause
  // the next step itself.
  void setNow(Date now) {
    now_ = now;
    clock::setNowProviderForTesting([this] { return now_; });
  }
  // The spy is attached after construction and counts from 0 for each tracker. The assignment
  // builds the new tracker before it destroys an old one, so tests that start more than once call
  // tracker.reset() in between.
  void start() {
    tracker = std::make_unique<ActivityTracker>(workspace, idle, store.pastDays());
    flushes = std::make_unique<QSignalSpy>(tracker.get(), &ActivityTracker::didFlush);
  }
  // The front application must be set before the tracker is built, since the first session begins
  // with it at the current time.
  void startWith(const RunningApplication& front) {
    workspace.setFrontmost(front);
    start();
  }

  // None means that nothing is stored under the day's key, which several tests must tell apart
  // from a stored empty list.
  std::optional<std::vector<AppUsageRecord>> stored(Date day) {
    const auto data = store.standard().dataValue(calendar::trackerDayKey(day));
    if (!data) return std::nullopt;
    return codec::decodeRecords(*data);
  }
  // A day without a stored value and a day with an empty list both give no spans here; use
  // stored() where the difference matters.
  std::vector<Span> storedSpans(Date day) {
    return tamsindor::testing::spans(stored(day).value_or(std::vector<AppUsageRecord>{}));
  }
  // Takes raw bytes so that a test can also store something that does not decode. A failed ASSERT
  // leaves this helper only, not the test that called it.
  void storeDay(Date day, const QByteArray& data) {
    ASSERT_TRUE(store.standard().set(calendar::trackerDayKey(day), data));
  }

  // The store and the fakes are declared before the tracker, so they are destroyed after it.
  TempStore store;
  FakeWorkspace workspace;
  FakeIdleClock idle;
  std::unique_ptr<ActivityTracker> tracker;
  std::unique_ptr<QSignalSpy> flushes;
  Date now_;
};

// The editor's 4 seconds are too short to be recorded, while the chat's 26 seconds, from 9:00:04
// to 9:00:30, are long enough. The dropped time is not added to the next application.
TEST_F(TrackerTest, SwitchAfterFourSecondsRecordsNothingForTheFirstApplication) {
  startWith(kEditor);
  setNow(at(9, 0, 4));
  workspace.activate(kChat);
  // Nothing closed and a running session of 0 seconds: nothing written, nothing announced.
  EXPECT_FALSE(stored(at(9, 0)).has_value());
  EXPECT_EQ(flushes->count(), 0);

  setNow(at(9, 0, 30));
  workspace.activate(kTool);
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kChat, at(9, 0, 4), at(9, 0, 30))}));
  EXPECT_EQ(flushes->count(), 1);
  const AppUsageRecord chat = stored(at(9, 0))->front();
  EXPECT_EQ(chat.appName, QStringLiteral("Slack"));
  EXPECT_EQ(chat.sessionDuration, 26.0);
  // The expected category comes from the same resolver the program uses, so the test does not
  // depend on how it files this application.
  EXPECT_EQ(chat.category, Categorizer::resolveCategory(chat.bundleIdentifier, chat.appName, store.standard()));
}

// The identifier decides whether it is the same application, not the name. Had the second
// activation cut the session, the first 3 seconds would be lost and the span would start at
// 9:00:03.
TEST_F(TrackerTest, ActivatingTheRunningApplicationAgainKeepsItsSession) {
  startWith(kEditor);
  setNow(at(9, 0, 3));
  workspace.activate(runningApp(*kEditor.bundleIdentifier, QStringLiteral("Xcode (2)")));
  setNow(at(9, 10));
  tracker->flush(false);
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 10))}));
}

TEST_F(TrackerTest, IdleEndsTheSessionAtTheLastInputAndReturnRestartsAtTheNewInput) {
  setNow(at(9, 50));
  startWith(kEditor);
  // The idle check runs every 15 seconds on a precise timer from the start.
  EXPECT_TRUE(tracker->idleTimer().isActive());
  EXPECT_EQ(tracker->idleTimer().interval(), 15000);
  EXPECT_EQ(tracker->idleTimer().timerType(), Qt::PreciseTimer);

  // The last input was 302 seconds before 10:05:02, which is 10:00:00, and the session ends there
  // rather than at the time of the check.
  setNow(at(10, 5, 2));
  idle.setSeconds(302);
  tracker->checkIdle();
  EXPECT_EQ(storedSpans(at(10, 0)), (std::vector<Span>{span(kEditor, at(9, 50), at(10, 0))}));
  EXPECT_EQ(flushes->count(), 1);

  // 600 seconds before 10:10 is still 10:00, so this check finds the same idle period and closes
  // nothing a second time.
  setNow(at(10, 10));
  idle.setSeconds(600);
  tracker->checkIdle();
  // 5 seconds before 10:20:05 is 10:20:00, where the new session begins. A return closes no
  // session, so the count stays at 1.
  setNow(at(10, 20, 5));
  idle.setSeconds(5);
  tracker->checkIdle();
  EXPECT_EQ(flushes->count(), 1);

  setNow(at(10, 30));
  tracker->flush(false);
  EXPECT_EQ(storedSpans(at(10, 0)), (std::vector<Span>{span(kEditor, at(9, 50), at(10, 0)),
                                                       span(kEditor, at(10, 20), at(10, 30))}));
}

TEST_F(TrackerTest, SessionRunningAtMidnightIsCutAndContinuesInTheNewDay) {
  struct Case {
    Date sessionStart;
    bool oldDayRecorded;
  };
  const Date midnight = local(2025, 3, 8, 0, 0);
  // The part before midnight is judged by itself: 60 seconds are recorded, 3 seconds are dropped.
  // The 20 seconds after midnight are recorded in both cases.
  for (const Case& c : {Case{at(23, 59, 0), true}, Case{at(23, 59, 57), false}}) {
    SCOPED_TRACE(c.oldDayRecorded ? "from 23:59:00" : "from 23:59:57");
    // Records and summaries lie in two different stores, and both must be emptied, or the second
    // case would find what the first one wrote for the same days.
    store.standard().removeKeysWithPrefix(QStringLiteral("macTracker_"));
    store.suite().removeKeysWithPrefix(QStringLiteral("daily_"));
    setNow(c.sessionStart);
    startWith(kEditor);

    setNow(local(2025, 3, 8, 0, 0, 20));
    tracker->flush(true);
    if (c.oldDayRecorded) {
      // Any time on 7 March names the same day, so noon serves to look it up.
      EXPECT_EQ(storedSpans(at(12, 0)),
                (std::vector<Span>{span(kEditor, c.sessionStart, midnight)}));
      EXPECT_TRUE(SharedStore::loadDailySummary(store.suite(), at(12, 0)).has_value());
    } else {
      EXPECT_FALSE(stored(at(12, 0)).has_value());
      EXPECT_FALSE(SharedStore::loadDailySummary(store.suite(), at(12, 0)).has_value());
    }
    EXPECT_EQ(storedSpans(midnight),
              (std::vector<Span>{span(kEditor, midnight, local(2025, 3, 8, 0, 0, 20))}));
    // One flush that closes the old day and saves the new one is announced once, not once per day.
    EXPECT_EQ(flushes->count(), 1);
    // The next case moves the time back to 7 March and clears the stores, so this tracker must be
    // gone by then.
    tracker.reset();
  }
}

TEST_F(TrackerTest, RollOverWithNothingToSaveWritesNothingAndStartsTheNewDayEmpty) {
  setNow(at(23, 59, 50));
  // No application was put in front, so there is no session to cut at midnight.
  start();
  setNow(local(2025, 3, 8, 0, 0, 10));
  tracker->flush(true);
  EXPECT_TRUE(store.standard().keys(QStringLiteral("macTracker_")).isEmpty());
  EXPECT_TRUE(store.suite().keys(QStringLiteral("daily_")).isEmpty());
  EXPECT_EQ(flushes->count(), 0);

  setNow(local(2025, 3, 8, 0, 1));
  workspace.activate(kEditor);
  setNow(local(2025, 3, 8, 0, 2));
  tracker->flush(true);
  // A single key shows that no empty list was left behind for 7 March.
  EXPECT_EQ(store.standard().keys(QStringLiteral("macTracker_")),
            QStringList{QStringLiteral("macTracker_2025-03-08")});
  EXPECT_EQ(storedSpans(local(2025, 3, 8, 0, 2)),
            (std::vector<Span>{span(kEditor, local(2025, 3, 8, 0, 1), local(2025, 3, 8, 0, 2))}));
}

TEST_F(TrackerTest, LockEndsTheSessionIgnoresEventsWhileLockedAndUnlockStartsTheFrontmost) {
  startWith(kEditor);
  setNow(at(9, 10));
  workspace.lock();
  setNow(at(9, 15));
  workspace.activate(kChat);  // comes to the front, but the tracker ignores it while locked
  // Neither the idle check nor the wake may start or close a session while the screen is locked;
  // the editor's session already ended at 9:10.
  idle.setSeconds(600);
  tracker->checkIdle();
  workspace.wake();
  EXPECT_EQ(flushes->count(), 0);
  // While locked a flush saves only what was closed.
  setNow(at(9, 18));
  tracker->flush(false);
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 10))}));

  setNow(at(9, 20));
  idle.setSeconds(0);
  // The chat came to the front at 9:15, but its session starts at the unlock, 9:20.
  workspace.unlock();
  setNow(at(9, 30));
  tracker->flush(false);
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 10)),
                                                      span(kChat, at(9, 20), at(9, 30))}));
}

TEST_F(TrackerTest, SleepEndsTheSessionAndWakeStartsTheFrontmost) {
  startWith(kEditor);
  setNow(at(9, 10));
  workspace.sleep();
  // The front application changes during sleep, so the wake has to look it up afresh instead of
  // resuming the editor. The time from 9:10 to 11:00 is given to no application.
  workspace.setFrontmost(kTool);
  setNow(at(11, 0));
  workspace.wake();
  setNow(at(11, 5));
  tracker->flush(false);
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 10)),
                                                      span(kTool, at(11, 0), at(11, 5))}));
}

TEST_F(TrackerTest, OwnApplicationIsNeverRecorded) {
  startWith(kEditor);
  setNow(at(9, 10));
  workspace.activate(kSelf);
  setNow(at(9, 20));
  tracker->flush(true);  // the running session is this application: only the editor is saved
  workspace.activate(kChat);
  setNow(at(9, 30));
  tracker->flush(false);
  // The ten minutes from 9:10 to 9:20 stay a gap: they are neither recorded nor added to a
  // neighbour.
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 10)),
                                                      span(kChat, at(9, 20), at(9, 30))}));

  struct Case {
    std::optional<QString> bundle;
    std::optional<QString> name;
    bool own;
  };
  // Case is ignored. The identifier may carry a further part such as ".widget", whereas the name
  // must match as a whole, so "Tamsindor Helper" does not count. Either one is enough, and an
  // application with neither is not taken for this one.
  const Case cases[] = {
      {QStringLiteral("com.halvoro.Tamsindor"), QStringLiteral("Something"), true},
      {QStringLiteral("COM.HALVORO.TAMSINDOR.widget"), std::nullopt, true},
      {std::nullopt, QStringLiteral("TAMSINDOR"), true},
      {QStringLiteral("org.tamsindor"), QStringLiteral("Tamsindor Helper"), false},
      {std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle.value_or(QStringLiteral("-")).toStdString() + " / " +
                 c.name.value_or(QStringLiteral("-")).toStdString());
    EXPECT_EQ(ActivityTracker::isOwnApp(RunningApplication{c.bundle, c.name}), c.own);
  }
}

TEST_F(TrackerTest, StartUpKeepsEveryStoredRecordOfTheDayRecategorized) {
  // Stored with a stale category: start-up files it again. A record that starts on another day
  // (stored before the time zone changed) and one of this application (another writer's) are
  // the user's data all the same: the next flush writes them back.
  const std::vector<AppUsageRecord> storedRecords{
      record(kSelf, at(8, 0), at(8, 30)),
      record(kTool, local(2025, 3, 6, 23, 0), local(2025, 3, 6, 23, 30), AppCategory::entertainment),
      record(kTool, at(8, 30), at(8, 45), AppCategory::entertainment),
  };
  // Must be stored before the tracker is built, because the tracker takes over the day's records
  // at start-up.
  storeDay(at(9, 0), codec::encode(storedRecords));
  startWith(kEditor);
  setNow(at(9, 10));
  tracker->flush(false);
  const auto records = stored(at(9, 0)).value();
  // Three stored records plus the editor's running session, which comes last.
  ASSERT_EQ(records.size(), 4u);
  for (size_t i = 0; i < storedRecords.size(); ++i) {
    SCOPED_TRACE(i);
    AppUsageRecord expected = storedRecords[i];
    // The category is the one field allowed to change; the id, times and names must come back as
    // they were.
    expected.category = Categorizer::resolveCategory(expected.bundleIdentifier, expected.appName, store.standard());
    EXPECT_EQ(records[i], expected);
  }
  EXPECT_NE(records[2].category, AppCategory::entertainment);
  EXPECT_EQ(records[3].bundleIdentifier, *kEditor.bundleIdentifier);

  // A second start-up, in another time zone, drops nothing either.
  tracker.reset();
  // The clock still stands at 9:10 in Berlin, which is 3:10 in New York on the same 7 March, so
  // the new tracker opens the same day's key.
  setenv("TZ", "America/New_York", 1);
  tzset();
  startWith(kEditor);
  setNow(at(9, 20));
  tracker->flush(false);
  const auto again = stored(at(9, 0)).value();
  // The first four records are what matters here; the new tracker's own session may follow them.
  ASSERT_GE(again.size(), 4u);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(again[i], records[i]) << i;
}

TEST_F(TrackerTest, ApplicationsWithoutNameOrIdentifierAreRecordedUnderFallbacks) {
  struct Case {
    RunningApplication app;
    QString bundle;
    QString name;
  };
  // Without an identifier, "unknown." and the name in lower case stand in, so "My Tool" gives
  // "unknown.my tool". Without a name, the identifier is used with its case kept. With neither,
  // the name becomes "Unknown" and the identifier follows from it.
  const Case cases[] = {
      {{std::nullopt, QStringLiteral("My Tool")}, QStringLiteral("unknown.my tool"),
       QStringLiteral("My Tool")},
      {{QStringLiteral("org.Example.App"), std::nullopt}, QStringLiteral("org.Example.App"),
       QStringLiteral("org.Example.App")},
      {{std::nullopt, std::nullopt}, QStringLiteral("unknown.unknown"), QStringLiteral("Unknown")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    store.standard().removeKeysWithPrefix(QStringLiteral("macTracker_"));
    setNow(at(9, 0));
    startWith(c.app);
    setNow(at(9, 1));
    tracker->flush(false);
    const auto records = stored(at(9, 0)).value();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].bundleIdentifier, c.bundle);
    EXPECT_EQ(records[0].appName, c.name);
    tracker.reset();
  }
}

TEST_F(TrackerTest, OnlySavingFlushesWithNotifyAreAnnouncedExactlyOnce) {
  startWith(kEditor);
  setNow(at(9, 0, 3));
  tracker->flush(true);  // a 3-second running session and nothing closed: nothing happens
  EXPECT_FALSE(stored(at(9, 0)).has_value());
  EXPECT_FALSE(SharedStore::loadDailySummary(store.suite(), at(9, 0)).has_value());
  EXPECT_EQ(flushes->count(), 0);

  setNow(at(9, 1));
  tracker->flush(true);
  EXPECT_EQ(flushes->count(), 1);
  EXPECT_TRUE(SharedStore::loadDailySummary(store.suite(), at(9, 0)).has_value());

  // Saving without notify still updates both the records and the summary; it just sends no signal.
  setNow(at(9, 2));
  tracker->flush(false);
  EXPECT_EQ(flushes->count(), 1);
  // A flush does not cut the running session. Its record is replaced by a longer one, so there is
  // one span of 120 seconds, not 60 and 120 added up.
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 2))}));
  EXPECT_EQ(SharedStore::loadDailySummary(store.suite(), at(9, 0))->totalScreenTime, 120.0);

  setNow(at(9, 3));
  tracker->flush(true);
  EXPECT_EQ(flushes->count(), 2);
}

TEST_F(TrackerTest, FlushIntervalComesFromThePreference) {
  const QString key = QStringLiteral("settings.flushIntervalSeconds");
  struct Case {
    std::optional<Defaults::Value> stored;
    int expectedMs;
  };
  // A missing value, zero, a negative number, NaN and text all fall back to 30 seconds. Other
  // numbers are seconds turned into milliseconds and held between 1000 and the largest int: 0.999
  // gives 999, raised to 1000, and 1e300 would not fit the timer's int interval.
  const Case cases[] = {
      {std::nullopt, 30000},
      {Defaults::Value(int64_t{0}), 30000},
      {Defaults::Value(-5.0), 30000},
      {Defaults::Value(std::numeric_limits<double>::quiet_NaN()), 30000},
      {Defaults::Value(QStringLiteral("45")), 30000},
      {Defaults::Value(45.0), 45000},
      {Defaults::Value(int64_t{120}), 120000},
      {Defaults::Value(0.0001), 1000},
      {Defaults::Value(1e-9), 1000},
      {Defaults::Value(0.999), 1000},
      {Defaults::Value(1.5), 1500},
      {Defaults::Value(1e300), std::numeric_limits<int>::max()},
  };
  start();
  EXPECT_EQ(tracker->flushTimer().interval(), 30000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedMs);
    if (c.stored) {
      ASSERT_TRUE(store.standard().set(key, *c.stored));
    } else {
      store.standard().remove(key);
    }
    tracker->restartFlushTimer();
    EXPECT_EQ(tracker->flushTimer().interval(), c.expectedMs);
    EXPECT_TRUE(tracker->flushTimer().isActive());
    EXPECT_EQ(tracker->flushTimer().timerType(), Qt::PreciseTimer);
  }
}

TEST_F(TrackerTest, ResetTodayKeepsOnlyTheRunningSessionFromTheReset) {
  startWith(kEditor);
  setNow(at(9, 10));
  workspace.activate(kChat);
  // Makes sure there is a stored record for the reset to remove.
  ASSERT_EQ(storedSpans(at(9, 0)).size(), 1u);
  setNow(at(9, 20));
  // The chat has run since 9:10, but its ten minutes before the reset are dropped and it goes on
  // from 9:20. The day's key is removed, not set to an empty list.
  tracker->resetToday();
  EXPECT_FALSE(stored(at(9, 0)).has_value());
  setNow(at(9, 25));
  tracker->flush(false);
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kChat, at(9, 20), at(9, 25))}));
}

TEST_F(TrackerTest, UnreadableStoredDayIsKeptAsideInsteadOfOverwritten) {
  // This is valid JSON, but the id is no UUID and the identifier is a number, so it cannot be read
  // as records.
  const QByteArray broken = R"([{"id":"not-a-uuid","bundleIdentifier":7}])";
  storeDay(at(9, 0), broken);
  startWith(kEditor);
  setNow(at(9, 10));
  tracker->flush(true);
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 10))}));
  const QString keptKey = calendar::trackerDayKey(at(9, 0)) + QStringLiteral(".unreadable");
  EXPECT_EQ(store.standard().dataValue(keptKey), broken);

  // By now the day's key holds a readable list. A second flush must not put that over the bytes
  // kept aside.
  setNow(at(9, 20));
  tracker->flush(true);
  EXPECT_EQ(store.standard().dataValue(keptKey), broken);
}

TEST_F(TrackerTest, EndOfSessionAndQuitSaveTheRunningSessionWithoutAnnouncing) {
  startWith(kEditor);
  setNow(at(9, 5));
  workspace.endSession();
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 5))}));
  setNow(at(9, 7));
  // The end of the session saved the record but did not close it, so quitting two minutes later
  // extends the same span to 9:07.
  tracker->flushForQuit();
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 7))}));
  EXPECT_EQ(flushes->count(), 0);
}

// Whether the database file alone, without its write-ahead log, holds `key`.
bool databaseFileHolds(const QString& path, const QString& key) {
  // Copying the main file alone leaves the log behind, so a row that exists only in the log is not
  // found in the copy.
  const QString copy = path + QStringLiteral(".copy");
  // QFile::copy() refuses to overwrite, so a copy left by an earlier run would make it fail.
  QFile::remove(copy);
  if (!QFile::copy(path, copy)) return false;
  // Declared before `file`, so it runs after the database is closed and also removes the side
  // files that opening the copy may create.
  const auto removeCopy = qScopeGuard([&copy] {
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(copy + QLatin1String(suffix));
  });
  const Defaults file(copy, true);
  return file.hasRow(key).value_or(false);
}

TEST_F(TrackerTest, SwitchesBetweenTicksAreAnnouncedAtOnceAndWrittenAtTheNextTickOrAtQuit) {
  startWith(kEditor);
  const QString summaryKey = calendar::dailySummaryKey(at(9, 0));
  // Fires the timer's signal by name, because moving the test's clock does not make a real timer
  // expire.
  const auto tick = [this] { ASSERT_TRUE(QMetaObject::invokeMethod(&tracker->flushTimer(), "timeout")); };
  // The day's first write is made at once.
  setNow(at(9, 1));
  workspace.activate(kChat);
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 1))}));
  EXPECT_EQ(flushes->count(), 1);

  // The next switch is announced, with the day it built in memory for the data store, and
  // written at the timer's tick; the data store's own flush right after it adds nothing.
  setNow(at(9, 2));
  workspace.activate(kTool);
  EXPECT_EQ(flushes->count(), 2);
  const auto built = store.pastDays().writtenDay().summary(summaryKey);
  ASSERT_TRUE(built.has_value());
  // 60 seconds of the editor and 60 of the chat. The tool has just started and adds nothing yet.
  EXPECT_EQ(built->totalScreenTime, 120.0);
  tracker->flush(false);
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 1))}));
  setNow(at(9, 2, 30));
  tick();
  const std::vector<Span> ticked = {span(kEditor, at(9, 0), at(9, 1)), span(kChat, at(9, 1), at(9, 2)),
                                    span(kTool, at(9, 2), at(9, 2, 30))};
  EXPECT_EQ(storedSpans(at(9, 0)), ticked);
  EXPECT_EQ(flushes->count(), 3);
  // What is stored is what encoding the whole day afresh gives.
  EXPECT_EQ(store.standard().dataValue(calendar::trackerDayKey(at(9, 0))), codec::encode(*stored(at(9, 0))));
  const auto summary = SharedStore::loadDailySummary(store.suite(), at(9, 0));
  ASSERT_TRUE(summary.has_value());
  // The two closed minutes and the tool's 30 seconds up to the tick.
  EXPECT_EQ(summary->totalScreenTime, 150.0);

  // Quit writes what is pending, and copies the log into the database files.
  setNow(at(9, 3));
  workspace.activate(kEditor);
  // The switch at 9:03 is held in memory, so the store still shows the tool ending at 9:02:30.
  EXPECT_EQ(storedSpans(at(9, 0)), ticked);
  tracker->flushForQuit();
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 1)), span(kChat, at(9, 1), at(9, 2)),
                                                      span(kTool, at(9, 2), at(9, 3))}));
  EXPECT_TRUE(databaseFileHolds(store.standard().path(), calendar::trackerDayKey(at(9, 0))));
  EXPECT_TRUE(databaseFileHolds(store.suite().path(), summaryKey));

  // Without a flush timer (the settings screen stopped it) every switch writes at once.
  tracker->flushTimer().stop();
  setNow(at(9, 4));
  workspace.activate(kChat);
  EXPECT_EQ(storedSpans(at(9, 0)).back(), span(kEditor, at(9, 3), at(9, 4)));
}

// What a reader that follows the announcements may take as the day without asking for a flush.
TEST_F(TrackerTest, TheBuiltDayStaysCurrentUntilSomethingItIsMadeOfChanges) {
  startWith(kEditor);
  EXPECT_FALSE(tracker->isBuiltDayCurrent()) << "nothing was built yet";
  setNow(at(9, 1));
  workspace.activate(kChat);
  EXPECT_TRUE(tracker->isBuiltDayCurrent());
  // Only the running session grows.
  setNow(at(9, 5));
  EXPECT_TRUE(tracker->isBuiltDayCurrent());

  // The changes run in this order on one tracker and add up: the workspace stays locked for the
  // second and third. Each must make the built day out of date by itself, which is why a flush
  // rebuilds it in between.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a lock", [this] { workspace.lock(); }},
      {"the overrides",
       [this] { Categorizer::saveCategoryOverrides(store.standard(), {{"org.example.tool", AppCategory::productive}}); }},
      {"the minimum session", [this] { Preferences(store.standard()).setMinSessionSeconds(20.0); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    EXPECT_FALSE(tracker->isBuiltDayCurrent()) << what;
    tracker->flush(true);
    EXPECT_TRUE(tracker->isBuiltDayCurrent()) << what;
  }

  // The next day, before anything was built for it.
  workspace.unlock();
  // What was built belongs to 7 March, so passing midnight alone puts it out of date.
  setNow(local(2025, 3, 8, 0, 1));
  EXPECT_FALSE(tracker->isBuiltDayCurrent());
  tracker->flush(true);
  EXPECT_TRUE(tracker->isBuiltDayCurrent());

  // A tracker that only watches builds nothing that could be out of date.
  ActivityTracker watching(workspace, idle, store.pastDays(), ActivityTracker::Mode::watching);
  EXPECT_TRUE(watching.isBuiltDayCurrent());
}

// The real store refuses every write of a day's record list, as a full disk would.
void refuseRecordWrites(const QString& path, bool refuse) {
  // The pattern covers the record lists only, so other keys in the same store can still be
  // written.
  ASSERT_TRUE(tamsindor::testing::refuseWrites(path, QStringLiteral("macTracker_*"), refuse));
}

TEST_F(TrackerTest, RefusedWriteIsNotAnnouncedAndTheNextFlushTriesAgain) {
  startWith(kEditor);
  refuseRecordWrites(store.standard().path(), true);
  setNow(at(9, 10));
  tracker->flush(true);
  EXPECT_FALSE(stored(at(9, 0)).has_value());
  EXPECT_EQ(flushes->count(), 0);

  refuseRecordWrites(store.standard().path(), false);
  setNow(at(9, 11));
  tracker->flush(true);
  EXPECT_EQ(flushes->count(), 1);
  // The refused write lost nothing: the span still starts at 9:00, not at the failed flush at
  // 9:10.
  EXPECT_EQ(storedSpans(at(9, 0)), (std::vector<Span>{span(kEditor, at(9, 0), at(9, 11))}));
}

}  // namespace

TEST_F(TrackerTest, AWatchingTrackerRecordsAndWritesNothingUntilItTakesOver) {
  // Another session tracks into this data folder and has stored this.
  const QByteArray theirs = codec::encode(std::vector<AppUsageRecord>{record(kTool, at(8, 0), at(8, 30))});
  storeDay(at(9, 0), theirs);
  workspace.setFrontmost(kEditor);
  // Built by hand because start() uses the default mode. `flushes` stays null in this test, so it
  // needs a spy of its own.
  tracker = std::make_unique<ActivityTracker>(workspace, idle, store.pastDays(), ActivityTracker::Mode::watching);
  QSignalSpy spy(tracker.get(), &ActivityTracker::didFlush);
  EXPECT_FALSE(tracker->isTracking());
  setNow(at(9, 10));
  workspace.activate(kChat);
  tracker->flush(true);
  tracker->flushForQuit();
  tracker->resetToday();
  // Comparing the raw bytes shows that the switch, both flushes and even the reset left the other
  // session's list untouched.
  EXPECT_EQ(store.standard().dataValue(calendar::trackerDayKey(at(9, 0))), theirs);
  EXPECT_FALSE(SharedStore::loadDailySummary(store.suite(), at(9, 0)).has_value());
  EXPECT_EQ(spy.count(), 0);

  // The other session ended: this one tracks from now on, on top of what that one stored.
  tracker->startTracking();
  EXPECT_TRUE(tracker->isTracking());
  setNow(at(9, 20));
  tracker->flush(true);
  // The chat counts from the takeover at 9:10, and the editor, in front while this tracker was
  // only watching, does not appear.
  EXPECT_EQ(storedSpans(at(9, 0)),
            (std::vector<Span>{span(kTool, at(8, 0), at(8, 30)), span(kChat, at(9, 10), at(9, 20))}));
  EXPECT_EQ(spy.count(), 1);
}
