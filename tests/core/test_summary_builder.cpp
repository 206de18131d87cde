/*
 * Checks how the records of a day become its summary. Records below a minimum length are dropped,
 * the rest are sorted by start and neighbours of the same application are merged; totals,
 * switches, streak and score describe what is left. The order of these steps matters, because
 * dropping a short record can make two sessions neighbours that then join. Merging and switch
 * counting are also tested directly, while the other tests go through buildDailySummary, which
 * reads the minimum length from the standard store.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "core/summary_builder.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;

namespace {

// A local time on 7 March 2025, so the zone set by the fixture must be in force before the first
// call.
Date at(int hour, int minute, int second = 0) {
  return Date::fromQDateTime(QDateTime(QDate(2025, 3, 7), QTime(hour, minute, second), Qt::LocalTime));
}

// The duration is derived from the two ends, so an input record never contradicts itself. The name
// is the last part of the identifier: com.example.app gives app.
AppUsageRecord rec(const QString& bundle, AppCategory category, Date start, Date end) {
  AppUsageRecord r;
  r.id = newId();
  r.bundleIdentifier = bundle;
  r.appName = bundle.section(QLatin1Char('.'), -1);
  r.category = category;
  r.startTime = start;
  r.endTime = end;
  r.sessionDuration = end - start;
  return r;
}

// For tests in which the category plays no part.
AppUsageRecord app(const QString& bundle, Date start, Date end) {
  return rec(bundle, AppCategory::neutral, start, end);
}

// Pins the zone in which at() builds its times. Berlin has no clock change on the day used, so
// differences between wall-clock times are true seconds.
class SummaryBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  TempStore store;
};

// Every field but the fresh id.
void expectSameSummary(const DailySummary& a, const DailySummary& b) {
  EXPECT_EQ(a.date, b.date);
  EXPECT_EQ(a.totalScreenTime, b.totalScreenTime);
  EXPECT_EQ(a.productiveTime, b.productiveTime);
  EXPECT_EQ(a.distractingTime, b.distractingTime);
  EXPECT_EQ(a.neutralTime, b.neutralTime);
  EXPECT_EQ(a.contextSwitches, b.contextSwitches);
  EXPECT_EQ(a.longestFocusStreak, b.longestFocusStreak);
  EXPECT_EQ(a.focusScore, b.focusScore);
  EXPECT_EQ(a.appUsageRecords, b.appUsageRecords);
}

}  // namespace

TEST_F(SummaryBuilderTest, SortAndMergeCases) {
  struct Expected {
    QString bundle;
    Date start;
    Date end;
    double duration;
    int idFrom;  // index into the input whose id the output record carries
  };
  struct Case {
    const char* name;
    std::vector<AppUsageRecord> input;
    std::vector<Expected> expected;
  };
  const QString a = QStringLiteral("com.example.app");
  // Records merge when they have the same identifier, are direct neighbours after sorting and lie
  // less than 30 seconds apart. A merged record runs from the first start to the later of the two
  // ends, gap included: 9:00 to 9:10 and 9:10:20 to 9:30 give 1800 seconds, not the 1780 that the
  // two durations add up to.
  const std::vector<Case> cases = {
      {"gap of 20 s merges, first id kept",
       {app(a, at(9, 0), at(9, 10)), app(a, at(9, 10, 20), at(9, 30))},
       {{a, at(9, 0), at(9, 30), 1800, 0}}},
      {"gap of 29 s merges",
       {app(a, at(9, 0), at(9, 10)), app(a, at(9, 10, 29), at(9, 30))},
       {{a, at(9, 0), at(9, 30), 1800, 0}}},
      {"gap of exactly 30 s stays apart",
       {app(a, at(9, 0), at(9, 10)), app(a, at(9, 10, 30), at(9, 30))},
       {{a, at(9, 0), at(9, 10), 600, 0}, {a, at(9, 10, 30), at(9, 30), 1170, 1}}},
      {"bundle identifiers differing in case stay apart",
       {app(a, at(9, 0), at(9, 10)), app(QStringLiteral("COM.EXAMPLE.APP"), at(9, 10), at(9, 20))},
       {{a, at(9, 0), at(9, 10), 600, 0}, {QStringLiteral("COM.EXAMPLE.APP"), at(9, 10), at(9, 20), 600, 1}}},
      {"a chain of short gaps folds into one record",
       {app(a, at(9, 0), at(9, 5)), app(a, at(9, 5, 20), at(9, 10)), app(a, at(9, 10, 25), at(9, 20))},
       {{a, at(9, 0), at(9, 20), 1200, 0}}},
      {"shuffled input is sorted first and keeps the earliest id",
       {app(a, at(9, 10, 25), at(9, 20)), app(a, at(9, 0), at(9, 5)), app(a, at(9, 5, 20), at(9, 10))},
       {{a, at(9, 0), at(9, 20), 1200, 1}}},
      {"a record inside the previous one keeps the previous end",
       {app(a, at(9, 0), at(10, 0)), app(a, at(9, 10), at(9, 20))},
       {{a, at(9, 0), at(10, 0), 3600, 0}}},
      {"an overlapping record that ends later extends it",
       {app(a, at(9, 0), at(9, 30)), app(a, at(9, 20), at(9, 40))},
       {{a, at(9, 0), at(9, 40), 2400, 0}}},
      {"another application in between prevents the merge",
       {app(a, at(9, 0), at(9, 10)), app(QStringLiteral("org.other"), at(9, 10), at(9, 10, 5)),
        app(a, at(9, 10, 10), at(9, 20))},
       {{a, at(9, 0), at(9, 10), 600, 0},
        {QStringLiteral("org.other"), at(9, 10), at(9, 10, 5), 5, 1},
        {a, at(9, 10, 10), at(9, 20), 590, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<AppUsageRecord> merged = SummaryBuilder::sortAndMerge(c.input);
    // This has to be an ASSERT, because the loop uses positions in the result as indexes into the
    // expected list.
    ASSERT_EQ(merged.size(), c.expected.size());
    for (size_t i = 0; i < merged.size(); ++i) {
      const Expected& e = c.expected[i];
      // The output takes name and category from the same input record as the id, which is the
      // earliest one of the merged group.
      const AppUsageRecord& source = c.input[static_cast<size_t>(e.idFrom)];
      EXPECT_EQ(merged[i].bundleIdentifier, e.bundle);
      EXPECT_EQ(merged[i].startTime, e.start);
      EXPECT_EQ(merged[i].endTime, e.end);
      EXPECT_DOUBLE_EQ(merged[i].sessionDuration, e.duration);
      EXPECT_EQ(merged[i].id, source.id);
      EXPECT_EQ(merged[i].appName, source.appName);
      EXPECT_EQ(merged[i].category, source.category);
    }
  }
}

TEST_F(SummaryBuilderTest, CountContextSwitchesTakesEveryNeighbouringPairOfDifferentApplications) {
  const QString a = QStringLiteral("com.example.app");
  // Fewer than two records form no pair.
  EXPECT_EQ(SummaryBuilder::countContextSwitches({}), 0);
  EXPECT_EQ(SummaryBuilder::countContextSwitches({app(a, at(9, 0), at(9, 10))}), 0);
  // Hours apart still counts; case differs counts; the same identifier does not.
  EXPECT_EQ(SummaryBuilder::countContextSwitches(
                {app(a, at(9, 0), at(9, 10)), app(QStringLiteral("org.b"), at(12, 0), at(12, 10)),
                 app(QStringLiteral("org.b"), at(13, 0), at(13, 10)), app(QStringLiteral("ORG.B"), at(14, 0), at(14, 10))}),
            2);
}

TEST_F(SummaryBuilderTest, NothingLongEnoughGivesAnEmptySummary) {
  const Date day = at(0, 0);
  // A day without records and a day with only 9 and 3 seconds of use, both below the default
  // minimum of 10, must give the same result.
  for (const std::vector<AppUsageRecord>& records :
       {std::vector<AppUsageRecord>{},
        std::vector<AppUsageRecord>{rec(QStringLiteral("com.apple.dt.Xcode"), AppCategory::productive, at(9, 0), at(9, 0, 9)),
                                    app(QStringLiteral("org.b"), at(10, 0), at(10, 0, 3))}}) {
    const DailySummary s = SummaryBuilder::buildDailySummary(records, day, store.standard());
    EXPECT_FALSE(s.id.isNull());
    EXPECT_EQ(s.date, day);
    EXPECT_EQ(s.totalScreenTime, 0.0);
    EXPECT_EQ(s.productiveTime, 0.0);
    EXPECT_EQ(s.distractingTime, 0.0);
    EXPECT_EQ(s.neutralTime, 0.0);
    EXPECT_EQ(s.contextSwitches, 0);
    EXPECT_EQ(s.longestFocusStreak, 0.0);
    // A day without switches or distraction might seem to earn the points for both, yet with no
    // usage at all the score has to be zero.
    EXPECT_EQ(s.focusScore, 0);
    EXPECT_TRUE(s.appUsageRecords.empty());
  }
}

TEST_F(SummaryBuilderTest, ShortRecordBetweenTwoSessionsIsDroppedAndTheSessionsJoin) {
  const QString a = QStringLiteral("com.example.app");
  // The record in the middle lasts 7 seconds and falls below the minimum. Without it the two
  // sessions are neighbours with a gap of 15 seconds, short enough to merge. Merging before
  // dropping would leave them apart.
  const std::vector<AppUsageRecord> records = {app(a, at(9, 0), at(9, 5)),
                                               app(QStringLiteral("org.b"), at(9, 5, 5), at(9, 5, 12)),
                                               app(a, at(9, 5, 15), at(9, 10))};
  const DailySummary s = SummaryBuilder::buildDailySummary(records, at(0, 0), store.standard());
  ASSERT_EQ(s.appUsageRecords.size(), 1u);
  EXPECT_EQ(s.appUsageRecords[0].id, records[0].id);
  EXPECT_EQ(s.appUsageRecords[0].startTime, at(9, 0));
  EXPECT_EQ(s.appUsageRecords[0].endTime, at(9, 10));
  EXPECT_EQ(s.appUsageRecords[0].sessionDuration, 600.0);
  EXPECT_EQ(s.contextSwitches, 0);
  // The total is the full span from 9:00 to 9:10. The two sessions alone add up to 585 seconds;
  // the gap of 15 between them now counts as use of this application.
  EXPECT_EQ(s.totalScreenTime, 600.0);
}

TEST_F(SummaryBuilderTest, TotalsByCategoryAndScore) {
  const std::vector<AppUsageRecord> records = {
      rec(QStringLiteral("com.apple.dt.Xcode"), AppCategory::productive, at(9, 0), at(10, 0)),
      rec(QStringLiteral("com.google.youtube"), AppCategory::entertainment, at(10, 0), at(10, 20)),
      rec(QStringLiteral("com.tinyspeck.slack"), AppCategory::communication, at(10, 20), at(10, 30)),
      rec(QStringLiteral("com.apple.finder"), AppCategory::utilities, at(10, 30), at(10, 35)),
  };
  const DailySummary s = SummaryBuilder::buildDailySummary(records, at(0, 0), store.standard());
  // The records follow one another without a gap: 3600 + 1200 + 600 + 300 = 5700 seconds.
  // Communication and utilities both count as neutral and make up the 900 below.
  EXPECT_EQ(s.totalScreenTime, 5700.0);
  EXPECT_EQ(s.productiveTime, 3600.0);
  EXPECT_EQ(s.distractingTime, 1200.0);
  EXPECT_EQ(s.neutralTime, 900.0);
  // Each change of application counts here, while the score looks only at disruptive ones and so
  // sees one.
  EXPECT_EQ(s.contextSwitches, 3);
  EXPECT_EQ(s.longestFocusStreak, 3600.0);
  // Deep work 5 (one hour), switches 25 (one disruptive), distraction
  // whole((1 - 1200/5700) * 25) = 19, streak 10 (one hour).
  EXPECT_EQ(s.focusScore, 5 + 25 + 19 + 10);
  EXPECT_EQ(s.appUsageRecords.size(), 4u);
}

TEST_F(SummaryBuilderTest, OverlappingRecordsKeepTheirUsage) {
  // After the clock is set back a session can be recorded inside an earlier one.
  const QString a = QStringLiteral("com.apple.dt.Xcode");
  // The second record lies wholly inside the first. Taking its end as the merged end would shrink
  // the session to 45 minutes, and adding its duration would give 8100 seconds; the correct total
  // is the 7200 of the first.
  const DailySummary s = SummaryBuilder::buildDailySummary(
      {rec(a, AppCategory::productive, at(9, 0), at(11, 0)), rec(a, AppCategory::productive, at(9, 30), at(9, 45))},
      at(0, 0), store.standard());
  ASSERT_EQ(s.appUsageRecords.size(), 1u);
  EXPECT_EQ(s.appUsageRecords[0].endTime, at(11, 0));
  EXPECT_EQ(s.totalScreenTime, 7200.0);
  EXPECT_EQ(s.productiveTime, 7200.0);
}

TEST_F(SummaryBuilderTest, MinimumSessionPreference) {
  // Different applications far apart, so nothing merges: 9 s, 10 s, 45 s and 120 s.
  const std::vector<AppUsageRecord> records = {
      app(QStringLiteral("org.a"), at(9, 0), at(9, 0, 9)), app(QStringLiteral("org.b"), at(10, 0), at(10, 0, 10)),
      app(QStringLiteral("org.c"), at(11, 0), at(11, 0, 45)), app(QStringLiteral("org.d"), at(12, 0), at(12, 2))};
  struct Case {
    const char* name;
    // Without a value the key is removed before the summary is built.
    std::optional<Defaults::Value> stored;
    size_t kept;
  };
  // The minimum is inclusive: 10 keeps the last three records, 45 keeps two, 60 keeps only the
  // longest and 5 keeps all four. Zero, a negative number and NaN fall back to 10 rather than
  // switching the filter off, which would keep four. An integer is accepted as well as a double.
  const std::vector<Case> cases = {
      {"absent means 10", std::nullopt, 3},
      {"zero means 10", Defaults::Value{0.0}, 3},
      {"negative means 10", Defaults::Value{-5.0}, 3},
      {"not a number means 10", Defaults::Value{std::numeric_limits<double>::quiet_NaN()}, 3},
      {"a minute", Defaults::Value{60.0}, 1},
      {"an integer 5", Defaults::Value{int64_t{5}}, 4},
      {"exactly 45 stays", Defaults::Value{45.0}, 2},
  };
  const QString key = QStringLiteral("settings.minSessionSeconds");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored) {
      ASSERT_TRUE(store.standard().set(key, *c.stored));
    } else {
      // Keeps this row independent of its place in the table, since an earlier row may have stored
      // a value.
      store.standard().remove(key);
    }
    EXPECT_EQ(SummaryBuilder::buildDailySummary(records, at(0, 0), store.standard()).appUsageRecords.size(), c.kept);
  }
}

TEST_F(SummaryBuilderTest, InputOrderDoesNotMatter) {
  // All starts differ, so there is only one sorted order. No two neighbours in it share an
  // application, so nothing merges and each record counts in the comparison.
  std::vector<AppUsageRecord> records = {
      rec(QStringLiteral("com.apple.dt.Xcode"), AppCategory::productive, at(9, 0), at(9, 40)),
      rec(QStringLiteral("com.reddit.app"), AppCategory::distracting, at(9, 40, 10), at(9, 50)),
      rec(QStringLiteral("com.apple.dt.Xcode"), AppCategory::productive, at(9, 50, 5), at(10, 30)),
      rec(QStringLiteral("com.tinyspeck.slack"), AppCategory::communication, at(10, 30, 2), at(10, 31)),
      rec(QStringLiteral("com.apple.dt.Xcode"), AppCategory::productive, at(10, 31, 20), at(11, 15)),
      rec(QStringLiteral("com.spotify.client"), AppCategory::entertainment, at(13, 0), at(13, 45)),
  };
  const DailySummary ordered = SummaryBuilder::buildDailySummary(records, at(0, 0), store.standard());
  std::vector<AppUsageRecord> shuffled = {records[4], records[1], records[5], records[0], records[3], records[2]};
  const DailySummary fromShuffled = SummaryBuilder::buildDailySummary(shuffled, at(0, 0), store.standard());
  expectSameSummary(ordered, fromShuffled);
  // Each build makes a fresh id even for equal content, which is why the comparison above leaves
  // the id out.
  EXPECT_NE(ordered.id, fromShuffled.id);
}
