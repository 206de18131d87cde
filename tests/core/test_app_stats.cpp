// The Applications section's pure figures: the statistics builder, the orders, the rows a search
// and a category leave, the days of each scope and the detail pane's hours, sessions and buckets.
#include <gtest/gtest.h>

#include <QLocale>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/app_stats.h"

using namespace tamsindor;

namespace {

Date at(int day, int hour, int minute = 0) {
  return Date::fromQDateTime(QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::LocalTime));
}

AppUsageRecord record(const char* bundle, const char* name, AppCategory category, Date start, double seconds) {
  AppUsageRecord r;
  r.id = newId();
  r.bundleIdentifier = QString::fromUtf8(bundle);
  r.appName = QString::fromUtf8(name);
  r.category = category;
  r.startTime = start;
  r.sessionDuration = seconds;
  r.endTime = start + seconds;
  return r;
}

DailySummary dayOf(Date date, std::vector<AppUsageRecord> records, double screenTime = -1) {
  DailySummary d = DailySummary::empty(date);
  double total = 0;
  for (const auto& r : records) total += r.sessionDuration;
  d.totalScreenTime = screenTime >= 0 ? screenTime : total;
  d.appUsageRecords = std::move(records);
  return d;
}

const AppStats& find(const std::vector<AppStats>& stats, const char* bundle) {
  for (const AppStats& s : stats) {
    if (s.bundleIdentifier == QLatin1String(bundle)) return s;
  }
  ADD_FAILURE() << "no statistics for " << bundle;
  static const AppStats none;
  return none;
}

AppStats named(const char* name, double total = 0, int64_t sessions = 0, double average = 0) {
  AppStats s;
  s.id = newId();
  s.bundleIdentifier = QString::fromUtf8(name).toLower();
  s.appName = QString::fromUtf8(name);
  s.totalTime = total;
  s.sessionCount = sessions;
  s.avgSessionLength = average;
  return s;
}

QStringList names(const std::vector<AppStats>& stats) {
  QStringList list;
  for (const AppStats& s : stats) list << s.appName;
  return list;
}

class AppStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    clock::setNowProviderForTesting([] { return at(12, 15); });
  }
  void TearDown() override { clock::setNowProviderForTesting({}); }
};

}  // namespace

TEST_F(AppStatsTest, BuildsOneEntryPerBundleWithTheFirstMetNameAndCategory) {
  // Two bundles share a name; one bundle changes its name and category later in the scope.
  const DailySummary yesterday =
      dayOf(at(11, 12), {
                            record("com.a.editor", "Editor", AppCategory::productive, at(11, 9), 600),
                            record("com.b.editor", "Editor", AppCategory::neutral, at(11, 10), 300),
                        });
  const DailySummary today =
      dayOf(at(12, 12), {
                            record("com.a.editor", "Editor Pro", AppCategory::utilities, at(12, 9), 120),
                            record("com.a.editor", "Editor", AppCategory::productive, at(12, 8), 60),
                        });
  const DayList week = {yesterday, today};
  const std::vector<AppStats> stats = buildAppStats(week, week);
  ASSERT_EQ(stats.size(), 2u);

  const AppStats& a = find(stats, "com.a.editor");
  EXPECT_EQ(a.appName, QStringLiteral("Editor"));
  EXPECT_EQ(a.category, AppCategory::productive);
  EXPECT_EQ(a.totalTime, 780);
  EXPECT_EQ(a.sessionCount, 3);
  EXPECT_EQ(a.avgSessionLength, 260);
  EXPECT_EQ(a.longestSession, 600);
  EXPECT_EQ(a.firstSeen, at(11, 9));
  // The session that starts last (09:00 today) gives lastSeen, although the list's last one
  // (08:00) ends later in stored order.
  EXPECT_EQ(a.lastSeen, at(12, 9) + 120);
  EXPECT_EQ(find(stats, "com.b.editor").category, AppCategory::neutral);

  // In the other scope order the other name is met first.
  const std::vector<AppStats> reversed = buildAppStats({today, yesterday}, week);
  EXPECT_EQ(find(reversed, "com.a.editor").appName, QStringLiteral("Editor Pro"));
  EXPECT_EQ(find(reversed, "com.a.editor").category, AppCategory::utilities);

  // Built twice: equal in everything but the id.
  const std::vector<AppStats> again = buildAppStats(week, week);
  EXPECT_TRUE(find(again, "com.a.editor").sameFigures(a));
  EXPECT_NE(find(again, "com.a.editor").id, a.id);
}

