// What the goal screens compute, without a widget: the hour texts at awkward values, a goal's
// card across the boundaries of its amount (0, just under, at, over; limits and targets; paused),
// non-finite and enormous amounts, the counts of the summary bar and the sheet's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/theme.h"
#include "screens/goals/goal_texts.h"

using namespace tamsindor;
using namespace tamsindor::goaltexts;

namespace {

Goal goal(AppCategory category, double target, double current, bool enabled = true) {
  return Goal{newId(), QStringLiteral("Focus"), target, category, enabled, QStringLiteral("brain.fill"), current};
}

std::string text(const QString& s) { return s.toStdString(); }

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(FormatHours, WholeHoursAndTruncatedMinutes) {
  const struct {
    double hours;
    const char* text;
  } rows[] = {
      {0, "0m"},          {0.25, "15m"},          {0.999, "59m"},    {1, "1h"},          {1.01, "1h"},
      {1.25, "1h 15m"},   {2.999, "2h 59m"},      {12, "12h"},       {8280 / 3600.0, "2h 18m"},
      {0.1 + 0.2, "18m"}, {1.0 / 60 - 1e-6, "0m"}, {59.0 / 60, "59m"}, {-0.5, "-30m"},
  };
  for (const auto& row : rows) EXPECT_EQ(text(formatHours(row.hours)), row.text) << row.hours;
}

TEST(FormatHours, NonFiniteAndEnormousHoursGiveADefinedText) {
  EXPECT_EQ(text(formatHours(std::nan(""))), "0m");
  EXPECT_EQ(text(formatHours(kInf)), "9223372036854775807h");
  EXPECT_EQ(text(formatHours(1e300)), "9223372036854775807h");
  EXPECT_EQ(text(formatHours(-kInf)), "0m");
}

TEST(GoalCardTexts, StatusColoursSymbolAndBarAcrossTheAmount) {
  const QString mine = QStringLiteral("brain.fill");
  const QString check = QStringLiteral("checkmark.circle.fill");
  const struct {
    const char* what;
    Goal goal;
    const char* status;
    QColor accent;
    QString symbol;
    QColor bar;
    double progress;
    const char* value;
    const char* used;
  } rows[] = {
      {"target, nothing yet", goal(AppCategory::productive, 2, 0), "2h to go", Theme::blue(), mine, Theme::blue(), 0,
       "0m of 2h, 0 percent", "Progress: 0m"},
      {"target, a quarter", goal(AppCategory::productive, 2, 0.5), "1h 30m to go", Theme::blue(), mine, Theme::blue(),
       0.25, "30m of 2h, 25 percent", "Progress: 30m"},
      {"target, just under", goal(AppCategory::neutral, 2, 2 - 1e-9), "0m to go", Theme::blue(), mine, Theme::blue(),
       (2 - 1e-9) / 2, "1h 59m of 2h, 100 percent", "Progress: 1h 59m"},
      {"target, at", goal(AppCategory::communication, 2, 2), "Achieved!", Theme::green(), check, Theme::green(), 1,
       "2h of 2h, 100 percent", "Progress: 2h"},
      {"target, over", goal(AppCategory::productive, 2, 3), "Achieved!", Theme::green(), check, Theme::green(), 1,
       "3h of 2h, 100 percent", "Progress: 3h"},
      {"target 2.3 h, nothing yet", goal(AppCategory::productive, 2.3, 0), "2h 18m to go", Theme::blue(), mine,
       Theme::blue(), 0, "0m of 2h 18m, 0 percent", "Progress: 0m"},
      {"limit, nothing yet", goal(AppCategory::distracting, 1.5, 0), "90m remaining", Theme::green(), mine,
       Theme::green(), 0, "0m of 1h 30m, 0 percent", "Used: 0m"},
      {"limit, a quarter", goal(AppCategory::distracting, 1, 0.25), "45m remaining", Theme::green(), mine,
       Theme::green(), 0.25, "15m of 1h, 25 percent", "Used: 15m"},
      {"limit, 2.3 h", goal(AppCategory::entertainment, 2.3, 0), "138m remaining", Theme::green(), mine,
       Theme::green(), 0, "0m of 2h 18m, 0 percent", "Used: 0m"},
      {"limit, 0.01 h left", goal(AppCategory::distracting, 1, 0.99), "0m remaining", Theme::green(), mine,
       Theme::green(), 0.99, "59m of 1h, 99 percent", "Used: 59m"},
      {"limit, at", goal(AppCategory::entertainment, 1, 1), "Limit Reached", Theme::red(), mine, Theme::red(), 1,
       "1h of 1h, 100 percent", "Used: 1h"},
      {"limit, over", goal(AppCategory::distracting, 1, 4), "Limit Reached", Theme::red(), mine, Theme::red(), 1,
       "4h of 1h, 100 percent", "Used: 4h"},
      {"paused target, under", goal(AppCategory::productive, 2, 0.5, false), "Paused", Theme::textTertiary(), mine,
       Theme::textTertiary(), 0.25, "30m of 2h, 25 percent", "Progress: 30m"},
      {"paused target, reached", goal(AppCategory::productive, 2, 2, false), "Paused", Theme::textTertiary(), check,
       Theme::textTertiary(), 1, "2h of 2h, 100 percent", "Progress: 2h"},
      {"paused limit, over", goal(AppCategory::distracting, 1, 2, false), "Paused", Theme::textTertiary(), mine,
       Theme::red(), 1, "2h of 1h, 100 percent", "Used: 2h"},
      {"target of 0", goal(AppCategory::productive, 0, 0), "Achieved!", Theme::green(), check, Theme::green(), 0,
       "0m of 0m, 0 percent", "Progress: 0m"},
      {"limit of 0", goal(AppCategory::distracting, 0, 0), "Limit Reached", Theme::red(), mine, Theme::red(), 0,
       "0m of 0m, 0 percent", "Used: 0m"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(text(statusText(row.goal)), row.status);
    EXPECT_EQ(accentColor(row.goal), row.accent);
    EXPECT_EQ(badgeSymbol(row.goal), row.symbol);
    EXPECT_EQ(barColor(row.goal), row.bar);
    EXPECT_DOUBLE_EQ(progress(row.goal), row.progress);
    EXPECT_EQ(text(progressValueText(row.goal)), row.value);
    EXPECT_EQ(text(usedText(row.goal)), row.used);
  }
  EXPECT_EQ(text(targetText(goal(AppCategory::productive, 2, 0))), "Target: 2h");
}

TEST(GoalCardTexts, NonFiniteAndEnormousAmountsGiveDefinedTexts) {
  const double nan = std::nan("");
  const struct {
    Goal goal;
    const char* status;
    const char* target;
  } rows[] = {
      {goal(AppCategory::productive, nan, 1), "0m to go", "Target: 0m"},
      {goal(AppCategory::distracting, nan, 1), "0m remaining", "Target: 0m"},
      {goal(AppCategory::productive, kInf, 1), "9223372036854775807h to go", "Target: 9223372036854775807h"},
      {goal(AppCategory::distracting, kInf, 1), "9223372036854775807m remaining", "Target: 9223372036854775807h"},
      {goal(AppCategory::productive, 1e300, 1), "9223372036854775807h to go", "Target: 9223372036854775807h"},
      {goal(AppCategory::entertainment, 1e300, 1), "9223372036854775807m remaining", "Target: 9223372036854775807h"},
      {goal(AppCategory::productive, -kInf, 1), "Achieved!", "Target: 0m"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.goal.targetHours);
    EXPECT_EQ(text(statusText(row.goal)), row.status);
    EXPECT_EQ(text(targetText(row.goal)), row.target);
    EXPECT_GE(progress(row.goal), 0.0);
    EXPECT_LT(progress(row.goal), 1e-9);
    EXPECT_EQ(percent(row.goal), 0);
  }
}

TEST(GoalCardTexts, PercentRoundsHalvesAwayFromZero) {
  EXPECT_EQ(percent(goal(AppCategory::productive, 8, 1)), 13);  // 12.5 %
  EXPECT_EQ(percent(goal(AppCategory::productive, 8, 3)), 38);  // 37.5 %
  EXPECT_EQ(percent(goal(AppCategory::productive, 3, 1)), 33);
  EXPECT_EQ(percent(goal(AppCategory::productive, 3, 2)), 67);
}

TEST(GoalList, CountsAndSummaryTexts) {
  const Goal metTarget = goal(AppCategory::productive, 1, 2);
  const Goal unmetTarget = goal(AppCategory::productive, 4, 1);
  const Goal metLimit = goal(AppCategory::distracting, 1, 0);
  const Goal reachedLimit = goal(AppCategory::distracting, 1, 1);
  const Goal pausedMet = goal(AppCategory::productive, 0, 0, false);
  const struct {
    const char* what;
    std::vector<Goal> goals;
    const char* hit;
    QColor color;
    const char* subtitle;
  } rows[] = {
      {"none", {}, "\u2014", Theme::textTertiary(), "0 of 0 achieved today"},
      {"all paused", {pausedMet, goal(AppCategory::neutral, 1, 0, false)}, "\u2014", Theme::textTertiary(),
       "0 of 0 achieved today"},
      {"two of three", {metTarget, unmetTarget, metLimit}, "2/3", Theme::amber(), "2 of 3 achieved today"},
      {"three of three", {metTarget, metLimit, metTarget}, "3/3", Theme::green(), "3 of 3 achieved today"},
      {"a reached limit and a paused goal", {reachedLimit, pausedMet}, "0/1", Theme::amber(), "0 of 1 achieved today"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const GoalCounts counts = countGoals(row.goals);
    EXPECT_EQ(goalsHitText(counts).toUtf8().toStdString(), row.hit);
    EXPECT_EQ(goalsHitColor(counts), row.color);
    EXPECT_EQ(text(achievedSubtitle(counts)), row.subtitle);
  }
  EXPECT_EQ(text(clearAllMessage(3)), "This removes all 3 goals. This cannot be undone.");
}

TEST(GoalList, HoursOfACategoryAndWhatCountsAsAChangeToStore) {
  std::vector<AppUsageRecord> records(3);
  records[0].category = AppCategory::productive;
  records[0].sessionDuration = 1800;
  records[1].category = AppCategory::distracting;
  records[1].sessionDuration = 600;
  records[2].category = AppCategory::productive;
  records[2].sessionDuration = 6480;
  EXPECT_DOUBLE_EQ(hoursIn(records, AppCategory::productive), 2.3);
  EXPECT_EQ(formatHours(hoursIn(records, AppCategory::productive)), QStringLiteral("2h 18m"));
  EXPECT_EQ(hoursIn(records, AppCategory::entertainment), 0.0);
  EXPECT_EQ(hoursIn({}, AppCategory::productive), 0.0);

  const Goal a = goal(AppCategory::productive, 2, 0);
  Goal withHours = a;
  withHours.currentHours = 1.5;
  EXPECT_TRUE(sameStoredGoals({a}, {withHours}));
  Goal paused = a;
  paused.isEnabled = false;
  EXPECT_FALSE(sameStoredGoals({a}, {paused}));
  EXPECT_FALSE(sameStoredGoals({a}, {a, a}));
  Goal nan = a;
  nan.targetHours = std::nan("");
  EXPECT_TRUE(sameStoredGoals({nan}, {nan}));
}

TEST(AddGoalSheetTexts, NamesAreTrimmedOfSpacesAndTabsOnly) {
  const struct {
    QString typed;
    QString trimmed;
  } rows[] = {
      {QString(), QString()},
      {QStringLiteral("   "), QString()},
      {QStringLiteral("\t \t"), QString()},
      {QStringLiteral("\u00A0\u2003"), QString()},
      {QStringLiteral("  Deep Work\t"), QStringLiteral("Deep Work")},
      {QStringLiteral("\n"), QStringLiteral("\n")},
      {QStringLiteral(" \r\n "), QStringLiteral("\r\n")},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(trimmedTitle(row.typed), row.trimmed) << row.typed.toStdString();
    EXPECT_EQ(canAdd(row.typed), !row.trimmed.isEmpty()) << row.typed.toStdString();
  }
}

TEST(AddGoalSheetTexts, CategoriesHeadingsAndDescriptions) {
  std::vector<std::string> labels;
  for (const CategoryOption& option : categoryOptions()) labels.emplace_back(option.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Productive", "Distracting", "Entertainment", "Communication", "Neutral"}));
  EXPECT_EQ(text(selectedIcon(AppCategory::productive)), "brain.fill");
  EXPECT_EQ(text(selectedIcon(AppCategory::distracting)), "xmark.circle.fill");
  EXPECT_EQ(text(selectedIcon(AppCategory::neutral)), "minus.circle.fill");

  EXPECT_EQ(text(amountHeading(AppCategory::productive)), "Daily Target");
  EXPECT_EQ(text(amountHeading(AppCategory::entertainment)), "Daily Limit");
  EXPECT_EQ(text(amountDescription(AppCategory::productive, 2.0)), "Aim for 2h of focused productive time each day.");
  EXPECT_EQ(text(amountDescription(AppCategory::distracting, 2.0)),
            "You'll get an alert when you reach 2h on distracting apps.");
  EXPECT_EQ(text(amountDescription(AppCategory::communication, 1.25)),
            "Aim for 1h 15m of focused communication time each day.");
}
