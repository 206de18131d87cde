// The timeline's day data without widgets: which sessions show, how they merge into runs, how
// runs group by clock hour (across midnight and clock changes), the category split, and the
// reading of a stored past day (missing, empty or unreadable parts).
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <ctime>
#include <limits>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/data_store.h"
#include "core/format.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "screens/timeline/timeline_day.h"
#include "tests/support/records.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using tamsindor::testing::sessionRecord;

namespace {

// Builds session records by hand, passes them through the timeline functions and checks the runs,
// hour groups, shares and stored days that come out. The base fixture pins the time zone and the
// locale, since the expected hours and labels depend on both. The tests of stored days use a
// second fixture, which adds a fresh temporary store, a fixed current time and the user's category
// choices. They first write records or a summary for 10 March, then read them back through
// loadPastDay, so the writes must come before the load.
class TimelineDayTest : public ::testing::Test {
 protected:
  // tzset makes the C library take up the new TZ value. It has to run before the first call of
  // at(), which reads its arguments as local time.
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // An empty provider drops the fixed time that the derived fixture installs, so it does not reach
  // tests that run later in the same process.
  void TearDown() override { clock::setNowProviderForTesting({}); }

  // Takes a wall clock time in Berlin in 2025. An hour that occurs twice or is skipped is not
  // clear in this form, so the test of the clock changes starts from UTC instead.
  static Date at(int month, int day, int hour, int minute, int second = 0) {
    return Date::fromQDateTime(QDateTime(QDate(2025, month, day), QTime(hour, minute, second), Qt::LocalTime));
  }
  // A session of `seconds` from 10:00 plus `offset` seconds on 12 March.
  static AppUsageRecord session(const QString& name, double offset, double seconds,
                                AppCategory category = AppCategory::productive) {
    const Date start = at(3, 12, 10, 0) + offset;
    return sessionRecord(name, category, start, start + seconds);
  }
};

TEST_F(TimelineDayTest, SessionsKeepThirtySecondsAndMoreInStableStartOrder) {
  // A comparison with NaN is false, so a filter that only drops durations below 30 would let this
  // record through. The expected count of three requires that it is dropped. First and Second both
  // start at offset 100 and must keep their list order, while Late comes first in the list and has
  // to move to the end.
  AppUsageRecord nan = session(QStringLiteral("Nan"), 0, 60);
  nan.sessionDuration = std::numeric_limits<double>::quiet_NaN();
  const std::vector<AppUsageRecord> records = {
      session(QStringLiteral("Late"), 500, 40),  session(QStringLiteral("Short"), 0, 29.9),
      session(QStringLiteral("First"), 100, 30), nan,
      session(QStringLiteral("Second"), 100, 31),
  };
  const std::vector<AppUsageRecord> shown = timeline::sessions(records);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].appName, QStringLiteral("First"));
  EXPECT_EQ(shown[1].appName, QStringLiteral("Second"));
  EXPECT_EQ(shown[2].appName, QStringLiteral("Late"));
  EXPECT_TRUE(timeline::buildDay({}).hourGroups.empty());
}

