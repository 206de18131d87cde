/*
 * Turns goals, usage records and categories into the words, colours, symbols and counts that the
 * goals screen shows. The functions keep no changing state between calls and work from their
 * arguments. For one goal, a shared test of hours against the amount decides the status, the
 * accent colour and the badge, while progress feeds the percentage. For the list, countGoals
 * yields the pair from which the summary texts and colour are made, and sameStoredGoals tells a
 * caller whether there is anything to save. One category table backs both the choices offered and
 * the icon lookup.
 */
#include "screens/goals/goal_texts.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "core/goal_alerts.h"
#include "core/theme.h"

namespace tamsindor {

QString formatHours(double hours) { return GoalAlertEngine::formatGoalHours(hours); }

namespace goaltexts {

namespace {

// Whether today's hours have reached the amount; false while either is not a number.
bool reached(const Goal& goal) { return goal.currentHours >= goal.targetHours; }

// NaN never equals itself, so without the second test a list holding a NaN amount would differ
// from its own copy.
bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

double progress(const Goal& goal) {
  // Written as a negation so that a NaN amount ends here too, along with zero and negative ones.
  if (!(goal.targetHours > 0)) return 0.0;
  const double share = goal.currentHours / goal.targetHours;
  // Infinite amounts give 0; a NaN share (infinite hours over an infinite amount) counts as none.
  if (std::isnan(share) || share < 0) return 0.0;
  // Overshoot is capped: 3 hours over an amount of 2 give 1.5, returned as 1. Half an hour over 2
  // stays 0.25.
  return std::min(1.0, share);
}

QString statusText(const Goal& goal) {
  // Tested first, so a paused goal says nothing about whether its amount was reached.
  if (!goal.isEnabled) return QStringLiteral("Paused");
  if (goal.isLimit()) {
    if (reached(goal)) return QStringLiteral("Limit Reached");
    // With 1.5 of 2 hours used, the 0.5 left reads as 30 minutes.
    const int64_t minutes = GoalAlertEngine::wholeMinutes(goal.targetHours - goal.currentHours);
    return QString::number(minutes) + QStringLiteral("m remaining");
  }
  if (reached(goal)) return QStringLiteral("Achieved!");
  return formatHours(goal.targetHours - goal.currentHours) + QStringLiteral(" to go");
}

QColor accentColor(const Goal& goal) {
  if (!goal.isEnabled) return Theme::textTertiary();
  if (goal.isLimit()) return reached(goal) ? Theme::red() : Theme::green();
  return reached(goal) ? Theme::green() : Theme::blue();
}

QString badgeSymbol(const Goal& goal) {
  // Both tests have to pass: a goal that isMet accepts below its amount keeps its own icon.
  return reached(goal) && goal.isMet() ? QStringLiteral("checkmark.circle.fill") : goal.icon;
}

QColor barColor(const Goal& goal) {
  // Has to come before accentColor, which answers with the paused colour before it looks at the
  // limit.
  if (goal.isLimit() && reached(goal)) return Theme::red();
  return accentColor(goal);
}

// Stays within 0 to 100 because progress is already clamped to 0...1.
int64_t percent(const Goal& goal) { return roundHalfAway(progress(goal) * 100.0); }

QString progressValueText(const Goal& goal) {
  return formatHours(goal.currentHours) + QStringLiteral(" of ") + formatHours(goal.targetHours) +
         QStringLiteral(", ") + QString::number(percent(goal)) + QStringLiteral(" percent");
}

QString usedText(const Goal& goal) {
  return (goal.isLimit() ? QStringLiteral("Used: ") : QStringLiteral("Progress: ")) + formatHours(goal.currentHours);
}

QString targetText(const Goal& goal) { return QStringLiteral("Target: ") + formatHours(goal.targetHours); }

double hoursIn(const std::vector<AppUsageRecord>& records, AppCategory category) {
  double seconds = 0.0;
  for (const AppUsageRecord& record : records) {
    if (record.category == category) seconds += record.sessionDuration;
  }
  // Durations are summed in seconds: 5400 of them give 1.5 hours. Without a matching record the
  // result is 0.
  return seconds / 3600.0;
}

GoalCounts countGoals(const std::vector<Goal>& goals) {
  GoalCounts counts;
  for (const Goal& goal : goals) {
    // Skipped before either count, so met can never exceed enabled.
    if (!goal.isEnabled) continue;
    ++counts.enabled;
    if (goal.isMet()) ++counts.met;
  }
  return counts;
}

QString goalsHitText(GoalCounts counts) {
  if (counts.enabled == 0) return QStringLiteral("\u2014");
  return QString::number(counts.met) + QLatin1Char('/') + QString::number(counts.enabled);
}

QColor goalsHitColor(GoalCounts counts) {
  // Without this case, 0 of 0 would compare equal below and show green.
  if (counts.enabled == 0) return Theme::textTertiary();
  return counts.met == counts.enabled ? Theme::green() : Theme::amber();
}

QString achievedSubtitle(GoalCounts counts) {
  return QString::number(counts.met) + QStringLiteral(" of ") + QString::number(counts.enabled) +
         QStringLiteral(" achieved today");
}

QString clearAllMessage(size_t goalCount) {
  return QStringLiteral("This removes all ") + QString::number(goalCount) +
         QStringLiteral(" goals. This cannot be undone.");
}

bool sameStoredGoals(const std::vector<Goal>& a, const std::vector<Goal>& b) {
  // The form of std::equal that takes both ends also compares lengths, so a list with one goal
  // appended is not the same.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Goal& x, const Goal& y) {
    return x.id == y.id && x.title == y.title && sameNumber(x.targetHours, y.targetHours) &&
           x.category == y.category && x.isEnabled == y.isEnabled && x.icon == y.icon;
  });
}

const std::array<CategoryOption, 5>& categoryOptions() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::array<CategoryOption, 5> options = {{
      {AppCategory::productive, "Productive", "brain.fill"},
      {AppCategory::distracting, "Distracting", "xmark.circle.fill"},
      {AppCategory::entertainment, "Entertainment", "play.circle.fill"},
      {AppCategory::communication, "Communication", "bubble.left.fill"},
      {AppCategory::neutral, "Neutral", "minus.circle.fill"},
  }};
  return options;
}