TEST_F(AppStatsTest, DailyTotalsCoverTheWeekWhateverTheScope) {
  // A past day without screen time still counts in the daily totals; a session crossing
  // midnight counts wholly on the day it starts.
  const DailySummary quiet =
      dayOf(at(9, 12), {record("com.a.editor", "Editor", AppCategory::productive, at(9, 10), 90)}, 0);
  const DailySummary late =
      dayOf(at(10, 12), {record("com.a.editor", "Editor", AppCategory::productive, at(10, 23, 30), 3600)});
  const DailySummary today =
      dayOf(at(12, 12), {record("com.a.editor", "Editor", AppCategory::productive, at(12, 9), 600),
                         record("com.a.editor", "Editor", AppCategory::productive, at(12, 11), 60)});
  const DayList week = {quiet, late, today};

  const std::vector<AppStats> todayOnly = buildAppStats({today}, week);
  ASSERT_EQ(todayOnly.size(), 1u);
  const DailyTotals expected = {{calendar::startOfDay(at(9, 0)), 90.0},
                                {calendar::startOfDay(at(10, 0)), 3600.0},
                                {calendar::startOfDay(at(12, 0)), 660.0}};
  EXPECT_EQ(todayOnly.front().dailyTotals, expected);
  EXPECT_EQ(todayOnly.front().totalTime, 660);

  // The day without screen time contributes no session to the week's statistics.
  const std::vector<AppStats> wholeWeek = buildAppStats(week, week);
  EXPECT_EQ(wholeWeek.front().sessionCount, 3);

  // Nothing in a scope day with screen time: nothing at all, whatever the week holds.
  EXPECT_TRUE(buildAppStats({quiet}, week).empty());
  EXPECT_TRUE(buildAppStats({dayOf(at(12, 12), {})}, week).empty());

  const std::vector<std::pair<Date, double>> hours = dailyHours(todayOnly.front(), clock::now());
  ASSERT_EQ(hours.size(), 7u);
  EXPECT_EQ(hours.front().first, calendar::startOfDay(at(6, 0)));
  EXPECT_EQ(hours.back().first, calendar::startOfDay(at(12, 0)));
  const double expectedHours[] = {0, 0, 0, 90.0 / 3600, 1.0, 0, 660.0 / 3600};
  for (size_t i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(hours[i].second, expectedHours[i]) << i;
}

TEST_F(AppStatsTest, MakeAppStatsWithoutSessions) {
  const AppStats s =
      makeAppStats(QStringLiteral("com.x"), QStringLiteral("X"), AppCategory::neutral, {}, 42, {}, at(12, 15));
  EXPECT_EQ(s.sessionCount, 0);
  EXPECT_EQ(s.longestSession, 0);
  EXPECT_EQ(s.avgSessionLength, 42);
  EXPECT_EQ(s.firstSeen, at(12, 15));
  EXPECT_EQ(s.lastSeen, at(12, 15));
  EXPECT_TRUE(s.dailyTotals.empty());
}

TEST_F(AppStatsTest, SortsByEveryKeyKeepingTiesInIncomingOrder) {
  const std::vector<AppStats> input = {named("Bravo", 100, 3, 33), named("Alpha", 200, 3, 66),
                                       named("Delta", 100, 5, 20), named("Charlie", 50, 1, 66)};
  const struct {
    AppSortOrder order;
    QStringList expected;
  } cases[] = {
      {AppSortOrder::totalTime, {"Alpha", "Bravo", "Delta", "Charlie"}},
      {AppSortOrder::sessionCount, {"Delta", "Bravo", "Alpha", "Charlie"}},
      {AppSortOrder::avgSession, {"Alpha", "Charlie", "Bravo", "Delta"}},
      {AppSortOrder::appName, {"Alpha", "Bravo", "Charlie", "Delta"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names(sortAppStats(input, c.order)), c.expected) << rawValue(c.order).toStdString();

  // Names: code points after composition, upper-case before lower-case, a decomposed É equal to
  // the composed one (ties keep their order), and a character beyond U+FFFF after U+FF21.
  const std::vector<AppStats> tricky = {named("calendar"),     named("\u00C9clair"),      named("Zoom"),
                                        named("E\u0301clair"), named("\U0001F600 Emoji"), named("\uFF21 Wide")};
  EXPECT_EQ(names(sortAppStats(tricky, AppSortOrder::appName)),
            (QStringList{"Zoom", "calendar", "\u00C9clair", "E\u0301clair", "\uFF21 Wide", "\U0001F600 Emoji"}));

  // A total that is not a number sorts last instead of breaking the order.
  std::vector<AppStats> odd = {named("A", std::numeric_limits<double>::quiet_NaN()), named("B", 5), named("C", 9)};
  EXPECT_EQ(names(sortAppStats(odd, AppSortOrder::totalTime)), (QStringList{"C", "B", "A"}));
}

TEST_F(AppStatsTest, SearchAndCategoryPickTheRows) {
  std::vector<AppStats> cache = {named("Xcode", 10), named("VS Code", 30), named("Notes", 20), named("codeless", 5)};
  cache[0].category = AppCategory::productive;
  cache[1].category = AppCategory::productive;
  cache[2].category = AppCategory::neutral;
  cache[3].category = AppCategory::utilities;
  cache[2].bundleIdentifier = QStringLiteral("com.code.notes");  // the search looks at names only

  EXPECT_EQ(names(displayedStats(cache, std::nullopt, QStringLiteral("code"), AppSortOrder::totalTime)),
            (QStringList{"VS Code", "Xcode", "codeless"}));
  EXPECT_EQ(names(displayedStats(cache, AppCategory::productive, QStringLiteral("CODE"), AppSortOrder::appName)),
            (QStringList{"VS Code", "Xcode"}));
  EXPECT_EQ(names(displayedStats(cache, std::nullopt, QStringLiteral(" "), AppSortOrder::totalTime)),
            (QStringList{"VS Code"}));
  EXPECT_TRUE(displayedStats(cache, AppCategory::distracting, QString(), AppSortOrder::totalTime).empty());
  EXPECT_EQ(displayedStats(cache, std::nullopt, QString(), AppSortOrder::totalTime).size(), 4u);
  // Case is ignored under the user's locale: a Turkish dotted capital I finds a dotted i.
  EXPECT_TRUE(nameMatches(QStringLiteral("Fikir"), QStringLiteral("F\u0130K"), QLocale(QLocale::Turkish)));
  EXPECT_DOUBLE_EQ(totalTime(cache), 65);
}

TEST_F(AppStatsTest, TheWeekScopeHoldsTodayOnceAsTheLiveSummary) {
  const DailySummary stale = dayOf(at(12, 8), {record("com.a", "A", AppCategory::neutral, at(12, 7), 60)});
  const DailySummary past = dayOf(at(11, 12), {});
  const DailySummary live = dayOf(at(12, 15), {}, 0);
  const DayList days = weekSummaries({past, stale}, live);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].id, past.id);
  EXPECT_EQ(days[1].id, live.id);
}

TEST_F(AppStatsTest, DetailSessionsAreNewestFirstAndCountedIntoBuckets) {
  const Date t = at(12, 9);
  const DailySummary yesterday = dayOf(at(11, 12), {record("com.a", "A", AppCategory::neutral, at(11, 9), 59.9),
                                                    record("com.b", "B", AppCategory::neutral, at(11, 10), 10)});
  DailySummary today = dayOf(at(12, 12), {record("com.a", "A", AppCategory::neutral, t, 60),
                                          record("com.a", "A", AppCategory::neutral, t, 1800),
                                          record("com.a", "A", AppCategory::neutral, at(12, 8), 899.9)});
  today.appUsageRecords.push_back(
      record("com.a", "A", AppCategory::neutral, at(12, 7), std::numeric_limits<double>::quiet_NaN()));
  const std::vector<AppUsageRecord> sessions = appSessions(QStringLiteral("com.a"), {yesterday, today});
  ASSERT_EQ(sessions.size(), 5u);
  // Equal starts keep the walk's order: the 60-second record before the 1800-second one.
  EXPECT_EQ(sessions[0].sessionDuration, 60);
  EXPECT_EQ(sessions[1].sessionDuration, 1800);
  EXPECT_EQ(sessions[2].startTime, at(12, 8));
  EXPECT_EQ(sessions[4].startTime, at(11, 9));

  const auto buckets = sessionDistribution(sessions);
  const QString labels[] = {"< 1 min", "1\u20135 min", "5\u201315 min", "15\u201330 min", "> 30 min"};
  const int64_t counts[] = {1, 1, 1, 0, 1};  // the length that is not a number is in none
  for (size_t i = 0; i < buckets.size(); ++i) {
    EXPECT_EQ(buckets[i].label, labels[i]);
    EXPECT_EQ(buckets[i].count, counts[i]) << labels[i].toStdString();
  }

  const struct {
    int64_t count, total, percent;
  } percents[] = {{1, 3, 33}, {2, 3, 66}, {29, 50, 58}, {0, 0, 0}, {3, 3, 100}, {57, 100, 57}};
  for (const auto& p : percents) EXPECT_EQ(bucketPercent(p.count, p.total), p.percent) << p.count << "/" << p.total;

  std::vector<AppUsageRecord> many;
  for (int i = 0; i < 25; ++i) many.push_back(record("com.a", "A", AppCategory::neutral, t + i, 30));
  EXPECT_EQ(recentSessions(many).size(), 20u);
  EXPECT_EQ(recentSessions({}).size(), 0u);
}