TEST_F(TimelineDayTest, NeighbouringSessionsOfOneApplicationMergeIntoRuns) {
  struct Case {
    const char* what;
    std::vector<AppUsageRecord> sessions;
    std::vector<int64_t> counts;
    std::vector<double> totals;
  };
  const QString a = QStringLiteral("Editor");
  const QString b = QStringLiteral("Browser");
  // The gap runs from the end of one session to the start of the next: 359 - 60 = 299 s joins, 360
  // - 60 = 300 s does not. Totals add the sessions alone, so 600 + 900 = 1500 although the run
  // spans 1600 s. In the last case the two Editor sessions are only 50 s apart, and it is the
  // Browser session that separates them.
  const Case cases[] = {
      {"299 s apart joins", {session(a, 0, 60), session(a, 359, 60)}, {2}, {120}},
      {"300 s apart does not", {session(a, 0, 60), session(a, 360, 60)}, {1, 1}, {60, 60}},
      {"gaps are not counted", {session(a, 0, 600), session(a, 700, 900)}, {2}, {1500}},
      {"another application between starts a new run",
       {session(a, 0, 40), session(b, 45, 40), session(a, 90, 40)},
       {1, 1, 1},
       {40, 40, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TimelineEntry> runs = timeline::entries(c.sessions);
    // Stops the test on a wrong number of runs, because the loop below indexes the expected values
    // by run.
    ASSERT_EQ(runs.size(), c.counts.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].sessionCount, c.counts[i]);
      EXPECT_DOUBLE_EQ(runs[i].totalDuration, c.totals[i]);
    }
  }

  // A run keeps its first session's name and category, and ends with its last session.
  AppUsageRecord later = session(a, 100, 60, AppCategory::neutral);
  // Only the name changes after the record is built, so the two sessions can join only if runs are
  // not matched by the displayed name. The second session lasts from 100 s to 160 s, which gives
  // the end at 10:02:40.
  later.appName = QStringLiteral("Editor (renamed)");
  const std::vector<TimelineEntry> runs = timeline::entries({session(a, 0, 60), later});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].appName, a);
  EXPECT_EQ(runs[0].category, AppCategory::productive);
  EXPECT_EQ(runs[0].startTime, at(3, 12, 10, 0));
  EXPECT_EQ(runs[0].endTime, at(3, 12, 10, 2, 40));
}

TEST_F(TimelineDayTest, DeepWorkNeedsOneProductiveSessionOfTwentyMinutes) {
  const QString a = QStringLiteral("Editor");
  // Together the two sessions last 1400 s, but neither reaches 1200 s, so the sum of a run does
  // not count. Exactly 1200 s is enough, and in the last check the long session is the second of
  // its run.
  EXPECT_FALSE(timeline::entries({session(a, 0, 700), session(a, 720, 700)})[0].hasDeepWork);
  EXPECT_TRUE(timeline::entries({session(a, 0, 1200)})[0].hasDeepWork);
  EXPECT_FALSE(timeline::entries({session(a, 0, 1200, AppCategory::neutral)})[0].hasDeepWork);
  EXPECT_TRUE(timeline::entries({session(a, 0, 100), session(a, 120, 1300)})[0].hasDeepWork);
}

TEST_F(TimelineDayTest, OverlappingSessionsJoinWithoutCountingTheOverlapOrEndingEarlier) {
  const QString a = QStringLiteral("Editor");
  // 10:00-10:30, then 10:10-10:20 inside it, then 10:20-10:40 reaching past it.
  const std::vector<TimelineEntry> runs =
      timeline::entries({session(a, 0, 1800), session(a, 600, 600), session(a, 1200, 1200)});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].sessionCount, 3);
  EXPECT_EQ(runs[0].endTime, at(3, 12, 10, 40));
  // The first session gives 1800 s, the one inside it nothing, and the third only the 600 s after
  // 10:30. A plain sum would be 3600 s. If the inner session had pulled the end of the run back to
  // 10:20, the third would add its full 1200 s and the total would be 3000 s.
  EXPECT_DOUBLE_EQ(runs[0].totalDuration, 2400.0);
}

TEST_F(TimelineDayTest, RunsOfOneApplicationStartingTogetherStayApart) {
  const QString a = QStringLiteral("Editor");
  const QString b = QStringLiteral("Browser");
  // Three records at one instant: a run of A, one of B, then A again after B.
  const std::vector<AppUsageRecord> records = {session(a, 0, 60), session(b, 0, 60), session(a, 0, 90)};
  // All three start times are equal, so the order of the list must survive sorting. If the two
  // Editor records became neighbours, they would merge and leave two runs.
  const TimelineDay day = timeline::buildDay(records);
  ASSERT_EQ(day.entries.size(), 3u);
  EXPECT_EQ(day.entries[0].id, timeline::entryIdentity(QStringLiteral("com.example.editor"), at(3, 12, 10, 0)));
  // Both Editor runs have the same application and start, the two inputs of entryIdentity. The
  // first run keeps that plain identity, so the later one needs a different one.
  EXPECT_NE(day.entries[0].id, day.entries[2].id);
  EXPECT_NE(day.entries[1].id, day.entries[2].id);
  ASSERT_EQ(day.hourGroups.size(), 1u);
  EXPECT_EQ(day.hourGroups[0].entries.size(), 3u);
}

