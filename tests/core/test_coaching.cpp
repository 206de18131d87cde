/*
 * Checks which coaching tips a day's summary and the days before it produce, in what order and
 * with what texts. The tests build summaries by hand from usage records and pass them to
 * peakFocusHour or makeCoachingTips. They mostly compare the tips' priorities, which tell the
 * rules apart: 1 peak window, 2 distraction, 3 switches, 4 today's score, 5 three-day average. The
 * fixture sets the time zone and pins the clock first, because the dates are built in local time.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <ctime>

#include "core/clock.h"
#include "core/coaching.h"

using namespace tamsindor;

namespace {

// Now is 2025-03-07 18:00 in Berlin; "today" is that Friday.
Date on(int day, int hour, int minute = 0) {
  // Local time makes the result depend on TZ, so call this only once SetUp has run, not from a
  // namespace-level constant.
  return Date::fromQDateTime(QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::LocalTime));
}
constexpr int kToday = 7;

AppUsageRecord rec(const QString& name, AppCategory category, Date start, double seconds) {
  AppUsageRecord r;
  r.id = newId();
  r.bundleIdentifier = QStringLiteral("com.example.") + name.toLower();
  r.appName = name;
  r.category = category;
  r.startTime = start;
  r.endTime = start + seconds;
  r.sessionDuration = seconds;
  return r;
}

// A summary whose totals follow from its records; switches and score as given.
DailySummary day(int dayOfMonth, std::vector<AppUsageRecord> records, int64_t score = 50, int64_t switches = 0) {
  // The total has to be summed before the records are moved into the summary; afterwards the
  // parameter is empty and the total would be 0. The focus streak is left as DailySummary::empty
  // gives it, so tests that need one set it themselves.
  DailySummary s = DailySummary::empty(on(dayOfMonth, 0));
  for (const auto& r : records) s.totalScreenTime += r.sessionDuration;
  s.appUsageRecords = std::move(records);
  s.focusScore = score;
  s.contextSwitches = switches;
  return s;
}

// Neutral use only: screen time that triggers no rule.
DailySummary plainDay(int dayOfMonth, int64_t score = 50) {
  // The default score of 50 stays below both score rules, which need 80 today or an average above
  // 70.
  return day(dayOfMonth, {rec(QStringLiteral("Tool"), AppCategory::neutral, on(dayOfMonth, 10), 3600)}, score);
}

// Keeps the order of the tips, so a comparison checks their sequence as well as which rules fired.
std::vector<int64_t> priorities(const std::vector<CoachingTip>& tips) {
  std::vector<int64_t> out;
  for (const auto& t : tips) out.push_back(t.priority);
  return out;
}

// Null when the rule gave no tip. The pointer refers into the caller's vector and is invalid once
// that vector is reassigned.
const CoachingTip* withPriority(const std::vector<CoachingTip>& tips, int64_t priority) {
  for (const auto& t : tips) {
    if (t.priority == priority) return &t;
  }
  return nullptr;
}

class CoachingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The C library takes up the new TZ at tzset, so both calls come before any date is built.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    clock::setNowProviderForTesting([] { return on(kToday, 18); });
  }
  // An empty provider brings back the real clock for later tests in the same process.
  void TearDown() override { clock::setNowProviderForTesting({}); }
};

}  // namespace

TEST_F(CoachingTest, HourText) {
  // Midnight and noon are the edge cases: both read 12, not 0.
  const std::pair<int, const char*> cases[] = {{0, "12am"}, {9, "9am"}, {11, "11am"}, {12, "12pm"}, {15, "3pm"}, {23, "11pm"}};
  for (const auto& [hour, text] : cases) EXPECT_EQ(hourText(hour), QString::fromUtf8(text)) << hour;
}

TEST_F(CoachingTest, PeakFocusHour) {
  // A session running past its hour counts wholly to the hour it started in.
  const DailySummary a = day(5, {rec(QStringLiteral("Xcode"), AppCategory::productive, on(5, 9, 50), 3 * 3600),
                                 rec(QStringLiteral("Xcode"), AppCategory::productive, on(5, 10, 0), 3600)});
  // Hour 9 gets 10800 s against 3600 s for hour 10. Were the first session split at the hour, 9
  // would get only 600 s and 10 would win with 7200 s.
  EXPECT_EQ(peakFocusHour({a}), 9);
  // Other categories, and days without screen time, count for nothing.
  const DailySummary b = day(6, {rec(QStringLiteral("Netflix"), AppCategory::entertainment, on(6, 20), 5 * 3600),
                                 rec(QStringLiteral("Xcode"), AppCategory::productive, on(6, 14), 3 * 3600 + 1)});
  // Hour 14 wins by one second, 10801 s against 10800 s; the five hours of entertainment at 20
  // would otherwise beat both.
  EXPECT_EQ(peakFocusHour({a, b}), 14);
  DailySummary noData = day(4, {rec(QStringLiteral("Xcode"), AppCategory::productive, on(4, 16), 9 * 3600)});
  // The nine-hour record stays in the list, so it is the zero total alone that excludes this day.
  noData.totalScreenTime = 0;
  EXPECT_EQ(peakFocusHour({a, noData}), 9);
  EXPECT_FALSE(peakFocusHour({plainDay(5), noData}).has_value());
  EXPECT_FALSE(peakFocusHour({}).has_value());
}

TEST_F(CoachingTest, PeakWindowText) {
  // The window ends two hours after it starts, but no later than 23: hour 22 ends at 11pm, and
  // hour 23 gives a window that starts and ends at 11pm.
  const std::pair<int, const char*> cases[] = {{9, "9am–11am"},   {10, "10am–12pm"}, {11, "11am–1pm"},
                                               {22, "10pm–11pm"}, {23, "11pm–11pm"}, {0, "12am–2am"}};
  for (const auto& [hour, window] : cases) {
    SCOPED_TRACE(hour);
    const DailySummary today = day(kToday, {rec(QStringLiteral("Xcode"), AppCategory::productive, on(kToday, hour), 1800)});
    const auto tips = makeCoachingTips(today, {});
    ASSERT_EQ(priorities(tips), std::vector<int64_t>{1});
    EXPECT_EQ(tips[0].title, QStringLiteral("Peak Focus: ") + QString::fromUtf8(window));
    EXPECT_EQ(tips[0].body, QStringLiteral("Your data shows ") + QString::fromUtf8(window) +
                                QStringLiteral(" is your deepest focus window. Block it for your hardest tasks."));
    EXPECT_EQ(tips[0].icon, QStringLiteral("brain.fill"));
  }
}

TEST_F(CoachingTest, PeakWindowTakesTheLiveTodayOverItsStoredCopy) {
  // With four hours at 15, this copy would move the peak to 3pm if it were counted. The live half
  // hour at 9 only has to beat the earlier day's 20 minutes at 8.
  const DailySummary storedToday =
      day(kToday, {rec(QStringLiteral("Xcode"), AppCategory::productive, on(kToday, 15), 4 * 3600)});
  const DailySummary liveToday =
      day(kToday, {rec(QStringLiteral("Xcode"), AppCategory::productive, on(kToday, 9), 1800)});
  const DailySummary earlier = day(5, {rec(QStringLiteral("Xcode"), AppCategory::productive, on(5, 8), 1200)});
  const auto tips = makeCoachingTips(liveToday, {earlier, storedToday});
  ASSERT_FALSE(tips.empty());
  EXPECT_EQ(tips[0].title, QStringLiteral("Peak Focus: 9am–11am"));
}

TEST_F(CoachingTest, EachRuleJustMetAndJustMissed) {
  // The time is split over two records, so the limit must apply to the application's sum: 901 s
  // arrives as 900 s and 1 s, neither of which passes 900 alone.
  const auto distraction = [](const QString& name, AppCategory category, double seconds) {
    return day(kToday, {rec(QStringLiteral("Tool"), AppCategory::neutral, on(kToday, 8), 600),
                        rec(name, category, on(kToday, 9), seconds - 1),
                        rec(name, category, on(kToday, 12), 1)});
  };
  const auto switches = [](int64_t count) {
    DailySummary s = plainDay(kToday);
    s.contextSwitches = count;
    return s;
  };
  // Both score cases carry the same 90-minute streak, so only the step from 79 to 80 decides.
  const auto scored = [](int64_t score) {
    DailySummary s = plainDay(kToday, score);
    s.longestFocusStreak = 5400;
    return s;
  };
  struct Case {
    const char* name;
    DailySummary today;
    DayList days;
    std::vector<int64_t> expected;
  };
  // Distraction, switches and the average must exceed their limits, while a score of 80 is enough.
  // Today's own 50 stays out of the average: 70, 70 and 71 give 70.33, but 70, 71 and 50 would
  // give 63.67 and no tip. In the last case the empty day 6 is skipped, and days 3 to 5 average
  // 63.33.
  const std::vector<Case> cases = {
      {"900 s of a distracting application", distraction(QStringLiteral("Reddit"), AppCategory::distracting, 900), {}, {}},
      {"901 s of a distracting application", distraction(QStringLiteral("Reddit"), AppCategory::distracting, 901), {}, {2}},
      {"30 switches", switches(30), {}, {}},
      {"31 switches", switches(31), {}, {3}},
      {"score 79", scored(79), {}, {}},
      {"score 80", scored(80), {}, {4}},
      {"three days at 70", plainDay(kToday), {plainDay(4, 70), plainDay(5, 70), plainDay(6, 70)}, {}},
      {"three days averaging 70.33", plainDay(kToday), {plainDay(4, 70), plainDay(5, 70), plainDay(6, 71)}, {5}},
      {"two strong days only", plainDay(kToday), {plainDay(5, 90), plainDay(6, 90)}, {}},
      {"the last three active days count",
       plainDay(kToday),
       {plainDay(2, 90), plainDay(3, 10), plainDay(4, 90), plainDay(5, 90), DailySummary::empty(on(6, 0))},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the whole list also fails a case in which some other rule fires.
    EXPECT_EQ(priorities(makeCoachingTips(c.today, c.days)), c.expected);
  }
}

TEST_F(CoachingTest, TopDistractionTexts) {
  // The category kept for a name is that of its last record.
  const DailySummary today = day(kToday, {rec(QStringLiteral("Reddit"), AppCategory::distracting, on(kToday, 9), 600),
                                          rec(QStringLiteral("YouTube"), AppCategory::distracting, on(kToday, 10), 900),
                                          rec(QStringLiteral("YouTube"), AppCategory::entertainment, on(kToday, 11), 1000)});
  // YouTube's two records add up to 1900 s, shown as 31m with the remainder dropped, and beat
  // Reddit's 600 s. Its last record is entertainment, which selects the wind-down text.
  auto tips = makeCoachingTips(today, {});
  const CoachingTip* tip = withPriority(tips, 2);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->title, QStringLiteral("YouTube — 31m today"));
  EXPECT_EQ(tip->body, QStringLiteral("You spent 31m on YouTube today. Try capping it to a scheduled wind-down window "
                                      "to protect your deep work hours."));
  EXPECT_EQ(tip->icon, QStringLiteral("xmark.circle.fill"));

  // Here the distracting application leads, 3900 s against 3000 s, so the batching text is
  // expected; the minutes are padded to two digits in 1h 05m.
  const DailySummary reddit = day(kToday, {rec(QStringLiteral("Reddit"), AppCategory::distracting, on(kToday, 9), 3900),
                                           rec(QStringLiteral("Netflix"), AppCategory::entertainment, on(kToday, 20), 3000)});
  tips = makeCoachingTips(reddit, {});
  // Looked up again because the assignment above invalidated the earlier pointer.
  tip = withPriority(tips, 2);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->title, QStringLiteral("Reddit — 1h 05m today"));
  EXPECT_EQ(tip->body, QStringLiteral("Consider batching Reddit to 2–3 designated windows instead of reactive checking."));
}

TEST_F(CoachingTest, EveryRuleMetGivesFiveTipsInOrder) {
  DailySummary today = day(kToday, {rec(QStringLiteral("Xcode"), AppCategory::productive, on(kToday, 9), 3 * 3600),
                                    rec(QStringLiteral("Netflix"), AppCategory::entertainment, on(kToday, 20), 1200)},
                           85, 31);
  // Set by hand, as the three-hour record does not change it; the fourth tip's text shows it as 2h
  // 00m.
  today.longestFocusStreak = 7200;
  // The scores sum to 223, an average of 74.33 that the text shows as 74. Counting today's 85
  // would raise it.
  const DayList days = {plainDay(4, 70), plainDay(5, 75), plainDay(6, 78)};
  const auto tips = makeCoachingTips(today, days);
  ASSERT_EQ(priorities(tips), (std::vector<int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(tips[0].title, QStringLiteral("Peak Focus: 9am–11am"));
  EXPECT_EQ(tips[1].title, QStringLiteral("Netflix — 20m today"));
  EXPECT_EQ(tips[2].title, QStringLiteral("31 context switches today"));
  EXPECT_EQ(tips[2].body, QStringLiteral("Try the 25-min Pomodoro technique — a structured timer reduces reactive "
                                         "app-switching naturally."));
  EXPECT_EQ(tips[2].icon, QStringLiteral("arrow.left.arrow.right"));
  EXPECT_EQ(tips[3].title, QStringLiteral("Excellent focus day!"));
  EXPECT_EQ(tips[3].body, QStringLiteral("You hit 2h 00m of uninterrupted deep work. Keep it up tomorrow."));
  EXPECT_EQ(tips[3].icon, QStringLiteral("star.fill"));
  EXPECT_EQ(tips[4].title, QStringLiteral("3-day strong streak"));
  EXPECT_EQ(tips[4].body, QStringLiteral("Your focus score has averaged 74 over the last 3 days. You're building a real habit."));
  EXPECT_EQ(tips[4].icon, QStringLiteral("flame.fill"));
  for (const auto& t : tips) EXPECT_FALSE(t.id.isNull());
}

TEST_F(CoachingTest, WithoutScreenTimeToday) {
  // Without screen time today, neither an empty history nor one holding only an empty day yields a
  // tip.
  const DailySummary emptyToday = DailySummary::empty(on(kToday, 18));
  EXPECT_TRUE(makeCoachingTips(emptyToday, {}).empty());
  EXPECT_TRUE(makeCoachingTips(emptyToday, {DailySummary::empty(on(6, 0))}).empty());

  // Earlier days can still give the peak-window and the three-day tips.
  const DayList days = {
      day(4, {rec(QStringLiteral("Xcode"), AppCategory::productive, on(4, 14), 3600)}, 80),
      plainDay(5, 80), plainDay(6, 80)};
  const auto tips = makeCoachingTips(emptyToday, days);
  // The peak comes from day 4's record at 14:00 and the average of 80 from all three days; the
  // rules about today stay silent.
  EXPECT_EQ(priorities(tips), (std::vector<int64_t>{1, 5}));
  EXPECT_EQ(tips[0].title, QStringLiteral("Peak Focus: 2pm–4pm"));
}
