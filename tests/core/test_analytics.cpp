/*
 * Checks the day analytics: switch events drawn from neighbouring sessions, the four parts of the
 * focus score, focus streaks within a day and across days, switch chains and per-application
 * statistics. The helpers build sessions and events at local times, and the fixture sets the time
 * zone first, so they belong inside test bodies. Most tests are tables of hand-worked cases placed
 * on both sides of a limit. Two others draw random days from a fixed seed and compare two ways to
 * the same result: the streak against a plain reference rule, and scoreDay() against the separate
 * functions it must agree with.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>

#include "core/analytics.h"
#include "core/clock.h"
#include "tests/support/records.h"

using namespace tamsindor;

namespace {

// A time on one fixed day, 7 March 2025, read in the local zone. Tests that use only this helper
// depend on differences between times, not on the date.
Date at(int hour, int minute, int second = 0) {
  return Date::fromQDateTime(QDateTime(QDate(2025, 3, 7), QTime(hour, minute, second), Qt::LocalTime));
}

// Noon by default, far from midnight, so a case that means to test the edge of a day has to name
// its hour.
Date onDay(int year, int month, int day, int hour = 12) {
  return Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime));
}

AppUsageRecord rec(const QString& name, AppCategory category, Date start, Date end) {
  return tamsindor::testing::sessionRecord(name, category, start, end);
}

// Neutral as the target makes the event not disruptive, so a test has to ask for a disruption
// explicitly. The fields not set here keep their defaults.
ContextSwitchEvent event(Date timestamp, AppCategory to = AppCategory::neutral, const QString& fromApp = QStringLiteral("A"),
                         const QString& toApp = QStringLiteral("B")) {
  ContextSwitchEvent e;
  e.id = newId();
  e.fromApp = fromApp;
  e.toApp = toApp;
  e.toCategory = to;
  e.timestamp = timestamp;
  return e;
}

ContextSwitchEvent disruption(Date timestamp) { return event(timestamp, AppCategory::distracting); }

// Pins the zone to one with summer time, which the streaks across days need, and takes back any
// fixed clock afterwards. TearDown() also runs when an ASSERT ends a test early, so a pinned "now"
// does not leak into the next one.
class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    // The C library need not notice a changed TZ until it is told to read it again.
    tzset();
  }
  void TearDown() override { clock::setNowProviderForTesting({}); }
};

// The streak rule as written: every event examined for every productive record.
double referenceStreak(const std::vector<AppUsageRecord>& records, const std::vector<ContextSwitchEvent>& events) {
  std::vector<AppUsageRecord> productive;
  for (const auto& r : records) {
    if (r.category == AppCategory::productive) productive.push_back(r);
  }
  // Streaks are built in order of start time, while the random days arrive unordered. The stable
  // sort keeps sessions with equal starts in their given order.
  std::stable_sort(productive.begin(), productive.end(),
                   [](const auto& a, const auto& b) { return a.startTime < b.startTime; });
  if (productive.empty()) return 0;
  double best = productive[0].sessionDuration;
  Date start = productive[0].startTime;
  Date end = productive[0].endTime;
  for (size_t i = 1; i < productive.size(); ++i) {
    const auto& r = productive[i];
    bool broken = false;
    for (const auto& e : events) {
      // The window includes the streak's end and excludes the next start. With a streak ending at
      // 9:10 and a session from 9:12, a disruption at 9:10 breaks it and one at 9:12 does not. If
      // the session starts before the streak's end, the window is empty and nothing can break it.
      if (e.isDisruptive() && e.timestamp >= end && e.timestamp < r.startTime) broken = true;
    }
    if (!broken && r.startTime - end <= 300) {
      // A session lying inside the streak ends earlier than the streak does, so taking its end as
      // it is would pull the streak back.
      end = std::max(end, r.endTime);
    } else {
      best = std::max(best, end - start);
      start = r.startTime;
      end = r.endTime;
    }
  }
  // The loop records a streak only when the next one begins, so the last is still to be counted
  // here.
  return std::max(best, end - start);
}

}  // namespace

TEST_F(AnalyticsTest, ContextSwitchEventsFromCloseNeighbours) {
  const auto a = rec(QStringLiteral("Xcode"), AppCategory::productive, at(10, 0), at(10, 10));
  const auto b = rec(QStringLiteral("Reddit"), AppCategory::distracting, at(10, 10, 20), at(10, 20));
  // Given out of order; the input is left as it was.
  const std::vector<AppUsageRecord> input = {b, a};
  // The first session ends at 10:10:00 and the second starts at 10:10:20, a gap of 20 s and so
  // below the 30 s limit.
  const auto events = contextSwitchEvents(input);
  EXPECT_EQ(input[0], b);
  ASSERT_EQ(events.size(), 1u);
  const ContextSwitchEvent& e = events[0];
  EXPECT_FALSE(e.id.isNull());
  EXPECT_EQ(e.fromApp, QStringLiteral("Xcode"));
  EXPECT_EQ(e.fromBundleID, a.bundleIdentifier);
  EXPECT_EQ(e.toApp, QStringLiteral("Reddit"));
  EXPECT_EQ(e.toBundleID, b.bundleIdentifier);
  EXPECT_EQ(e.fromCategory, AppCategory::productive);
  EXPECT_EQ(e.toCategory, AppCategory::distracting);
  // The switch is dated at the start of the later session, not at the end of the earlier one.
  EXPECT_EQ(e.timestamp, at(10, 10, 20));
  EXPECT_EQ(e.timeSinceLastSwitch, 20.0);
  EXPECT_TRUE(e.isDisruptive());

  // A gap of exactly 30 s is no switch; an overlap is one with a negative gap; one application
  // next to itself is a switch too.
  const auto late = rec(QStringLiteral("Reddit"), AppCategory::distracting, at(10, 10, 30), at(10, 20));
  EXPECT_TRUE(contextSwitchEvents({a, late}).empty());
  const auto overlapping = rec(QStringLiteral("Reddit"), AppCategory::distracting, at(10, 9, 50), at(10, 20));
  const auto negative = contextSwitchEvents({a, overlapping});
  ASSERT_EQ(negative.size(), 1u);
  EXPECT_EQ(negative[0].timeSinceLastSwitch, -10.0);
  const auto again = rec(QStringLiteral("Xcode"), AppCategory::productive, at(10, 10, 5), at(10, 20));
  EXPECT_EQ(contextSwitchEvents({a, again}).size(), 1u);
  EXPECT_TRUE(contextSwitchEvents({}).empty());
}

TEST_F(AnalyticsTest, ScorePartsAtTheirBoundaries) {
  const auto productive = [](double seconds) {
    return rec(QStringLiteral("Xcode"), AppCategory::productive, at(8, 0), at(8, 0) + seconds);
  };
  struct DeepWork {
    double productiveSeconds;
    int64_t points;
  };
  // The full 30 points come at six hours, which is 5 an hour, with fractions dropped: 1 h 59 min
  // gives 9.9 and so 9, and ten minutes give 0.8 and so 0. Nine hours stay at 30.
  for (const DeepWork& c : {DeepWork{6 * 3600, 30}, DeepWork{9 * 3600, 30}, DeepWork{3 * 3600, 15},
                            DeepWork{3600 + 59 * 60, 9}, DeepWork{3600, 5}, DeepWork{600, 0}}) {
    SCOPED_TRACE(c.productiveSeconds);
    EXPECT_EQ(focusScoreParts({productive(c.productiveSeconds)}, {}).deepWorkScore, c.points);
  }

  // A neutral hour, so that only the switches move the switch points.
  const auto neutralHour = rec(QStringLiteral("Tool"), AppCategory::neutral, at(8, 0), at(9, 0));
  struct Switches {
    int disruptive;
    int64_t points;
  };
  // The expected points fit five free disruptions an hour and 1.5 points off for each one more,
  // rounded down: 6 leave 23.5 and so 23, 8 leave 20.5 and so 20, 21 leave 1. At 22 the sum would
  // be negative, and the score stays at 0.
  for (const Switches& c : {Switches{0, 25}, Switches{5, 25}, Switches{6, 23}, Switches{7, 22}, Switches{8, 20},
                            Switches{21, 1}, Switches{22, 0}, Switches{40, 0}}) {
    SCOPED_TRACE(c.disruptive);
    std::vector<ContextSwitchEvent> events(10, event(at(8, 30)));  // not disruptive: free
    for (int i = 0; i < c.disruptive; ++i) events.push_back(disruption(at(8, 30)));
    EXPECT_EQ(focusScoreParts({neutralHour}, events).contextSwitchScore, c.points);
  }

  struct Distraction {
    double distractingSeconds;
    double otherSeconds;
    int64_t points;
  };
  // The 25 points shrink with the distracting share of all screen time, rounded down. Half the
  // time leaves 12.5 and so 12; 100 s of 3600 leave 24.3 and so 24.
  for (const Distraction& c : {Distraction{0, 3600, 25}, Distraction{1800, 1800, 12}, Distraction{3600, 0, 0},
                               Distraction{100, 3500, 24}}) {
    SCOPED_TRACE(c.distractingSeconds);
    std::vector<AppUsageRecord> records = {
        rec(QStringLiteral("Netflix"), AppCategory::entertainment, at(8, 0), at(8, 0) + c.distractingSeconds)};
    // Left out when zero, so that the third case is a day of entertainment alone.
    if (c.otherSeconds > 0) records.push_back(rec(QStringLiteral("Tool"), AppCategory::neutral, at(12, 0), at(12, 0) + c.otherSeconds));
    EXPECT_EQ(focusScoreParts(records, {}).distractionScore, c.points);
  }

  struct Streak {
    double seconds;
    int64_t points;
  };
  // Two hours in one streak earn the full 20 points, 10 an hour: 59 minutes come to 9.8 and so 9.
  for (const Streak& c : {Streak{2 * 3600, 20}, Streak{5 * 3600, 20}, Streak{3600, 10}, Streak{59 * 60, 9}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(focusScoreParts({productive(c.seconds)}, {}).streakScore, c.points);
  }
}

TEST_F(AnalyticsTest, NoScreenTimeGivesNoPoints) {
  const std::vector<ContextSwitchEvent> events = {disruption(at(9, 0))};
  EXPECT_EQ(focusScoreParts({}, {}), FocusScoreBreakdown{});
  // Records exist here, but they add up to no time. A day without screen time must not earn the
  // points that a neutral hour free of switches and distractions gets, and there is no total to
  // divide by.
  const auto empty = rec(QStringLiteral("Xcode"), AppCategory::productive, at(9, 0), at(9, 0));
  EXPECT_EQ(focusScoreParts({empty, empty}, events), FocusScoreBreakdown{});
  EXPECT_EQ(computeLongestFocusStreak({}, events), 0.0);
}

TEST_F(AnalyticsTest, LongestFocusStreakCases) {
  const auto work = [](Date start, Date end) { return rec(QStringLiteral("Xcode"), AppCategory::productive, start, end); };
  const auto other = [](Date start, Date end) { return rec(QStringLiteral("Slack"), AppCategory::communication, start, end); };
  struct Case {
    const char* name;
    std::vector<AppUsageRecord> records;
    std::vector<ContextSwitchEvent> events;
    double expected;
  };
  // A streak runs from its first start to its last end, gaps included: 9:00 to 9:10 joined with
  // 9:15 to 9:25 is 1500 s, though only 1200 s were worked. Where a streak breaks, the longer side
  // counts: in the fourth case 780 s from 9:12 beat the 600 s before. In the case of the inner
  // session, an end pulled back to 9:30 would leave a gap of 32 minutes before 10:02 and give 3600
  // instead of 4200.
  const std::vector<Case> cases = {
      {"a single session of 25 minutes", {work(at(9, 0), at(9, 25))}, {}, 1500},
      {"300 s apart join", {work(at(9, 0), at(9, 10)), work(at(9, 15), at(9, 25))}, {}, 1500},
      {"301 s apart do not", {work(at(9, 0), at(9, 10)), work(at(9, 15, 1), at(9, 25))}, {}, 600},
      {"disruptive switch at the streak's end breaks it",
       {work(at(9, 0), at(9, 10)), work(at(9, 12), at(9, 25))}, {disruption(at(9, 10))}, 780},
      {"disruptive switch at the next session's start does not",
       {work(at(9, 0), at(9, 10)), work(at(9, 12), at(9, 25))}, {disruption(at(9, 12))}, 1500},
      {"a switch that is not disruptive does not",
       {work(at(9, 0), at(9, 10)), work(at(9, 12), at(9, 25))}, {event(at(9, 11))}, 1500},
      {"other applications in between count as gap",
       {work(at(9, 0), at(9, 10)), other(at(9, 10), at(9, 14)), work(at(9, 14), at(9, 30))}, {}, 1800},
      {"a session inside the streak does not shorten it",
       {work(at(9, 0), at(10, 0)), work(at(9, 20), at(9, 30)), work(at(10, 2), at(10, 10))}, {}, 4200},
      {"the longest of several streaks",
       {work(at(9, 0), at(9, 20)), work(at(11, 0), at(11, 50)), work(at(14, 0), at(14, 10))}, {}, 3000},
      {"no productive records", {other(at(9, 0), at(10, 0))}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(computeLongestFocusStreak(c.records, c.events), c.expected);
    // Holds the reference rule to the same hand-worked figures, since the random test below relies
    // on it.
    EXPECT_EQ(referenceStreak(c.records, c.events), c.expected);
  }
}

TEST_F(AnalyticsTest, LongestFocusStreakMatchesTheStraightforwardRuleOnRandomDays) {
  // A fixed seed draws the same days on each run with a given standard library, so a trial number
  // printed on failure can be run again.
  std::mt19937 random(20250307);
  // Productive stands twice, so about a third of the sessions can take part in a streak.
  const AppCategory categories[] = {AppCategory::productive, AppCategory::productive, AppCategory::neutral,
                                    AppCategory::distracting, AppCategory::entertainment, AppCategory::communication};
  const Date dayStart = at(8, 0);
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<AppUsageRecord> records;
    std::vector<ContextSwitchEvent> events;
    const int recordCount = std::uniform_int_distribution<int>(0, 60)(random);
    // Starts and lengths on a coarse grid so that touching boundaries (gap exactly 300 s,
    // events exactly at an end or a start) come up often.
    std::uniform_int_distribution<int> slot(0, 400);
    std::uniform_int_distribution<int> length(0, 40);
    for (int i = 0; i < recordCount; ++i) {
      const Date start = dayStart + slot(random) * 60.0;
      // Starts are drawn independently over 400 minutes and lengths go up to 20 minutes, so
      // sessions come unordered, overlap, and may have no length at all.
      records.push_back(rec(QStringLiteral("App"), categories[random() % 6], start, start + length(random) * 30.0));
    }
    const int eventCount = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < eventCount; ++i) {
      events.push_back(event(dayStart + slot(random) * 60.0, categories[random() % 6]));
    }
    // Exact equality is fair here: all times are whole seconds, which a double holds without
    // rounding.
    ASSERT_EQ(computeLongestFocusStreak(records, events), referenceStreak(records, events)) << "trial " << trial;
  }
}

// Scoring a day in one call must give just what comes of building the switch events first and
// passing them to the two separate functions, also for unordered or damaged input.
TEST_F(AnalyticsTest, ScoringADayAtOnceMatchesItsSwitchEvents) {
  std::mt19937 random(20251218);
  const AppCategory categories[] = {AppCategory::productive, AppCategory::productive, AppCategory::neutral,
                                    AppCategory::distracting, AppCategory::entertainment, AppCategory::communication};
  const Date dayStart = at(8, 0);
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<AppUsageRecord> records;
    const int recordCount = std::uniform_int_distribution<int>(0, 60)(random);
    // Gaps around the 30 s that makes a switch and the 300 s that ends a streak.
    std::uniform_int_distribution<int> gap(0, 24);
    std::uniform_int_distribution<int> length(0, 40);
    Date start = dayStart;
    for (int i = 0; i < recordCount; ++i) {
      // Each session starts 0 to 360 s after the one before has ended, in steps of 15 s, so both
      // limits are met exactly as well as passed.
      start = start + gap(random) * 15.0;
      const Date end = start + length(random) * 30.0;
      records.push_back(rec(QStringLiteral("App"), categories[random() % 6], start, end));
      start = end;
    }
    // Every third day out of order, and now and then a start that is not a number.
    if (trial % 3 == 0) std::shuffle(records.begin(), records.end(), random);
    // NaN compares false with every number, so a sort by plain "less than" has no consistent order
    // to work with. NaN does not equal itself either, so the comparison of streaks below also
    // fails if the damaged start turns the result into NaN.
    if (trial % 7 == 0 && !records.empty()) {
      records[random() % records.size()].startTime = Date(std::numeric_limits<double>::quiet_NaN());
    }
    const std::vector<ContextSwitchEvent> events = contextSwitchEvents(records);
    const DayScore score = scoreDay(records);
    ASSERT_EQ(score.longestFocusStreak, computeLongestFocusStreak(records, events)) << "trial " << trial;
    ASSERT_EQ(score.parts, focusScoreParts(records, events)) << "trial " << trial;
  }
}

TEST_F(AnalyticsTest, BreakdownFromSummaryEstimatesFromTotals) {
  DailySummary s = DailySummary::empty(at(0, 0));
  // Over four hours of screen time, three productive hours give 15 points, two distracting hours
  // are half the time and give 12, and a streak of one hour gives 10. Only the number of switches
  // varies below.
  s.totalScreenTime = 4 * 3600;
  s.productiveTime = 3 * 3600;
  s.distractingTime = 2 * 3600;
  s.longestFocusStreak = 3600;
  struct Case {
    int64_t switches;
    int64_t points;
  };
  // A summary has a count of switches but no events, so all of them weigh as disruptive. The
  // points fit a rate cut to whole switches an hour: 23 in four hours count as 5 and cost nothing,
  // 24 count as 6 and leave 23, 28 count as 7 and leave 22.
  for (const Case& c : {Case{0, 25}, Case{19, 25}, Case{23, 25}, Case{24, 23}, Case{28, 22}, Case{200, 0}}) {
    SCOPED_TRACE(c.switches);
    s.contextSwitches = c.switches;
    const FocusScoreBreakdown parts = breakdownFromSummary(s);
    EXPECT_EQ(parts.contextSwitchScore, c.points);
    EXPECT_EQ(parts.deepWorkScore, 15);
    EXPECT_EQ(parts.distractionScore, 12);
    EXPECT_EQ(parts.streakScore, 10);
  }
  s.totalScreenTime = 0;
  EXPECT_EQ(breakdownFromSummary(s), FocusScoreBreakdown{});
}

TEST_F(AnalyticsTest, FocusStreaksAcrossDays) {
  // Monday 31 March 2025, the day after the clocks went forward: Sunday has 23 hours.
  clock::setNowProviderForTesting([] { return onDay(2025, 3, 31, 18); });
  // The hour can be set because the calendar day is what counts: entries at 23:00 and at 1:00 the
  // next morning are two days of a run.
  const auto day = [](int month, int d, int64_t score, int hour = 12) {
    FocusScoreHistory h;
    h.id = newId();
    h.date = onDay(2025, month, d, hour);
    h.score = score;
    return h;
  };
  struct Case {
    const char* name;
    std::vector<FocusScoreHistory> history;
    FocusStreaks expected;
  };
  // Expected values are the current run, then the best. A day counts from a score of 70, as the
  // cases with 70 and 69 show. Today may still improve, so a low or missing score today leaves the
  // run that ended yesterday current, while a gap or a low score yesterday ends it.
  const std::vector<Case> cases = {
      {"empty", {}, {0, 0}},
      {"a low today does not break the run", {day(3, 29, 80), day(3, 30, 75), day(3, 31, 50)}, {2, 2}},
      {"a good today extends it", {day(3, 29, 80), day(3, 30, 75, 23), day(3, 31, 72, 0)}, {3, 3}},
      {"a low yesterday breaks it", {day(3, 30, 60), day(3, 31, 90)}, {1, 1}},
      {"a missing yesterday ends the current run", {day(3, 29, 85)}, {0, 1}},
      {"and today starts a new one", {day(3, 29, 85), day(3, 31, 75)}, {1, 1}},
      {"yesterday alone is current", {day(3, 30, 70)}, {1, 1}},
      {"the best run is kept apart from the current",
       {day(3, 20, 80), day(3, 21, 90), day(3, 22, 70), day(3, 23, 69), day(3, 30, 80)}, {1, 3}},
      {"a run across the clock change",
       {day(3, 28, 80), day(3, 29, 80, 23), day(3, 30, 80, 1), day(3, 31, 80)}, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(computeFocusStreaks(c.history), c.expected);
  }
}

TEST_F(AnalyticsTest, SwitchChainsWithinTheWindow) {
  struct Case {
    const char* name;
    std::vector<ContextSwitchEvent> events;
    std::vector<size_t> chainSizes;
  };
  // A chain needs at least two events, neighbours no more than 600 s apart, and one disruption
  // among them. In the second case the event at 10:20 comes 15 minutes after 10:05, so it stands
  // alone and is dropped although it is disruptive.
  const std::vector<Case> cases = {
      {"none", {}, {}},
      {"the third event is too far", {disruption(at(10, 0)), event(at(10, 5)), disruption(at(10, 20))}, {2}},
      {"a burst without disruption is no chain", {event(at(10, 0)), event(at(10, 5)), disruption(at(10, 20))}, {}},
      {"exactly 600 s apart is one burst", {event(at(10, 0)), disruption(at(10, 10))}, {2}},
      {"600.5 s apart is not", {event(at(10, 0)), disruption(at(10, 10) + 0.5)}, {}},
      {"the last burst counts",
       {disruption(at(9, 0)), event(at(10, 0)), disruption(at(10, 1)), event(at(10, 2))}, {3}},
      {"two chains", {disruption(at(9, 0)), event(at(9, 1)), event(at(11, 0)), disruption(at(11, 9))}, {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chains = groupSwitchChains(c.events, 600);
    ASSERT_EQ(chains.size(), c.chainSizes.size());
    for (size_t i = 0; i < chains.size(); ++i) EXPECT_EQ(chains[i].events.size(), c.chainSizes[i]);
    // Events given up are moved into the same chains.
    const auto moved = groupSwitchChains(std::vector<ContextSwitchEvent>(c.events), 600);
    ASSERT_EQ(moved.size(), chains.size());
    for (size_t i = 0; i < chains.size(); ++i) {
      EXPECT_EQ(moved[i].events, chains[i].events);
      EXPECT_EQ(moved[i].startTime, chains[i].startTime);
      EXPECT_EQ(moved[i].totalDuration, chains[i].totalDuration);
      EXPECT_EQ(moved[i].estimatedCostMinutes, chains[i].estimatedCostMinutes);
    }
  }

  // Twelve switches five minutes apart are one burst, longer than the window.
  std::vector<ContextSwitchEvent> twelve;
  // The window limits the gap between neighbours, not the whole burst: eleven gaps of 300 s make
  // 3300 s. The single disruption, at 10:15, is what makes the burst a chain, and it sets the cost
  // of 2.3 minutes.
  for (int i = 0; i < 12; ++i) twelve.push_back(i == 3 ? disruption(at(10, 5 * i)) : event(at(10, 5 * i)));
  const auto chains = groupSwitchChains(twelve, 600);
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_EQ(chains[0].totalDuration, 3300.0);
  EXPECT_EQ(chains[0].startTime, at(10, 0));
  EXPECT_EQ(chains[0].events, twelve);
  EXPECT_DOUBLE_EQ(chains[0].estimatedCostMinutes, 2.3);
}

TEST_F(AnalyticsTest, SwitchChainCost) {
  const std::vector<ContextSwitchEvent> five = {event(at(10, 0)), disruption(at(10, 1)), event(at(10, 2)),
                                                disruption(at(10, 3)), event(at(10, 4))};
  const auto chain = buildSwitchChain(five);
  ASSERT_TRUE(chain.has_value());
  // Only the two disruptions cost anything, 2.3 minutes each; the three other events add to the
  // size and the duration alone.
  EXPECT_DOUBLE_EQ(chain->estimatedCostMinutes, 4.6);
  EXPECT_EQ(chain->events.size(), 5u);
  EXPECT_EQ(chain->totalDuration, 240.0);

  const auto twelve = buildSwitchChain(std::vector<ContextSwitchEvent>(12, disruption(at(10, 0))));
  ASSERT_TRUE(twelve.has_value());
  // Twelve disruptions would come to 27.6 minutes, so this shows the ceiling of 23.
  EXPECT_EQ(twelve->estimatedCostMinutes, 23.0);

  // Without a disruption there is no chain, however many events follow each other closely.
  EXPECT_FALSE(buildSwitchChain({event(at(10, 0)), event(at(10, 1)), event(at(10, 2))}).has_value());
}

TEST_F(AnalyticsTest, AppSwitchStatistics) {
  const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C"), d = QStringLiteral("D");
  const std::vector<AppUsageRecord> records = {
      rec(a, AppCategory::productive, at(9, 0), at(9, 1)),      rec(b, AppCategory::neutral, at(9, 1), at(9, 3)),
      rec(a, AppCategory::productive, at(9, 3), at(9, 8)),      rec(c, AppCategory::entertainment, at(9, 8), at(9, 9)),
      rec(d, AppCategory::utilities, at(12, 0), at(12, 10)),
  };
  const std::vector<ContextSwitchEvent> events = {event(at(9, 1), AppCategory::neutral, a, b),
                                                  event(at(9, 3), AppCategory::productive, b, a),
                                                  event(at(9, 8), AppCategory::entertainment, a, c)};
  const auto stats = appSwitchStats(records, events);
  ASSERT_EQ(stats.size(), 3u);  // D was never switched to
  // C comes first as the application with a disruption; the other two are not disruptive targets.
  EXPECT_EQ(stats[0].appName, c);
  EXPECT_EQ(stats[0].category, AppCategory::entertainment);
  EXPECT_EQ(stats[0].totalSwitchesTo, 1);
  EXPECT_EQ(stats[0].totalSwitchesFrom, 0);
  EXPECT_EQ(stats[0].disruptionCount, 1);
  // A and B are looked up by name, so the test does not fix an order between them.
  for (const auto& s : stats) {
    EXPECT_FALSE(s.id.isNull());
    if (s.appName == a) {
      EXPECT_EQ(s.totalSwitchesTo, 1);
      EXPECT_EQ(s.totalSwitchesFrom, 2);
      // A has sessions of 60 s and 300 s, and the average comes from the records, not from the
      // switch times.
      EXPECT_EQ(s.avgSessionLength, 180.0);
      EXPECT_EQ(s.category, AppCategory::productive);
    } else if (s.appName == b) {
      EXPECT_EQ(s.totalSwitchesTo, 1);
      EXPECT_EQ(s.totalSwitchesFrom, 1);
      EXPECT_EQ(s.disruptionCount, 0);
    }
  }

  // Sessions of 60, 120 and 300 s average 160; the category is the first record's.
  const std::vector<AppUsageRecord> sessions = {rec(b, AppCategory::neutral, at(9, 0), at(9, 1)),
                                                rec(b, AppCategory::productive, at(10, 0), at(10, 2)),
                                                rec(b, AppCategory::productive, at(11, 0), at(11, 5))};
  const auto single = appSwitchStats(sessions, {event(at(10, 0), AppCategory::neutral, a, b)});
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].avgSessionLength, 160.0);
  EXPECT_EQ(single[0].category, AppCategory::neutral);

  // Applications known only from events, without a session of their own, get no entry.
  EXPECT_TRUE(appSwitchStats({}, events).empty());
}
