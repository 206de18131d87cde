#pragma once
// What the screen tests share: stored days written the way the tracker writes them ("daily_" in
// the app-group suite, "macTracker_" in the standard defaults) into a throwaway home, a pinned
// clock, time zone and locale, and a data store that loads them for real.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTest>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <map>
#include <memory>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/data_store.h"
#include "core/past_days.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "core/tracker.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/quiet_store.h"
#include "tests/support/temp_store.h"

namespace screentest {

using namespace tamsindor;

inline Date local(int month, int day, int hour = 0, int minute = 0) {
  return Date::fromQDateTime(QDateTime(QDate(2025, month, day), QTime(hour, minute), Qt::LocalTime));
}

// Today is Wednesday 12 March 2025; the clock stands at 15:00 in Berlin.
inline constexpr int kToday = 12;
inline Date day(int d, int hour = 0, int minute = 0) { return local(3, d, hour, minute); }

struct App {
  const char* bundle;
  const char* name;
  AppCategory category;
};

// The applications of the fixtures, filed by stored overrides.
inline const std::map<QString, App>& apps() {
  static const std::map<QString, App> table = [] {
    const App list[] = {
        {"com.example.editor", "Code Editor", AppCategory::productive},
        {"com.example.terminal", "Terminal", AppCategory::productive},
        {"com.example.docs", "Docs", AppCategory::productive},
        {"com.example.design", "Design Studio", AppCategory::productive},
        {"com.example.sheets", "Sheets", AppCategory::productive},
        {"com.example.db", "Database Client", AppCategory::productive},
        {"com.example.notebook", "Notebook", AppCategory::productive},
        {"com.example.chat", "Team Chat", AppCategory::communication},
        {"com.example.mail", "Mail", AppCategory::communication},
        {"com.example.notes", "Notes", AppCategory::neutral},
        {"com.example.video", "Video Player", AppCategory::entertainment},
        {"com.example.social", "Social Feed", AppCategory::distracting},
        // A name as another program might report it: shown as it is, never as markup.
        {"com.example.clips", "<b>Clips</b> & more", AppCategory::entertainment},
    };
    std::map<QString, App> result;
    for (const App& app : list) result.emplace(QString::fromLatin1(app.bundle), app);
    return result;
  }();
  return table;
}

struct Session {
  const char* bundle;
  double minutes;
};

// Sessions one after the other from `start`, 3 seconds apart.
inline std::vector<AppUsageRecord> sessions(Date start, std::initializer_list<Session> list) {
  std::vector<AppUsageRecord> records;
  Date t = start;
  for (const Session& s : list) {
    const App& app = apps().at(QString::fromLatin1(s.bundle));
    AppUsageRecord r;
    r.id = newId();
    r.bundleIdentifier = QString::fromLatin1(app.bundle);
    r.appName = QString::fromUtf8(app.name);
    r.category = app.category;
    r.startTime = t;
    r.sessionDuration = s.minutes * 60.0;
    r.endTime = t + r.sessionDuration;
    records.push_back(r);
    t = r.endTime + 3.0;
  }
  return records;
}

// `switches` changes of application: editor and notes by turns, two minutes each, 40 s apart.
inline std::vector<AppUsageRecord> switchingDay(int d, int switches) {
  std::vector<AppUsageRecord> records;
  Date t = day(d, 9);
  for (int i = 0; i <= switches; ++i) {
    auto one = sessions(t, {{i % 2 == 0 ? "com.example.editor" : "com.example.notes", 2.0}});
    records.push_back(one.front());
    t = t + 160.0;
  }
  return records;
}

// A realistic working day; `variant` shifts the mix so that the days of a week differ.
inline std::vector<AppUsageRecord> workDay(int d, int variant) {
  const double v = variant;
  auto morning = sessions(day(d, 8, 45), {{"com.example.mail", 12 + v},
                                          {"com.example.chat", 6},
                                          {"com.example.editor", 70 + 9 * v},
                                          {"com.example.terminal", 18},
                                          {"com.example.social", 6 + 2 * v},
                                          {"com.example.editor", 45},
                                          {"com.example.docs", 20 + v},
                                          {"com.example.chat", 9}});
  auto afternoon = sessions(day(d, 13, 30), {{"com.example.design", 35 - 3 * v},
                                             {"com.example.video", 4 + 4 * v},
                                             {"com.example.sheets", 22},
                                             {"com.example.notes", 8},
                                             {"com.example.editor", 55 - 5 * v},
                                             {"com.example.db", 14},
                                             {"com.example.social", 3 + v},
                                             {"com.example.notebook", 10},
                                             {"com.example.clips", 2 + v},
                                             {"com.example.terminal", 12}});
  morning.insert(morning.end(), afternoon.begin(), afternoon.end());
  return morning;
}

// Today up to 15:00: the working morning and an afternoon under way.
inline std::vector<AppUsageRecord> todaySoFar(int d) {
  auto records = workDay(d, 2);
  records.resize(8);
  auto afternoon = sessions(day(d, 13, 25), {{"com.example.design", 30},
                                             {"com.example.video", 6},
                                             {"com.example.sheets", 20},
                                             {"com.example.notes", 8},
                                             {"com.example.editor", 25}});
  records.insert(records.end(), afternoon.begin(), afternoon.end());
  return records;
}

// A scattered day: short stretches of work between videos and feeds.
inline std::vector<AppUsageRecord> distractedDay(int d) {
  return sessions(day(d, 9, 10), {{"com.example.mail", 15},   {"com.example.social", 20}, {"com.example.editor", 25},
                                  {"com.example.video", 30},  {"com.example.chat", 10},   {"com.example.social", 15},
                                  {"com.example.editor", 20}, {"com.example.clips", 25},  {"com.example.video", 40},
                                  {"com.example.editor", 30}, {"com.example.social", 10}, {"com.example.chat", 12},
                                  {"com.example.docs", 18},   {"com.example.video", 35},  {"com.example.editor", 15}});
}

// A weekend day: a little of everything.
inline std::vector<AppUsageRecord> weekendDay(int d, bool working) {
  if (working) {
    return sessions(day(d, 11, 0), {{"com.example.editor", 50}, {"com.example.video", 30}, {"com.example.chat", 10},
                                    {"com.example.terminal", 25}});
  }
  return sessions(day(d, 10, 30), {{"com.example.notes", 15}, {"com.example.video", 45}, {"com.example.social", 20},
                                   {"com.example.docs", 25}});
}

// The fixture: a throwaway home with the overrides stored, the clock at 15:00 on the 12th in
// Berlin, U.S. English; the tracker and the data store are made by makeStore() once the stored
// days are written, since the tracker reads today's records when it starts.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setNow(day(kToday, 15));
    store = std::make_unique<TempStore>();
    // The one-time clean-up has run: the stored past days stay.
    store->standard().set(SharedStore::kPurgedKey, true);
    CategoryOverrides overrides;
    for (const auto& [bundle, app] : apps()) overrides.insert(bundle, app.category);
    Categorizer::saveCategoryOverrides(store->standard(), overrides);
  }

  void TearDown() override {
    dataStore.reset();
    tracker.reset();
    store.reset();
    clock::setNowProviderForTesting({});
  }

  void setNow(Date now) {
    clock::setNowProviderForTesting([now] { return now; });
  }

  // The day stored as the tracker stores it: its summary and its record list.
  DailySummary storeDay(int d, const std::vector<AppUsageRecord>& records) {
    const DailySummary summary = SummaryBuilder::buildDailySummary(records, day(d, 12), store->standard());
    EXPECT_TRUE(SharedStore::saveDailySummary(store->suite(), summary));
    EXPECT_TRUE(store->standard().set(calendar::trackerDayKey(day(d)), codec::encode(records)));
    return summary;
  }
  void removeDay(int d) {
    store->suite().remove(calendar::dailySummaryKey(day(d)));
    store->standard().remove(calendar::trackerDayKey(day(d)));
  }

  // Six past days and today, Thursday to Wednesday: work days, a scattered Friday, a weekend.
  void storeWeek() {
    storeDay(kToday - 6, workDay(kToday - 6, 1));
    storeDay(kToday - 5, distractedDay(kToday - 5));
    storeDay(kToday - 4, weekendDay(kToday - 4, false));
    storeDay(kToday - 3, weekendDay(kToday - 3, true));
    storeDay(kToday - 2, workDay(kToday - 2, 0));
    storeDay(kToday - 1, workDay(kToday - 1, 3));
    storeDay(kToday, todaySoFar(kToday));
  }

  DataStore& makeStore() {
    tracker = std::make_unique<ActivityTracker>(workspace, idle, store->pastDays());
    dataStore = tamsindor::testing::quietDataStore(*tracker);
    return *dataStore;
  }

  // One real load, awaited with the event loop running.
  void load() {
    ASSERT_TRUE(dataStore);
    const QFuture<void> future = dataStore->loadData();
    ASSERT_TRUE(QTest::qWaitFor([&future] { return future.isFinished(); }, 20000)) << "the load did not finish";
    ASSERT_TRUE(dataStore->hasEverLoaded());
  }

  // Where screenshots go: a folder beside the test program, in the build tree.
  static QString screenshotPath(const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
  }

  std::unique_ptr<TempStore> store;
  tamsindor::testing::FakeWorkspace workspace;
  tamsindor::testing::FakeIdleClock idle;
  std::unique_ptr<ActivityTracker> tracker;
  std::unique_ptr<DataStore> dataStore;
};

}  // namespace screentest
