#pragma once
// What the Goals screen, the goal card and the add-goal sheet compute, apart from any widget:
// the hour texts, a goal's progress, status, colours and symbol, the counts of the summary bar,
// the categories the sheet offers and its texts. Every function takes any double, NaN,
// infinities and 1e300 included, and gives a defined result.
#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "core/goals.h"
#include "core/model.h"

namespace tamsindor {

// "0m", "15m", "1h", "1h 15m", "12h": whole hours and the whole minutes within the hour,
// truncated, and never a minute short through floating-point error (2.3 h reads 2h 18m).
QString formatHours(double hours);

namespace goaltexts {

// --- One goal, as its card shows it ---

// The share of the amount used, 0...1; 0 when the amount is not above 0 (or not a number).
double progress(const Goal& goal);
// "Paused"; for a limit "Limit Reached" or the whole minutes left and "m remaining"; for a
// target "Achieved!" or formatHours of what is left and " to go".
QString statusText(const Goal& goal);
// Tertiary when paused; red for a reached limit; green for a limit below its amount or a reached
// target; blue for a target still to reach.
QColor accentColor(const Goal& goal);
// The checkmark once a target has reached its amount, the goal's own symbol otherwise.
QString badgeSymbol(const Goal& goal);
// Red for a reached limit, paused or not; the accent colour otherwise.
QColor barColor(const Goal& goal);
// progress as a whole percent, halves away from zero.
int64_t percent(const Goal& goal);
// "30m of 2h, 25 percent".
QString progressValueText(const Goal& goal);
// "Used: 15m" for a limit, "Progress: 30m" for a target.
QString usedText(const Goal& goal);
// "Target: 2h".
QString targetText(const Goal& goal);

// --- The list ---

// Hours of `category` among `records`: their session durations summed, over 3600.
double hoursIn(const std::vector<AppUsageRecord>& records, AppCategory category);

struct GoalCounts {
  int64_t met = 0;      // active goals that are met
  int64_t enabled = 0;  // active goals
};
GoalCounts countGoals(const std::vector<Goal>& goals);
// "2/3", or "—" without active goals.
QString goalsHitText(GoalCounts counts);
// Green when every active goal is met, amber when not; tertiary without active goals.
QColor goalsHitColor(GoalCounts counts);
// "1 of 3 achieved today".
QString achievedSubtitle(GoalCounts counts);
// "This removes all 3 goals. This cannot be undone."
QString clearAllMessage(size_t goalCount);
// Whether the two lists store the same: every field but the hours used today, in order (a
// number that is not a number matches one that is not a number either).
bool sameStoredGoals(const std::vector<Goal>& a, const std::vector<Goal>& b);

// --- The add-goal sheet ---

struct CategoryOption {
  AppCategory category;
  const char* label;
  const char* symbol;
};
// Productive, Distracting, Entertainment, Communication, Neutral, in that order.
const std::array<CategoryOption, 5>& categoryOptions();
// The symbol of the option for `category` (the first option's for a category not offered).
QString selectedIcon(AppCategory category);
// `title` without the spaces and tabs at either end; line breaks stay.
QString trimmedTitle(const QString& title);
// Whether `title` holds more than spaces and tabs.
bool canAdd(const QString& title);
// "Daily Limit" or "Daily Target".
QString amountHeading(AppCategory category);
// "Aim for 2h of focused productive time each day." or "You'll get an alert when you reach 2h on
// distracting apps."
QString amountDescription(AppCategory category, double hours);

}  // namespace goaltexts
}  // namespace tamsindor