TEST_F(TimelineDayTest, HourGroupsRunFromTheLatestHourWithTheLatestRunFirst) {
  const auto at12 = [](int hour, int minute, const char* name, double seconds) {
    const Date start = at(3, 12, hour, minute);
    return sessionRecord(QLatin1String(name), AppCategory::neutral, start, start + seconds);
  };
  // The records are deliberately out of order, and "Late" runs past midnight to 00:20 but still
  // belongs to hour 23. The names all differ, so no runs merge and the group sizes count sessions
  // directly.
  const TimelineDay day = timeline::buildDay({
      at12(0, 5, "Night", 60), at12(10, 58, "Long", 42 * 60), at12(12, 0, "Noon", 60), at12(13, 10, "A", 60),
      at12(13, 40, "B", 60), at12(11, 30, "Eleven", 60), at12(23, 50, "Late", 30 * 60),
  });
  std::vector<int64_t> hours;
  std::vector<QString> labels;
  for (const HourGroup& group : day.hourGroups) {
    hours.push_back(group.id);
    labels.push_back(group.label);
  }
  EXPECT_EQ(hours, (std::vector<int64_t>{23, 13, 12, 11, 10, 0}));
  EXPECT_EQ(labels, (std::vector<QString>{"11:00 PM", "1:00 PM", "12:00 PM", "11:00 AM", "10:00 AM", "12:00 AM"}));
  // 10:58 to 11:40 stays in the hour it starts in.
  EXPECT_EQ(day.hourGroups[4].entries[0].appName, QStringLiteral("Long"));
  // Hour 11 holds only "Eleven": a run that is still going at 11:00 is not listed a second time
  // there.
  EXPECT_EQ(day.hourGroups[3].entries.size(), 1u);
  EXPECT_EQ(day.hourGroups[1].entries[0].appName, QStringLiteral("B"));
  EXPECT_EQ(day.hourGroups[1].entries[1].appName, QStringLiteral("A"));
  EXPECT_EQ(timeline::hourLabel(9), QStringLiteral("9:00 AM"));
}

TEST_F(TimelineDayTest, ClockChangesGroupByTheLocalHour) {
  // 26 October 2025 in Berlin: 02:00-03:00 happens twice (CEST, then CET).
  const Date firstTwo = Date::fromQDateTime(QDateTime(QDate(2025, 10, 26), QTime(0, 15), Qt::UTC));
  // 00:15 UTC is 02:15 CEST and 01:15 UTC is 02:15 CET, so both instants show the same wall clock
  // time an hour apart. They share group 2, and Mail can come first only if runs are ordered by
  // instant.
  const Date secondTwo = Date::fromQDateTime(QDateTime(QDate(2025, 10, 26), QTime(1, 15), Qt::UTC));
  TimelineDay autumn = timeline::buildDay({
      sessionRecord(QStringLiteral("Editor"), AppCategory::productive, firstTwo, firstTwo + 600),
      sessionRecord(QStringLiteral("Mail"), AppCategory::communication, secondTwo, secondTwo + 600),
  });
  ASSERT_EQ(autumn.hourGroups.size(), 1u);
  EXPECT_EQ(autumn.hourGroups[0].id, 2);
  ASSERT_EQ(autumn.hourGroups[0].entries.size(), 2u);
  EXPECT_EQ(autumn.hourGroups[0].entries[0].appName, QStringLiteral("Mail"));

  // 30 March 2025: 02:00-03:00 is skipped; 01:30 and 03:30 are one hour apart.
  const Date beforeGap = Date::fromQDateTime(QDateTime(QDate(2025, 3, 30), QTime(0, 30), Qt::UTC));
  // 00:30 UTC is 01:30 CET, and 3600 s later the clock shows 03:30 CEST. The groups are 3 and 1,
  // with no empty group for the skipped hour 2.
  TimelineDay spring = timeline::buildDay({
      sessionRecord(QStringLiteral("Editor"), AppCategory::productive, beforeGap, beforeGap + 600),
      sessionRecord(QStringLiteral("Mail"), AppCategory::communication, beforeGap + 3600, beforeGap + 4200),
  });
  ASSERT_EQ(spring.hourGroups.size(), 2u);
  EXPECT_EQ(spring.hourGroups[0].id, 3);
  EXPECT_EQ(spring.hourGroups[1].id, 1);
}

