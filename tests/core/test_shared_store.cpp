/*
 * Drives the storage of daily summaries and of the widget snapshot against temporary stores on
 * disk. Two stores take part: the suite holds the daily entries, the snapshot and the reload
 * bookkeeping, while the standard store holds the flag that tells whether the purge of past days
 * is settled. The fixture pins the time zone and the clock, because keys and purge depend on the
 * local day. Tests imitate a later run by closing the stores and using them again. The last tests
 * need no store and check the snapshot's JSON in both directions.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTime>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <limits>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/shared_store.h"
#include "core/tracker.h"
#include "core/usage_clearing.h"
#include "platform/defaults.h"
#include "platform/widget_center.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using tamsindor::testing::FakeIdleClock;
using tamsindor::testing::FakeWorkspace;

namespace {

// Builds a local wall-clock time, so the zone set in SetUp must be in force first. The default of
// noon stays well away from both ends of the day.
Date local(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
  return Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

// Opens a second connection to the database file, beneath Defaults, so a test can add or drop a
// trigger. A failed ASSERT leaves only this helper; the calling test goes on.
void RawDbExec(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

// Counts the requests instead of passing them on, so a test can tell one reload from none.
class CountingWidgetCenter final : public WidgetCenter {
 public:
  void reloadAllTimelines() override { ++reloads; }
  int reloads = 0;
};

// Total and productive time get the same amount. Tests give each day its own amount, so a summary
// returned for the wrong day does not compare equal.
DailySummary summaryFor(Date date, double productive = 600.0) {
  DailySummary s = DailySummary::empty(date);
  s.totalScreenTime = productive;
  s.productiveTime = productive;
  s.focusScore = 42;
  return s;
}

// Fills all nine fields, the two optional ones included, so a round trip through JSON covers them
// all. The fraction 3600.5 has an exact binary form and can be compared with plain equality.
SharedStore::WidgetSnapshot snapshot(int64_t score, Date updatedAt) {
  SharedStore::WidgetSnapshot s;
  s.score = score;
  s.scoreLabel = QStringLiteral("Good");
  s.productiveTime = 3600.5;
  s.contextSwitches = 12;
  s.longestStreak = 1500.0;
  s.weekScores = {40, 55, 61};
  s.weekDays = std::vector<Date>{Date(100.0), Date(86500.0), Date(172900.0)};
  s.hasData = true;
  s.updatedAt = updatedAt;
  return s;
}

// The pinned clock reads now_ through this object, so setNow moves the time for the tested code
// and the test alike.
class SharedStoreTest : public ::testing::Test {
 protected:
  // The zone has to be set before the first local date is built, and tzset makes the C library
  // take up the changed variable. The time then stands at 10:00 on 7 March 2025 until a test moves
  // it.
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    setNow(local(2025, 3, 7, 10, 0, 0));
    standardFromAnEarlierRun();
  }
  // Clock provider and default locale are process-wide and would reach later tests. The provider
  // also holds a pointer to this fixture, so it must be gone before the fixture is.
  void TearDown() override {
    clock::setNowProviderForTesting({});
    QLocale::setDefault(QLocale::c());
  }
  void setNow(Date now) {
    now_ = now;
    clock::setNowProviderForTesting([this] { return now_; });
  }
  // As on a user's machine: the standard defaults were made by an earlier run of the program,
  // not by this one.
  void standardFromAnEarlierRun() {
    // The stores are closed first, and the temporary object below leaves the file behind and goes
    // at once. When a test next uses the standard store it finds it there, so createdStore() is
    // false. In a run that made the store itself the purge would decline to act.
    store.close();
    { Defaults earlier(Defaults::standardPath()); }
  }
  // The next run of the program: the stores are opened anew.
  void nextRun() { store.close(); }
  // The week up to today (1 to 7 March) as the tracker saves it.
  std::vector<DailySummary> saveWeek() {
    // Day n gets n minutes, from 60 seconds on 1 March to 420 on 7 March, so a mixed-up day shows
    // when the returned list is compared with what was loaded.
    std::vector<DailySummary> week;
    for (int day = 1; day <= 7; ++day) {
      week.push_back(summaryFor(local(2025, 3, day, 0, 0, 0), 60.0 * day));
      EXPECT_TRUE(SharedStore::saveDailySummary(store.suite(), week.back()));
    }
    return week;
  }

  TempStore store;
  CountingWidgetCenter widgets;
  Date now_;
};

TEST_F(SharedStoreTest, SummaryKeyIsTheLocalGregorianDayWhateverTheLocale) {
  // Arabic-Indic digits and a 12-hour clock in the user's locale change nothing in the key.
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  const DailySummary summary = summaryFor(local(2025, 3, 7, 0, 0, 0));
  ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), summary));

  // The key is written out rather than built with the calendar helper, so a change of format fails
  // here. Days stored under the old format would no longer be found.
  EXPECT_TRUE(store.suite().contains(QStringLiteral("daily_2025-03-07")));
  // Saving also stamps the suite with the current time. An exact match is possible only because
  // the clock stands still.
  EXPECT_EQ(store.suite().dateValue(QStringLiteral("lastUpdated")), now_);
  // Any instant of the day finds it; the next day does not.
  EXPECT_EQ(SharedStore::loadDailySummary(store.suite(), local(2025, 3, 7, 23, 59, 59)), summary);
  EXPECT_FALSE(SharedStore::loadDailySummary(store.suite(), local(2025, 3, 8, 0, 0, 0)).has_value());
}

TEST_F(SharedStoreTest, UnreadableOrMissingSummaryReadsAsNone) {
  const Date day = local(2025, 3, 6);
  EXPECT_FALSE(SharedStore::loadDailySummary(store.suite(), day).has_value());
  // Well-formed JSON is not enough: an object with nothing but a numeric id does not decode as a
  // summary.
  store.suite().set(QStringLiteral("daily_2025-03-06"), QByteArray("{\"id\":1}"));
  EXPECT_FALSE(SharedStore::loadDailySummary(store.suite(), day).has_value());
  // The right JSON stored as text rather than data is not a summary either.
  store.suite().set(QStringLiteral("daily_2025-03-06"),
                    QString::fromUtf8(codec::encode(summaryFor(day))));
  EXPECT_FALSE(SharedStore::loadDailySummary(store.suite(), day).has_value());
}

TEST_F(SharedStoreTest, RecentSummariesAreTheStoredDaysOldestFirst) {
  const DailySummary today = summaryFor(local(2025, 3, 7, 0, 0, 0), 100);
  const DailySummary threeAgo = summaryFor(local(2025, 3, 4, 0, 0, 0), 300);
  // This is seven days before today. A window of seven days includes today and so begins on 1
  // March, which leaves this one just outside; a window of eight takes it in.
  const DailySummary weekAgo = summaryFor(local(2025, 2, 28, 0, 0, 0), 700);
  for (const auto& s : {today, threeAgo, weekAgo}) ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), s));
  // An unreadable day in the range is skipped.
  store.suite().set(QStringLiteral("daily_2025-03-05"), QByteArray("not json"));

  const auto week = SharedStore::loadRecentDailySummaries(store.suite(), 7);
  // Days with nothing stored leave no placeholder, so the result can be shorter than the number of
  // days asked for.
  ASSERT_EQ(week.size(), 2u);
  EXPECT_EQ(week[0], threeAgo);
  EXPECT_EQ(week[1], today);
  EXPECT_EQ(SharedStore::loadRecentDailySummaries(store.suite(), 8).size(), 3u);
  EXPECT_TRUE(SharedStore::loadRecentDailySummaries(store.suite(), 0).empty());
}

TEST_F(SharedStoreTest, PurgeKeepsTodayRunsOnceAndAgainAfterTheFlagIsRemoved) {
  Defaults& suite = store.suite();
  const auto put = [&](const char* key) { suite.set(QString::fromLatin1(key), QByteArray("x")); };
  put("daily_2025-03-07");
  put("daily_2025-03-06");
  put("daily_2024-12-31");
  put("Daily_2025-03-01");  // prefix test is case-sensitive
  put("widgetSnapshot");

  // Of the three lower-case daily keys only today's stays. Keys without that exact prefix are not
  // candidates, whatever date they carry.
  SharedStore::purgeDailyOnce(store.stores());
  EXPECT_EQ(suite.keys(QStringLiteral("daily_")), QStringList{QStringLiteral("daily_2025-03-07")});
  EXPECT_TRUE(suite.contains(QStringLiteral("Daily_2025-03-01")));
  EXPECT_TRUE(suite.contains(QStringLiteral("widgetSnapshot")));
  EXPECT_EQ(store.standard().boolValue(SharedStore::kPurgedKey), true);

  // Once the flag is stored, a past day that turns up later is left alone.
  put("daily_2025-03-05");
  SharedStore::purgeDailyOnce(store.stores());
  EXPECT_TRUE(suite.contains(QStringLiteral("daily_2025-03-05")));

  // Removing the flag makes the purge due again. The entries here are put in raw; days written by
  // saveDailySummary survive such a repeated purge in the tests further down.
  store.standard().remove(SharedStore::kPurgedKey);
  SharedStore::purgeDailyOnce(store.stores());
  EXPECT_FALSE(suite.contains(QStringLiteral("daily_2025-03-05")));
  EXPECT_TRUE(suite.contains(QStringLiteral("daily_2025-03-07")));
}

// A purge cannot be undone, so it may run only when the flag is known to be absent. A store that
// cannot be read gives no such knowledge, and a flag of another type or with the value false is
// present all the same. In each case repeated loads must leave all three days in place.
TEST_F(SharedStoreTest, PurgeNeverRunsWhenTheFlagCannotBeReadOrHasAnotherType) {
  struct Case {
    const char* name;
    // Receives the path where the standard store belongs and spoils it while the stores are
    // closed.
    std::function<void(const QString& standardPath)> breakStandard;
  };
  const auto writeFile = [](const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  };
  const std::vector<Case> cases = {
      {"garbage", [&](const QString& path) { writeFile(path, QByteArray(4096, 'x')); }},
      {"truncated",
       [&](const QString& path) {
         {
           // The inner scope closes the store before its file is cut. The values add up to about
           // 100 kB, and the 50 bytes left afterwards are less than the 100-byte header of an
           // SQLite database.
           Defaults full(path);
           for (int i = 0; i < 200; ++i) full.set(QStringLiteral("k%1").arg(i), QByteArray(500, 'v'));
         }
         // A write-ahead log left beside the file could give SQLite back content that the cut
         // takes away.
         QFile::remove(path + QStringLiteral("-wal"));
         QFile::remove(path + QStringLiteral("-shm"));
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         ASSERT_TRUE(file.resize(50));
       }},
      {"a directory", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
      {"a folder that cannot be made",
       [&](const QString& path) { writeFile(QFileInfo(path).absolutePath(), "not a folder"); }},
      {"the flag as an int", [](const QString& path) { Defaults(path).set(SharedStore::kPurgedKey, int64_t{1}); }},
      {"the flag as false", [](const QString& path) { Defaults(path).set(SharedStore::kPurgedKey, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own stores, so a spoiled file cannot carry over into the next one.
    TempStore caseStore;
    // A standard store that was never there, broken as the case says.
    caseStore.close();
    // The -wal and -shm files belong to the database beside them and go with it. Left behind, they
    // would meet a file they were not written for.
    for (const char* part : {"", "-wal", "-shm"}) QFile::remove(Defaults::standardPath() + QLatin1String(part));
    c.breakStandard(Defaults::standardPath());
    caseStore.reopen();
    Defaults& suite = caseStore.suite();
    ASSERT_TRUE(suite.isOpen());
    // The days must sit in a healthy store apart from the broken one. If both were the same,
    // unchanged days would prove nothing about the purge.
    ASSERT_NE(&suite, &caseStore.standard());
    const QStringList days{QStringLiteral("daily_2025-03-05"), QStringLiteral("daily_2025-03-06"),
                           QStringLiteral("daily_2025-03-07")};
    for (const QString& key : days) suite.set(key, QByteArray("x"));
    // The refusal has to hold on each load, not just on the first.
    for (int load = 0; load < 3; ++load) SharedStore::purgeDailyOnce(caseStore.stores());
    EXPECT_EQ(suite.keys(QStringLiteral("daily_")), days);
  }
}

TEST_F(SharedStoreTest, PurgeRunsOnceInOneTransactionAndKeepsUnreadableCopies) {
  Defaults& suite = store.suite();
  for (const char* key : {"daily_2025-03-06", "daily_2025-03-06.unreadable", "daily_2025-03-07", "daily_2025-02-01"}) {
    suite.set(QString::fromLatin1(key), QByteArray("x"));
  }
  // A store that refuses one removal removes none.
  RawDbExec(suite.path(),
            "CREATE TRIGGER keep BEFORE DELETE ON defaults WHEN OLD.key = 'daily_2025-02-01'"
            " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  // The trigger aborts the delete of one key. Without a shared transaction, the removal of 6 March
  // could stand while that of 1 February fails.
  SharedStore::purgeDailyOnce(store.stores());
  EXPECT_EQ(suite.keys(QStringLiteral("daily_")).size(), 4);
  // The flag was stored first, so no later load tries again.
  EXPECT_EQ(store.standard().boolValue(SharedStore::kPurgedKey), true);
  SharedStore::purgeDailyOnce(store.stores());
  EXPECT_EQ(suite.keys(QStringLiteral("daily_")).size(), 4);

  // Both obstacles have to go: the stored flag would stop the purge before it starts, and the
  // trigger would make it fail again.
  store.standard().remove(SharedStore::kPurgedKey);
  RawDbExec(suite.path(), "DROP TRIGGER keep");
  SharedStore::purgeDailyOnce(store.stores());
  // The plain entry for 6 March is gone but its set-aside copy stays, although both have the same
  // prefix and date. A copy may be the last trace of a value that could not be read.
  EXPECT_EQ(suite.keys(QStringLiteral("daily_")),
            (QStringList{QStringLiteral("daily_2025-03-06.unreadable"), QStringLiteral("daily_2025-03-07")}));
}

TEST_F(SharedStoreTest, ANewStandardStoreInPlaceOfADamagedOneCostsNoSavedDay) {
  const std::vector<DailySummary> week = saveWeek();
  ASSERT_TRUE(store.standard().set(SharedStore::kPurgedKey, true));
  const QStringList saved = store.suite().keys(QStringLiteral("daily_"));
  ASSERT_EQ(saved.size(), 7);
  const QString standardPath = Defaults::standardPath();

  // The standard store is damaged: the program says so, and the purge leaves the suite alone.
  nextRun();
  {
    QFile file(standardPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
  }
  // With a log from the previous run still there, SQLite might recover the old content, and the
  // store would not count as damaged.
  ASSERT_FALSE(QFile::exists(standardPath + QStringLiteral("-wal")));
  // Not done: a load of this process asks again.
  EXPECT_FALSE(SharedStore::purgeDailyOnce(store.stores()));
  EXPECT_EQ(store.suite().keys(QStringLiteral("daily_")), saved);

  // The user moves it away, as told; the next run makes a new, empty one, without the flag.
  nextRun();
  // The stores are closed at this point. An open connection would keep using the renamed file, and
  // no new store would appear under the old name.
  ASSERT_TRUE(QFile::rename(standardPath, standardPath + QStringLiteral(".damaged")));
  // In a store made during this run a missing flag says nothing about earlier purges. All three
  // loads therefore decline, and none of them stores the flag.
  for (int load = 0; load < 3; ++load) EXPECT_FALSE(SharedStore::purgeDailyOnce(store.stores()));
  EXPECT_TRUE(store.standard().createdStore());
  EXPECT_EQ(store.suite().keys(QStringLiteral("daily_")), saved);
  EXPECT_FALSE(store.standard().contains(SharedStore::kPurgedKey));

  // And the run after finds that store there, still without the flag: the summaries are this
  // program's, so the flag is stored and nothing is removed.
  nextRun();
  // True means that the matter is settled and needs no further load. The flag is missing just as
  // before; what differs is that the store was already there when this run opened it.
  EXPECT_TRUE(SharedStore::purgeDailyOnce(store.stores()));
  EXPECT_FALSE(store.standard().createdStore());
  EXPECT_EQ(store.standard().boolValue(SharedStore::kPurgedKey), true);
  for (const DailySummary& summary : week) EXPECT_EQ(SharedStore::loadDailySummary(store.suite(), summary.date), summary);
}

TEST_F(SharedStoreTest, AfterClearingAllDataThePurgeRemovesNothingSavedSince) {
  saveWeek();
  ASSERT_TRUE(store.standard().set(SharedStore::kPurgedKey, true));
  FakeWorkspace workspace;
  FakeIdleClock idle;
  ActivityTracker tracker(workspace, idle, store.pastDays());
  // Clearing removes the flag together with the days, so the next load finds the purge due again.
  ASSERT_TRUE(usage::clearAllData(store.pastDays(), tracker));
  EXPECT_TRUE(store.suite().keys(QStringLiteral("daily_")).isEmpty());
  EXPECT_FALSE(store.standard().contains(SharedStore::kPurgedKey));

  // The evening's flush saves the day; the next load comes after midnight.
  const DailySummary evening = summaryFor(local(2025, 3, 7, 0, 0, 0), 900);
  ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), evening));
  // Five minutes past midnight, 7 March is a past day. A purge that went by the date alone would
  // delete the summary saved a moment ago.
  setNow(local(2025, 3, 8, 0, 5, 0));
  SharedStore::purgeDailyOnce(store.stores());
  EXPECT_EQ(SharedStore::loadDailySummary(store.suite(), evening.date), evening);
  EXPECT_EQ(store.standard().boolValue(SharedStore::kPurgedKey), true);
}

TEST_F(SharedStoreTest, SavingTodaysSummaryKeepsEachUnreadableValueAside) {
  Defaults& suite = store.suite();
  const QString key = calendar::dailySummaryKey(now_);
  const DailySummary summary = summaryFor(now_);
  // The third value repeats the first. Bytes that were already set aside are not copied again, so
  // three broken values leave only two copies.
  for (const QByteArray& broken : {QByteArray("{\"id\":"), QByteArray("[1]"), QByteArray("{\"id\":")}) {
    suite.set(key, broken);
    ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), summary));
    // The second save finds the readable summary written by the first and must not set that aside
    // as well.
    ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), summary));
  }
  // The argument is a prefix, so the result holds the key itself and its copies. The first copy
  // gets the bare suffix, and the next different one gets the number 2.
  EXPECT_EQ(suite.keys(key), (QStringList{key, key + QStringLiteral(".unreadable"), key + QStringLiteral(".unreadable.2")}));
  EXPECT_EQ(suite.dataValue(key + QStringLiteral(".unreadable")), QByteArray("{\"id\":"));
  EXPECT_EQ(suite.dataValue(key + QStringLiteral(".unreadable.2")), QByteArray("[1]"));
  EXPECT_EQ(SharedStore::loadDailySummary(store.suite(), now_), summary);
}

// One row of the throttle table: the bookkeeping found in the suite, the snapshot saved on top of
// it, and whether that save must reload the widgets.
struct ThrottleCase {
  const char* name;
  // Bookkeeping before the call: reloaded at `lastAt` (wrong type when `lastAtAsText`) with
  // `lastScore` (absent when negative, wrong type when `scoreAsDouble`).
  Date lastAt;
  int64_t lastScore;
  bool lastAtAsText;
  bool scoreAsDouble;
  // The throttle measures from lastAt to this time, not to the pinned clock, which stands still
  // through the whole table.
  Date updatedAt;
  int64_t score;
  bool reloads;
};

TEST_F(SharedStoreTest, ReloadThrottle) {
  const Date at10 = local(2025, 3, 7, 10, 0, 0);
  // With an unchanged score a reload is refused after 600 seconds and granted after 960, so the
  // limit lies between them. A changed score, a new local day and missing or mistyped bookkeeping
  // each reload sooner: 23:58 to 0:03 is only five minutes. A time before the last reload does not
  // count as expired.
  const ThrottleCase cases[] = {
      {"same score 10 minutes later", at10, 70, false, false, at10 + 600, 70, false},
      {"same score 16 minutes later", at10, 70, false, false, at10 + 960, 70, true},
      {"changed score", at10, 70, false, false, at10 + 60, 71, true},
      {"first snapshot after midnight", local(2025, 3, 7, 23, 58), 70, false, false,
       local(2025, 3, 8, 0, 3), 70, true},
      {"clock set back", at10, 70, false, false, at10 - 120, 70, false},
      {"no score stored yet", at10, -1, false, false, at10 + 60, 70, true},
      {"reload time of the wrong type", at10, 70, true, false, at10 + 60, 70, true},
      {"score of the wrong type", at10, 70, false, true, at10 + 60, 70, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    widgets.reloads = 0;
    Defaults& suite = store.suite();
    // The previous row has left its values here. A row without a score would otherwise find that
    // old one and test something else.
    suite.remove(SharedStore::kReloadedAtKey);
    suite.remove(SharedStore::kReloadedScoreKey);
    if (c.lastAtAsText) {
      suite.set(SharedStore::kReloadedAtKey, QStringLiteral("yesterday"));
    } else {
      suite.set(SharedStore::kReloadedAtKey, c.lastAt);
    }
    if (c.lastScore >= 0) {
      // As numbers 70.0 and 70 are equal, but a double is not accepted as the stored score, so
      // this row must reload.
      if (c.scoreAsDouble) {
        suite.set(SharedStore::kReloadedScoreKey, static_cast<double>(c.lastScore));
      } else {
        suite.set(SharedStore::kReloadedScoreKey, c.lastScore);
      }
    }

    const auto s = snapshot(c.score, c.updatedAt);
    SharedStore::saveSnapshot(store.suite(), s, &widgets);

    // The snapshot itself is rewritten at every call.
    const auto stored = suite.dataValue(SharedStore::kSnapshotKey);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(codec::decodeWidgetSnapshot(*stored), s);
    EXPECT_EQ(widgets.reloads, c.reloads ? 1 : 0);
    if (c.reloads) {
      // A reload moves both values forward, and the next wait is counted from this snapshot.
      EXPECT_EQ(suite.dateValue(SharedStore::kReloadedAtKey), c.updatedAt);
      EXPECT_EQ(suite.intValue(SharedStore::kReloadedScoreKey), c.score);
    } else {
      // A throttled save must leave both alone. If it moved the time as well, saves at short
      // intervals would put off the reload for as long as the score stays the same.
      EXPECT_EQ(suite.dateValue(SharedStore::kReloadedAtKey), c.lastAt);
      EXPECT_EQ(suite.intValue(SharedStore::kReloadedScoreKey), c.lastScore);
    }
  }

  // Without a widget center the snapshot and the reload's bookkeeping are stored all the same.
  widgets.reloads = 0;
  // The table's last row left a score of 70, so the new score of 12 alone makes a reload due.
  const auto s = snapshot(12, at10 + 7200);
  SharedStore::saveSnapshot(store.suite(), s, nullptr);
  EXPECT_EQ(codec::decodeWidgetSnapshot(store.suite().dataValue(SharedStore::kSnapshotKey).value_or(QByteArray())), s);
  EXPECT_EQ(store.suite().intValue(SharedStore::kReloadedScoreKey), 12);
  EXPECT_EQ(widgets.reloads, 0);
}

TEST_F(SharedStoreTest, SnapshotThatCannotBeEncodedIsNeitherStoredNorReloaded) {
  auto s = snapshot(50, now_);
  // JSON has no form for NaN, so the encoder returns empty bytes and the save has to stop there.
  // If it still recorded a reload, the next good snapshot with the same score could be throttled
  // although the widgets were never reloaded.
  s.productiveTime = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(codec::encode(s).isEmpty());
  SharedStore::saveSnapshot(store.suite(), s, &widgets);
  EXPECT_FALSE(store.suite().contains(SharedStore::kSnapshotKey));
  EXPECT_FALSE(store.suite().contains(SharedStore::kReloadedAtKey));
  EXPECT_EQ(widgets.reloads, 0);
}

TEST(WidgetSnapshotJson, WritesTheNineKeysWithTheirJsonTypes) {
  const auto s = snapshot(87, Date(86400.0));
  const QJsonObject o = QJsonDocument::fromJson(codec::encode(s)).object();
  EXPECT_EQ(o.size(), 9);
  // The default of -1 comes back when the key is missing or its value is not a whole number, so
  // neither can pass for a real score.
  EXPECT_EQ(o.value(QStringLiteral("score")).toInteger(-1), 87);
  EXPECT_EQ(o.value(QStringLiteral("scoreLabel")).toString(), QStringLiteral("Good"));
  EXPECT_EQ(o.value(QStringLiteral("productiveTime")).toDouble(), 3600.5);
  EXPECT_EQ(o.value(QStringLiteral("contextSwitches")).toInteger(-1), 12);
  EXPECT_EQ(o.value(QStringLiteral("longestStreak")).toDouble(), 1500.0);
  EXPECT_EQ(o.value(QStringLiteral("weekScores")).toArray().size(), 3);
  // Dates are written as plain numbers on the scale of Date, not as text.
  EXPECT_EQ(o.value(QStringLiteral("weekDays")).toArray().at(1).toDouble(), 86500.0);
  EXPECT_TRUE(o.value(QStringLiteral("hasData")).isBool());
  EXPECT_EQ(o.value(QStringLiteral("updatedAt")).toDouble(), 86400.0);
  EXPECT_EQ(codec::decodeWidgetSnapshot(codec::encode(s)), s);

  auto bare = s;
  // An optional field without a value leaves its key out instead of writing null, which takes the
  // count from nine to seven.
  bare.weekDays.reset();
  bare.hasData.reset();
  const QJsonObject b = QJsonDocument::fromJson(codec::encode(bare)).object();
  EXPECT_EQ(b.size(), 7);
  EXPECT_EQ(codec::decodeWidgetSnapshot(codec::encode(bare)), bare);
}

TEST(WidgetSnapshotJson, DecodesStrictlyExceptForTheOptionalKeys) {
  // The closing brace is left off so that decode can append further keys before it closes the
  // object.
  const QByteArray base =
      R"({"score":61,"scoreLabel":"Good","productiveTime":120.25,"contextSwitches":3,)"
      R"("longestStreak":60,"weekScores":[61],"updatedAt":-5.5)";
  const auto decode = [&](const char* extra) {
    return codec::decodeWidgetSnapshot(base + QByteArray(extra) + "}");
  };

  const auto minimal = decode("");
  ASSERT_TRUE(minimal.has_value());
  EXPECT_EQ(minimal->score, 61);
  EXPECT_EQ(minimal->updatedAt, Date(-5.5));
  EXPECT_FALSE(minimal->weekDays.has_value());
  EXPECT_FALSE(minimal->hasData.has_value());

  // Null counts as absent for an optional key, and a key that the decoder does not know is
  // ignored.
  EXPECT_TRUE(decode(R"(,"weekDays":null,"hasData":null,"somethingNew":[1,2])").has_value());
  const auto full = decode(R"(,"weekDays":[0,86400],"hasData":false)");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->weekDays, (std::vector<Date>{Date(0.0), Date(86400.0)}));
  EXPECT_EQ(full->hasData, false);

  // Optional means that the key may be missing, not that it may hold another type. One bad value,
  // or one bad element in a list, makes the whole snapshot undecodable.
  EXPECT_FALSE(decode(R"(,"hasData":"yes")").has_value());
  EXPECT_FALSE(decode(R"(,"weekDays":[0,"monday"])").has_value());
  // A fraction where a whole number belongs is refused rather than rounded. The next check asks
  // the same of an element of weekScores.
  EXPECT_FALSE(codec::decodeWidgetSnapshot(
                   R"({"score":61.5,"scoreLabel":"Good","productiveTime":1,"contextSwitches":3,)"
                   R"("longestStreak":60,"weekScores":[],"updatedAt":0})")
                   .has_value());
  EXPECT_FALSE(codec::decodeWidgetSnapshot(
                   R"({"score":61,"scoreLabel":"Good","productiveTime":1,"contextSwitches":3,)"
                   R"("longestStreak":60,"weekScores":[1.5],"updatedAt":0})")
                   .has_value());
  // A required key missing.
  EXPECT_FALSE(codec::decodeWidgetSnapshot(
                   R"({"score":61,"scoreLabel":"Good","productiveTime":1,"contextSwitches":3,)"
                   R"("weekScores":[],"updatedAt":0})")
                   .has_value());
  EXPECT_FALSE(codec::decodeWidgetSnapshot("[]").has_value());
}

}  // namespace