QString selectedIcon(AppCategory category) {
  for (const CategoryOption& option : categoryOptions()) {
    if (option.category == category) return QLatin1String(option.symbol);
  }
  return QLatin1String(categoryOptions().front().symbol);
}

namespace {
// Spaces (every space separator) and tabs; line breaks are not trimmed.
bool isTrimmed(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }
}  // namespace

QString trimmedTitle(const QString& title) {
  // The range start...end shrinks from both sides: two spaces, "Read" and one tab give start 2 and
  // end 6, so four characters are kept. For a blank title start meets end and the result is empty.
  qsizetype start = 0;
  qsizetype end = title.size();
  while (start < end && isTrimmed(title.at(start))) ++start;
  while (end > start && isTrimmed(title.at(end - 1))) --end;
  return title.mid(start, end - start);
}

// A title made of a line break alone passes, since line breaks are not trimmed.
bool canAdd(const QString& title) { return !trimmedTitle(title).isEmpty(); }

QString amountHeading(AppCategory category) {
  return isDistracting(category) ? QStringLiteral("Daily Limit") : QStringLiteral("Daily Target");
}

QString amountDescription(AppCategory category, double hours) {
  const QString word = rawValue(category).toLower();
  if (isDistracting(category)) {
    return QStringLiteral("You'll get an alert when you reach ") + formatHours(hours) + QStringLiteral(" on ") + word +
           QStringLiteral(" apps.");
  }
  return QStringLiteral("Aim for ") + formatHours(hours) + QStringLiteral(" of focused ") + word +
         QStringLiteral(" time each day.");
}

}  // namespace goaltexts
}  // namespace tamsindor