TEST_F(TimelineDayTest, CategorySplitSharesTruncateToWholePercentsWithoutLosingOne) {
  struct Case {
    double total, productive, distracting;
    int64_t percents[3];
  };
  // Shares are cut, not rounded: 99.9 % reads 99, and three thirds read 33 each without being
  // filled up to 100. The third row guards against floating point error, since 0.29 * 100 is
  // slightly below 29 as a double and plain truncation would show 28. A total of zero gives zero
  // shares despite the 10 s in each category, so nothing is divided by it.
  const Case cases[] = {
      {300, 100, 100, {33, 33, 33}},
      {1000, 999, 0, {99, 0, 0}},
      {100, 29, 58, {29, 58, 13}},
      {100, 70, 40, {70, 40, 0}},  // overlapping totals: neutral never below 0
      {0, 10, 10, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    DailySummary summary = DailySummary::empty(Date());
    summary.totalScreenTime = c.total;
    summary.productiveTime = c.productive;
    summary.distractingTime = c.distracting;
    const CategorySplit split = timeline::categorySplit(summary);
    EXPECT_EQ(wholePercent(split.productive), c.percents[0]) << c.total << " " << c.productive;
    EXPECT_EQ(wholePercent(split.distracting), c.percents[1]) << c.total << " " << c.distracting;
    EXPECT_EQ(wholePercent(split.neutral), c.percents[2]) << c.total;
  }
}

// --- Stored past days ---

class TimelinePastDayTest : public TimelineDayTest {
 protected:
  // The base runs first so that the time zone is set before at() is used. With the current time
  // fixed at 12 March, 10 March is a past day.
  void SetUp() override {
    TimelineDayTest::SetUp();
    store = std::make_unique<TempStore>();
    clock::setNowProviderForTesting([] { return at(3, 12, 15, 0); });
    // "Editor" is filed as Productive by the user; the stored records say Neutral.
    Categorizer::saveCategoryOverrides(store->standard(), {{QStringLiteral("com.example.editor"), AppCategory::productive},
                                                 {QStringLiteral("com.example.video"), AppCategory::entertainment}});
  }
  void TearDown() override {
    store.reset();
    TimelineDayTest::TearDown();
  }

  // Two sessions with a 5 s gap: 1800 s of Editor and 595 s of Video, so 2395 s of screen time and
  // one switch. The tests below rely on these figures.
  static std::vector<AppUsageRecord> dayRecords() {
    const Date nine = at(3, 10, 9, 0);
    return {sessionRecord(QStringLiteral("Editor"), AppCategory::neutral, nine, nine + 1800),
            sessionRecord(QStringLiteral("Video"), AppCategory::entertainment, nine + 1805, nine + 2400)};
  }
  // Records go to the standard store and summaries to the suite, so a test can leave out or damage
  // one without touching the other.
  void storeRecords(const QByteArray& json) { store->standard().set(calendar::trackerDayKey(at(3, 10, 12, 0)), json); }
  void storeSummary(const DailySummary& summary) { ASSERT_TRUE(SharedStore::saveDailySummary(store->suite(), summary)); }
  QStringList allKeys() { return store->standard().keys() + store->suite().keys(); }

  std::unique_ptr<TempStore> store;
};

TEST_F(TimelinePastDayTest, AStoredDayIsRebuiltWithTheCurrentCategories) {
  storeRecords(codec::encode(dayRecords()));
  storeSummary(SummaryBuilder::buildDailySummary(dayRecords(), at(3, 10, 12, 0), store->standard()));

  // The day is asked for at 18:00 but was stored under noon, so any time on that day finds it. The
  // summary keeps its own noon date.
  const TimelinePastDay day = timeline::loadPastDay(store->pastDays(), at(3, 10, 18, 0));
  ASSERT_EQ(day.records.size(), 2u);
  EXPECT_EQ(day.records[0].category, AppCategory::productive);
  EXPECT_DOUBLE_EQ(day.summary.totalScreenTime, 2395.0);
  EXPECT_DOUBLE_EQ(day.summary.productiveTime, 1800.0);
  EXPECT_DOUBLE_EQ(day.summary.distractingTime, 595.0);
  EXPECT_EQ(day.summary.date, at(3, 10, 12, 0));
}

TEST_F(TimelinePastDayTest, MissingSummariesAreBuiltFromTheRecordsAndIdleOnesStandAsTheDataStoreHasThem) {
  storeRecords(codec::encode(dayRecords()));
  // Taken before the first load, so the count at the end also covers the load that had to build a
  // summary.
  const QStringList before = allKeys();

  TimelinePastDay day = timeline::loadPastDay(store->pastDays(), at(3, 10, 18, 0));
  EXPECT_DOUBLE_EQ(day.summary.totalScreenTime, 2395.0);
  EXPECT_DOUBLE_EQ(day.summary.productiveTime, 1800.0);
  EXPECT_EQ(day.summary.contextSwitches, 1);

  // A stored summary without screen time beside records with screen time: the day as the data
  // store has it (the summary as stored), with the records still listed.
  storeSummary(DailySummary::empty(at(3, 10, 8, 0)));
  day = timeline::loadPastDay(store->pastDays(), at(3, 10, 18, 0));
  // Both readers get the same stored day, so the timeline cannot show another total than the data
  // store does.
  const std::optional<DailySummary> dataStore = DataStore::pastDaySummary(store->pastDays(), at(3, 10, 18, 0));
  ASSERT_TRUE(dataStore);
  EXPECT_DOUBLE_EQ(day.summary.totalScreenTime, 0.0);
  EXPECT_DOUBLE_EQ(day.summary.totalScreenTime, dataStore->totalScreenTime);
  EXPECT_EQ(day.summary.date, at(3, 10, 8, 0));
  EXPECT_EQ(day.records.size(), 2u);
  // Nothing is written back.
  EXPECT_EQ(allKeys().size(), before.size() + 2);  // the summary and "lastUpdated" stored above
}

TEST_F(TimelinePastDayTest, UnreadableRecordsFallBackToTheSummarysOwn) {
  storeSummary(SummaryBuilder::buildDailySummary(dayRecords(), at(3, 10, 12, 0), store->standard()));
  // Three kinds of unreadable bytes: no JSON at all, valid JSON whose element is not a full
  // record, and no bytes. Each round overwrites the records while the summary stays, and the last
  // check makes sure that the bad bytes are left as they were.
  for (const QByteArray& bad : {QByteArray("not json"), QByteArray("[{\"id\":1}]"), QByteArray()}) {
    storeRecords(bad);
    const TimelinePastDay day = timeline::loadPastDay(store->pastDays(), at(3, 10, 18, 0));
    ASSERT_EQ(day.records.size(), 2u) << bad.constData();
    EXPECT_EQ(day.records[0].category, AppCategory::productive);
    EXPECT_DOUBLE_EQ(day.summary.totalScreenTime, 2395.0);
    EXPECT_EQ(store->standard().dataValue(calendar::trackerDayKey(at(3, 10, 12, 0))), bad);
  }
}

TEST_F(TimelinePastDayTest, ADayWithNothingReadableIsEmpty) {
  const TimelinePastDay nothing = timeline::loadPastDay(store->pastDays(), at(3, 9, 12, 0));
  EXPECT_TRUE(nothing.records.empty());
  EXPECT_EQ(nothing.summary.totalScreenTime, 0.0);
  // With nothing stored, the empty summary carries the current time and not the day asked for, so
  // its date does not tell which day was loaded.
  EXPECT_EQ(nothing.summary.date, at(3, 12, 15, 0));

  storeRecords("{broken");
  // This is valid JSON without the fields of a summary, whereas the records above break off in
  // mid-syntax. Both must end in an empty day.
  store->suite().set(calendar::dailySummaryKey(at(3, 10, 12, 0)), QByteArray("{\"also\":\"broken\"}"));
  const TimelinePastDay broken = timeline::loadPastDay(store->pastDays(), at(3, 10, 12, 0));
  EXPECT_TRUE(broken.records.empty());
  EXPECT_FALSE(broken.summary.hasData());
  EXPECT_EQ(store->standard().dataValue(calendar::trackerDayKey(at(3, 10, 12, 0))), QByteArray("{broken"));
}

}  // namespace
