/*
 * Pins down the pure data operations behind the day and week views: week dates, app ranking, the
 * hourly heatmap and the rebuilding of past days. Small builders turn wall-clock times into
 * records and summaries. The tests hand these to static functions directly, or store them encoded
 * under a day's key and read them back. Local times mean Berlin time, which the fixture sets
 * before each test body builds its dates. Tests that depend on the current week must also pin the
 * clock before asking for a heatmap.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "core/analytics.h"
#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/data_store.h"
#include "tests/support/temp_store.h"
#include "tests/support/records.h"

using namespace tamsindor;

namespace {

// Reads its arguments in whatever zone TZ names at the time of the call, so it belongs inside a
// test body, after SetUp has run.
Date local(int year, int month, int day, int hour = 0, int minute = 0) {
  return Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime));
}
// For instants that a local reading cannot name unambiguously, such as the times around a clock
// change.
Date utc(int year, int month, int day, int hour, int minute) {
  return Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC));
}

AppUsageRecord rec(const QString& name, AppCategory category, Date start, Date end) {
  return tamsindor::testing::sessionRecord(name, category, start, end);
}
AppUsageRecord work(Date start, Date end) { return rec(QStringLiteral("Xcode"), AppCategory::productive, start, end); }

// Fills in the total and the records, and leaves the other totals as DailySummary::empty made
// them. The total is a plain sum, so overlapping records count twice.
DailySummary summary(Date date, std::vector<AppUsageRecord> records) {
  DailySummary s = DailySummary::empty(date);
  // Must run before the records are moved into the summary below.
  for (const auto& r : records) s.totalScreenTime += r.sessionDuration;
  s.appUsageRecords = std::move(records);
  return s;
}

// Lists just the hours that matter; the others stay 0. Hours must lie in 0 to 23, since the index
// is not checked.
std::vector<double> row(std::initializer_list<std::pair<int, double>> cells) {
  std::vector<double> r(24, 0.0);
  for (const auto& [hour, value] : cells) r[static_cast<size_t>(hour)] = value;
  return r;
}

// The size is asserted first because the loop indexes 24 cells. The tolerance is there for shares
// such as 20/60, which have no exact binary form. A failed ASSERT leaves this helper but not the
// calling test.
void expectRow(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), 24u);
  for (size_t h = 0; h < 24; ++h) EXPECT_NEAR(actual[h], expected[h], 1e-9) << "hour " << h;
}

class DataStoreOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  // An empty provider drops the pinned time, so it does not carry over into later tests.
  void TearDown() override { clock::setNowProviderForTesting({}); }
  // The lambda holds its own copy of the time, because it is called long after this function has
  // returned.
  void pinNow(Date now) {
    clock::setNowProviderForTesting([now] { return now; });
  }
  TempStore store;
};

}  // namespace

TEST_F(DataStoreOpsTest, WeekDatesAreMidnightsOfTheWeek) {
  struct Case {
    const char* name;
    Date date;
    // Without a value the setting is removed from the store, which exercises the default rather
    // than an explicit choice.
    std::optional<bool> mondayFirst;
    QDate first;
  };
  const std::vector<Case> cases = {
      {"a Wednesday, Monday first by default", local(2025, 3, 26, 15), std::nullopt, QDate(2025, 3, 24)},
      {"a Wednesday, Sunday first", local(2025, 3, 26, 15), false, QDate(2025, 3, 23)},
      {"the week the clocks go back", local(2025, 10, 22, 9), true, QDate(2025, 10, 20)},
  };
  const QString key = QStringLiteral("settings.weekStartsMonday");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mondayFirst) {
      store.standard().set(key, *c.mondayFirst);
    } else {
      store.standard().remove(key);
    }
    // The input's time of day must not show in the result: a Wednesday at 15:00 still gives seven
    // midnights. The expected values are built from calendar days, not by adding 24 hours at a
    // time.
    const std::vector<Date> dates = weekDates(c.date, store.standard());
    ASSERT_EQ(dates.size(), 7u);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(dates[static_cast<size_t>(i)], local(c.first.addDays(i).year(), c.first.addDays(i).month(),
                                                     c.first.addDays(i).day()));
    }
  }
}

TEST_F(DataStoreOpsTest, SortBySecondsDescendingIsStable) {
  std::vector<AppSeconds> pairs = {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 3},
                                   {QStringLiteral("c"), std::numeric_limits<double>::quiet_NaN()},
                                   {QStringLiteral("d"), 1}, {QStringLiteral("e"), 3}};
  // Ties keep their input order: b stays before e at 3, and a before d at 1. The NaN entry goes
  // last although it starts in the middle. A bare comparison of seconds would not order NaN
  // consistently, which sorting requires.
  sortBySecondsDescending(pairs);
  QStringList names;
  for (const auto& [name, seconds] : pairs) names << name;
  EXPECT_EQ(names, (QStringList{"b", "e", "a", "d", "c"}));
}

TEST_F(DataStoreOpsTest, TopAppsSumsPerNameWithinTheCategories) {
  AppUsageRecord otherXcode = rec(QStringLiteral("Xcode"), AppCategory::productive, local(2025, 3, 7, 11), local(2025, 3, 7, 11, 5));
  // Same name under a different bundle identifier: the sums go by name, so its 5 minutes join the
  // other Xcode record's 10.
  otherXcode.bundleIdentifier = QStringLiteral("com.apple.dt.Xcode-beta");
  const std::vector<AppUsageRecord> records = {
      rec(QStringLiteral("Xcode"), AppCategory::productive, local(2025, 3, 7, 9), local(2025, 3, 7, 9, 10)),
      rec(QStringLiteral("Terminal"), AppCategory::productive, local(2025, 3, 7, 10), local(2025, 3, 7, 10, 20)),
      otherXcode,
      rec(QStringLiteral("Reddit"), AppCategory::distracting, local(2025, 3, 7, 12), local(2025, 3, 7, 12, 8)),
      rec(QStringLiteral("YouTube"), AppCategory::entertainment, local(2025, 3, 7, 13), local(2025, 3, 7, 13, 12)),
      rec(QStringLiteral("Slack"), AppCategory::communication, local(2025, 3, 7, 14), local(2025, 3, 7, 14, 30)),
  };
  // Xcode has 600 + 300 = 900 seconds and ranks below Terminal's 1200, although it comes first in
  // the input and has more records.
  EXPECT_EQ(DataStore::topApps(records, {AppCategory::productive}),
            (std::vector<AppSeconds>{{QStringLiteral("Terminal"), 1200}, {QStringLiteral("Xcode"), 900}}));
  EXPECT_EQ(DataStore::topApps(records, {AppCategory::distracting, AppCategory::entertainment}),
            (std::vector<AppSeconds>{{QStringLiteral("YouTube"), 720}, {QStringLiteral("Reddit"), 480}}));
  // An empty category set selects nothing; it does not mean "no filter".
  EXPECT_TRUE(DataStore::topApps(records, {}).empty());
  EXPECT_TRUE(DataStore::topApps({}, {AppCategory::productive}).empty());
}

TEST_F(DataStoreOpsTest, HeatmapHoldsTheProductiveShareOfEachHour) {
  pinNow(local(2025, 3, 26, 12));  // a Wednesday: rows are Monday 24 to Sunday 30
  // The second work session lies inside the first, so hour 10 adds up to 1.5 and shows the cap at
  // 1.0. The Slack hour is not productive and must leave hour 13 at zero.
  const DailySummary monday =
      summary(local(2025, 3, 24), {work(local(2025, 3, 24, 9, 40), local(2025, 3, 24, 11, 10)),
                                   work(local(2025, 3, 24, 10, 15), local(2025, 3, 24, 10, 45)),
                                   rec(QStringLiteral("Slack"), AppCategory::communication, local(2025, 3, 24, 13),
                                       local(2025, 3, 24, 14))});
  // Across midnight: the part after midnight is not carried into Wednesday.
  const DailySummary tuesday = summary(local(2025, 3, 25, 12), {work(local(2025, 3, 25, 23, 30), local(2025, 3, 26, 0, 20))});
  // Stored and live today use different hours, 14 and 8, so the row reveals which one was used.
  // Their dates differ in time of day but fall on the same local day.
  const DailySummary storedToday = summary(local(2025, 3, 26), {work(local(2025, 3, 26, 14), local(2025, 3, 26, 15))});
  const DailySummary liveToday = summary(local(2025, 3, 26, 12), {work(local(2025, 3, 26, 8), local(2025, 3, 26, 8, 30))});

  const auto rows = DataStore::hourlyHeatmap(liveToday, {monday, tuesday, storedToday}, store.standard());
  ASSERT_EQ(rows.size(), 7u);
  // 9:40 to 10:00 is 20 of 60 minutes, and 11:00 to 11:10 is 10 of 60.
  expectRow(rows[0], row({{9, 20.0 / 60.0}, {10, 1.0}, {11, 10.0 / 60.0}}));
  expectRow(rows[1], row({{23, 0.5}}));
  expectRow(rows[2], row({{8, 0.5}}));  // the live summary replaces the stored copy
  for (size_t i = 3; i < 7; ++i) expectRow(rows[i], row({}));

  // Without screen time today the stored copy stays.
  const auto withoutLive = DataStore::hourlyHeatmap(DailySummary::empty(local(2025, 3, 26, 12)), {storedToday}, store.standard());
  expectRow(withoutLive[2], row({{14, 1.0}}));
}

TEST_F(DataStoreOpsTest, HeatmapWithoutDataIsSevenRowsOfZeros) {
  pinNow(local(2025, 3, 26, 12));
  const auto rows = DataStore::hourlyHeatmap(DailySummary::empty(local(2025, 3, 26, 12)), {}, store.standard());
  ASSERT_EQ(rows.size(), 7u);
  for (const auto& r : rows) expectRow(r, row({}));
}

TEST_F(DataStoreOpsTest, HeatmapRowsFollowTheWeekStart) {
  pinNow(local(2025, 3, 26, 12));
  store.standard().set(QStringLiteral("settings.weekStartsMonday"), false);
  // With Sunday first, the week of Wednesday the 26th runs from the 23rd to the 29th. Under a
  // Monday start the 23rd would fall outside the week and Saturday would be row 5 instead of 6.
  const DailySummary sunday = summary(local(2025, 3, 23), {work(local(2025, 3, 23, 10), local(2025, 3, 23, 11))});
  const DailySummary saturday = summary(local(2025, 3, 29), {work(local(2025, 3, 29, 16), local(2025, 3, 29, 16, 30))});
  const auto rows = DataStore::hourlyHeatmap(DailySummary::empty(local(2025, 3, 26, 12)), {sunday, saturday}, store.standard());
  ASSERT_EQ(rows.size(), 7u);
  expectRow(rows[0], row({{10, 1.0}}));
  expectRow(rows[6], row({{16, 0.5}}));
}

TEST_F(DataStoreOpsTest, HeatmapOnTheDaysTheClocksChange) {
  // 30 March 2025: 02:00 CET jumps to 03:00 CEST. Hour 2 has no 02:00, so its slot starts at
  // the next existing time, 03:00.
  pinNow(local(2025, 3, 26, 12));
  const Date springStart = utc(2025, 3, 30, 0, 30);  // 01:30 CET
  const Date springEnd = utc(2025, 3, 30, 1, 30);    // 03:30 CEST
  auto rows = DataStore::hourlyHeatmap(DailySummary::empty(local(2025, 3, 26, 12)),
                                       {summary(local(2025, 3, 30, 12), {work(springStart, springEnd)})}, store.standard());
  // The slots of hours 2 and 3 both start at 03:00 CEST, so the half hour from 03:00 to 03:30
  // counts in each. One hour of work therefore adds up to 1.5 across the row.
  expectRow(rows[6], row({{1, 0.5}, {2, 0.5}, {3, 0.5}}));

  // 26 October 2025: 03:00 CEST goes back to 02:00 CET. Hour 2 is counted from its first
  // occurrence.
  pinNow(local(2025, 10, 22, 12));
  // From 01:30 CEST to 03:30 CET, three hours of real time. The repeated 02:00 hour, 01:00 to
  // 02:00 UTC, belongs to no slot, so the row adds up to 2.0.
  const DailySummary sunday = summary(local(2025, 10, 26, 12), {work(utc(2025, 10, 25, 23, 30), utc(2025, 10, 26, 2, 30))});
  rows = DataStore::hourlyHeatmap(DailySummary::empty(local(2025, 10, 22, 12)), {sunday}, store.standard());
  expectRow(rows[6], row({{1, 0.5}, {2, 1.0}, {3, 0.5}}));

  // 02:15 to 02:45 CEST, before the clocks go back. It is given in UTC because that local reading
  // occurs twice on this day.
  const DailySummary firstTwoOClock = summary(local(2025, 10, 26, 12), {work(utc(2025, 10, 26, 0, 15), utc(2025, 10, 26, 0, 45))});
  rows = DataStore::hourlyHeatmap(DailySummary::empty(local(2025, 10, 22, 12)), {firstTwoOClock}, store.standard());
  expectRow(rows[6], row({{2, 0.5}}));
}

TEST_F(DataStoreOpsTest, SummaryForPastDayRebuildsFromTheStoredRecords) {
  const Date day = local(2025, 3, 20);
  const QString key = QStringLiteral("macTracker_2025-03-20");
  const DailySummary stored = summary(day, {rec(QStringLiteral("Tool"), AppCategory::neutral, local(2025, 3, 20, 9),
                                                local(2025, 3, 20, 10))});

  // Nothing stored under the day's key: the summary's own records.
  DailySummary rebuilt = DataStore::summaryForPastDay(store.standard(), stored);
  EXPECT_EQ(rebuilt.date, day);
  // A rebuild makes a new id even when it uses the summary's own records.
  EXPECT_NE(rebuilt.id, stored.id);
  EXPECT_EQ(rebuilt.totalScreenTime, 3600.0);

  // The stored list wins over the summary's records.
  const std::vector<AppUsageRecord> full = {work(local(2025, 3, 20, 9), local(2025, 3, 20, 11)),
                                            rec(QStringLiteral("Tool"), AppCategory::neutral, local(2025, 3, 20, 11),
                                                local(2025, 3, 20, 11, 30))};
  // Two hours of work and half an hour of Tool: 7200 + 1800 = 9000 seconds, against 3600 in the
  // summary, so the total tells which source was used.
  ASSERT_TRUE(store.standard().set(key, codec::encode(full)));
  rebuilt = DataStore::summaryForPastDay(store.standard(), stored);
  EXPECT_EQ(rebuilt.totalScreenTime, 9000.0);
  EXPECT_EQ(rebuilt.productiveTime, 7200.0);
  EXPECT_EQ(rebuilt.date, day);

  // With the current category rules.
  Categorizer::saveCategoryOverrides(store.standard(), {{QStringLiteral("com.example.tool"), AppCategory::distracting}});
  // The stored bytes have not changed; Tool's 1800 seconds move from neutral to distracting
  // because categories are resolved again at each rebuild.
  rebuilt = DataStore::summaryForPastDay(store.standard(), stored);
  EXPECT_EQ(rebuilt.distractingTime, 1800.0);
  Categorizer::saveCategoryOverrides(store.standard(), {});

  // A list that does not decode falls back to the summary's records.
  ASSERT_TRUE(store.standard().set(key, QByteArray("[{\"id\": 1}]")));
  rebuilt = DataStore::summaryForPastDay(store.standard(), stored);
  EXPECT_EQ(rebuilt.totalScreenTime, 3600.0);

  // A day without screen time comes back as stored.
  DailySummary empty = stored;
  // The records stay in place, so it is the zero total alone that prevents a rebuild. Equality
  // includes the id, which a rebuild would have replaced.
  empty.totalScreenTime = 0;
  rebuilt = DataStore::summaryForPastDay(store.standard(), empty);
  EXPECT_EQ(rebuilt, empty);
}

// Runs the combinations of present, missing and unreadable data through pastDaySummary, and checks
// each result against the two separate steps storedDaySummary and summaryForPastDay.
TEST_F(DataStoreOpsTest, APastDayIsItsStoredSummaryOrItsRecordsRebuiltAsTheLoadRebuildsIt) {
  const Date day = local(2025, 3, 20);
  const QString summaryKey = QStringLiteral("daily_2025-03-20");
  const QString recordsKey = QStringLiteral("macTracker_2025-03-20");
  const DailySummary stored = summary(local(2025, 3, 20, 12), {rec(QStringLiteral("Tool"), AppCategory::neutral,
                                                                   local(2025, 3, 20, 9), local(2025, 3, 20, 10))});
  const QByteArray storedJson = codec::encode(stored);
  const QByteArray records = codec::encode(std::vector<AppUsageRecord>{
      work(local(2025, 3, 20, 9), local(2025, 3, 20, 11)),
      rec(QStringLiteral("Tool"), AppCategory::neutral, local(2025, 3, 20, 11), local(2025, 3, 20, 11, 30))});
  DailySummary idle = DailySummary::empty(local(2025, 3, 20, 12));
  idle.appUsageRecords = stored.appUsageRecords;
  // A single session of four seconds. The day still exists, but with a screen time of 0, unlike an
  // empty list, which gives no day.
  const QByteArray tooShort = codec::encode(std::vector<AppUsageRecord>{
      work(local(2025, 3, 20, 9), local(2025, 3, 20, 9, 0) + 4.0)});
  // A summary that is whole but for one of its records.
  QByteArray badRecord = storedJson;
  badRecord.replace("\"category\":\"Neutral\"", "\"category\":\"Games\"");
  // Guards the replacement above: if the encoded text did not match, replace would change nothing
  // and the case would silently test a good summary.
  ASSERT_NE(badRecord, storedJson);

  struct Case {
    const char* name;
    std::optional<QByteArray> summary, records;
    std::optional<double> screenTime;  // none: no day at all
    // Tells where the day came from: a readable summary keeps its own date, noon here, while a day
    // made from records alone is dated at midnight.
    Date date;
  };
  const Date noon = local(2025, 3, 20, 12);
  const Case cases[] = {
      {"both: the record list wins", storedJson, records, 9000.0, noon},
      {"a summary alone: its own records", storedJson, std::nullopt, 3600.0, noon},
      {"an unreadable record list: the summary's own records", storedJson, QByteArray("[{]"), 3600.0, noon},
      {"records alone", std::nullopt, records, 9000.0, day},
      {"an unreadable summary beside records", QByteArray("{\"id\": 3}"), records, 9000.0, day},
      {"a summary with one unreadable record beside records", badRecord, records, 9000.0, day},
      {"both unreadable", QByteArray("{\"id\": 3}"), QByteArray("not json"), std::nullopt, day},
      {"neither", std::nullopt, std::nullopt, std::nullopt, day},
      {"an empty record list alone", std::nullopt, QByteArray("[]"), std::nullopt, day},
      {"records alone, all too short to count", std::nullopt, tooShort, 0.0, day},
      {"a summary without screen time: as stored", codec::encode(idle), records, 0.0, noon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The summary lives in the suite store and the record list in the standard one. Both are
    // cleared so that a case without a value does not see the previous case's bytes.
    store.suite().remove(summaryKey);
    store.standard().remove(recordsKey);
    if (c.summary) {
      ASSERT_TRUE(store.suite().set(summaryKey, *c.summary));
    }
    if (c.records) {
      ASSERT_TRUE(store.standard().set(recordsKey, *c.records));
    }

    // Starts from values that the comparison below would expose if the call left them unfilled.
    FocusScoreBreakdown parts{-1, -1, -1, -1};
    // Asked for at 18:00, a time that matches neither stored date: the day alone selects the data.
    const std::optional<DailySummary> day1 = DataStore::pastDaySummary(store.pastDays(), local(2025, 3, 20, 18), &parts);
    // The load's own two steps give the same day.
    std::optional<DailySummary> expected = DataStore::storedDaySummary(store.stores(), local(2025, 3, 20, 18));
    if (expected) expected = DataStore::summaryForPastDay(store.standard(), *expected);
    // Presence is settled before either optional is dereferenced below.
    ASSERT_EQ(day1.has_value(), c.screenTime.has_value());
    ASSERT_EQ(expected.has_value(), c.screenTime.has_value());
    if (!day1) continue;
    EXPECT_EQ(day1->totalScreenTime, *c.screenTime);
    EXPECT_EQ(day1->date, c.date);
    // Ids are made afresh at every rebuild.
    DailySummary a = *day1;
    DailySummary b = *expected;
    // With the ids blanked, the comparison covers the remaining fields of both summaries.
    a.id = b.id = QUuid();
    EXPECT_EQ(a, b);
    if (day1->hasData()) {
      EXPECT_EQ(parts, focusScoreParts(day1->appUsageRecords, contextSwitchEvents(day1->appUsageRecords)));
    }
    // Nothing is written back.
    EXPECT_EQ(store.suite().dataValue(summaryKey), c.summary);
    // Compared as optionals, so a missing key must still be missing and unreadable bytes must be
    // left exactly as they were.
    EXPECT_EQ(store.standard().dataValue(recordsKey), c.records);
  }
}
