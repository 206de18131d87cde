/*
 * Turns a report type and the current time into day bounds, and loaded days into totals, labels, a
 * comparison of halves and an export summary. The two half limits set by rangeBounds travel in
 * LoadedRange to appComparison. The loaded days must be oldest first, since labels, tips and the
 * export's start date read the ends of the list. computeTotals has to run before the range's tips
 * are read, because topInsight and makeExportSummary take them as they stand.
 */
#include "reports/report_range.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/analytics.h"
#include "core/calendar.h"
#include "core/data_store.h"
#include "core/format.h"

namespace tamsindor::reports {

namespace {

constexpr double kSecondsPerHour = 3600.0;
constexpr size_t kComparisonRows = 5;

const QString kRangeSeparator = QStringLiteral(" – ");

// `first` moved by `days` calendar days, at the start of that day; `first` when the calendar
// cannot form it.
Date dayAfter(Date first, int64_t days) {
  // A count above the int limit would change value in the cast below, so the start day is kept
  // instead.
  if (days > std::numeric_limits<int>::max()) return first;
  const std::optional<Date> moved = calendar::addDays(first, static_cast<int>(days));
  return moved ? calendar::startOfDay(*moved) : first;
}

}  // namespace

QString rawValue(ReportType type) {
  switch (type) {
    case ReportType::weekly: return QStringLiteral("Weekly");
    case ReportType::monthly: return QStringLiteral("Monthly");
    case ReportType::custom: return QStringLiteral("Custom");
  }
  return QString();
}

std::optional<ReportType> reportTypeFromRaw(QStringView text) {
  // Compares against rawValue itself, so the two directions cannot drift apart; the match is
  // exact, and "weekly" in lower case gives none.
  for (const ReportType type : kAllReportTypes) {
    if (text == rawValue(type)) return type;
  }
  return std::nullopt;
}

std::optional<RangeBounds> rangeBounds(ReportType type, Date customStart, Date customEnd, Date now) {
  Date first;
  Date last;
  switch (type) {
    case ReportType::weekly:
    case ReportType::monthly:
      last = calendar::startOfDay(now);
      // Both ends count, so going back 6 days gives 7 days and going back 29 gives 30.
      first = dayAfter(last, type == ReportType::weekly ? -6 : -29);
      break;
    case ReportType::custom:
      first = calendar::startOfDay(customStart);
      // A custom range never reaches past today.
      last = calendar::startOfDay(std::min(customEnd, now));
      break;
  }
  // Tested before the order of the days, because a comparison with NaN is false and would let such
  // a range through.
  if (!std::isfinite(first.secondsSinceReference) || !std::isfinite(last.secondsSinceReference)) return std::nullopt;
  if (first > last) return std::nullopt;

  RangeBounds bounds;
  bounds.first = first;
  bounds.last = last;
  bounds.firstDay = calendar::localDate(first);
  bounds.lastDay = calendar::localDate(last);
  if (!bounds.firstDay.isValid() || !bounds.lastDay.isValid()) return std::nullopt;
  // Counted on calendar dates rather than seconds, so a day of 23 or 25 hours still counts as one.
  bounds.dayCount = std::max<int64_t>(0, bounds.firstDay.daysTo(bounds.lastDay)) + 1;
  // With 7 days the first half ends before first + 3 and the second starts at first + 4, leaving
  // day index 3 out; with 30 days both limits are first + 15.
  bounds.firstHalfEnd = dayAfter(first, bounds.dayCount / 2);
  bounds.rangeMidpoint = dayAfter(first, (bounds.dayCount + 1) / 2);
  return bounds;
}

QString rangeLabel(ReportType type, Date customStart, Date customEnd) {
  switch (type) {
    case ReportType::weekly: return QStringLiteral("Last 7 days");
    case ReportType::monthly: return QStringLiteral("Last 30 days");
    case ReportType::custom:
      return monthDayFormatter().string(customStart) + kRangeSeparator + monthDayFormatter().string(customEnd);
  }
  return QString();
}

int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    // Two numbers overflow only when they share a sign, so the sign of b alone tells which limit
    // was passed.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

FocusScoreBreakdown scorePartsOf(const DailySummary& day) {
  if (day.appUsageRecords.empty()) return breakdownFromSummary(day);
  return focusScoreParts(day.appUsageRecords, contextSwitchEvents(day.appUsageRecords));
}

void computeTotals(LoadedRange& range, const ProductiveHours& pastHours) {
  // Starting from zero lets the same range be totalled again after today's entry is replaced.
  range.totalProductive = 0.0;
  range.totalSwitches = 0;
  // Scores are summed as doubles: exact for every real score, and corrupt stored scores cannot
  // overflow.
  double scoreSum = 0.0;
  int64_t active = 0;
  const DailySummary* lastActive = nullptr;
  for (const DailySummary& day : range.summaries) {
    range.totalProductive += day.productiveTime;
    range.totalSwitches = saturatingAdd(range.totalSwitches, day.contextSwitches);
    // Days without data stay out of the average: scores 80 and 60 beside one such day give 140 / 2
    // = 70.
    if (!day.hasData()) continue;
    scoreSum += static_cast<double>(day.focusScore);
    ++active;
    // The last assignment wins, so with days oldest first the tips are built around the newest day
    // that has data.
    lastActive = &day;
  }
  range.avgScore = active > 0 ? scoreSum / static_cast<double>(active) : 0.0;
  range.coachingTips.clear();
  if (lastActive != nullptr) range.coachingTips = makeCoachingTips(*lastActive, range.summaries, pastHours);
}

QString dataRangeLabel(const DayList& summaries, const QString& nominal) {
  if (summaries.empty()) return nominal;
  const Date first = summaries.front().date;
  const Date last = summaries.back().date;
  if (first == last) return monthDayFormatter().string(first);
  return monthDayFormatter().string(first) + kRangeSeparator + monthDayFormatter().string(last);
}

QString topInsight(const std::vector<CoachingTip>& tips) {
  if (tips.empty()) return QStringLiteral("Start using Tamsindor to see insights here.");
  return tips.front().body;
}

QHash<QString, double> hoursByAppName(const std::vector<AppUsageRecord>& records) {
  QHash<QString, double> hours;
  // A name seen for the first time starts at 0.0; sessions of 1800 and 5400 seconds under one name
  // add up to 2.0 hours.
  for (const AppUsageRecord& record : records) hours[record.appName] += record.sessionDuration / kSecondsPerHour;
  return hours;
}

AppComparison appComparison(const LoadedRange& range) {
  AppComparison result;
  std::vector<AppUsageRecord> secondHalf;
  for (const DailySummary& day : range.summaries) {
    // The limits are tested separately, not as if and else, so that a middle day can fail both
    // tests and be left out.
    if (day.date < range.firstHalfEnd) {
      result.firstHalfRecords.insert(result.firstHalfRecords.end(), day.appUsageRecords.begin(),
                                     day.appUsageRecords.end());
    }
    if (day.date >= range.rangeMidpoint) {
      secondHalf.insert(secondHalf.end(), day.appUsageRecords.begin(), day.appUsageRecords.end());
    }
  }
  const QHash<QString, double> thisHalf = hoursByAppName(secondHalf);
  const QHash<QString, double> lastHalf = hoursByAppName(result.firstHalfRecords);

  std::vector<AppSeconds> pairs;
  pairs.reserve(static_cast<size_t>(thisHalf.size()));
  // The pairs carry hours here despite their type's name; the hash has no fixed order, so they are
  // sorted before the cut to five.
  for (auto it = thisHalf.cbegin(); it != thisHalf.cend(); ++it) pairs.emplace_back(it.key(), it.value());
  sortBySecondsDescending(pairs);
  if (pairs.size() > kComparisonRows) pairs.resize(kComparisonRows);

  for (const auto& [name, hours] : pairs) {
    // An application missing from the first half gets 0.0 hours there, while one used only in the
    // first half gets no row.
    result.rows.push_back({name, hours, lastHalf.value(name, 0.0)});
    result.barScale = std::max(result.barScale, hours);
  }
  return result;
}

ExportSummary makeExportSummary(const LoadedRange& range, const DailySummary* day, Date fallbackWeekStart) {
  ExportSummary result;
  WeeklySummary& summary = result.summary;
  if (day != nullptr) {
    summary.days = {*day};
    for (const FocusScoreHistory& entry : range.scoreHistory) {
      // Matched by calendar day, so an entry with another time on the same day is kept too.
      if (calendar::isSameDay(entry.date, day->date)) result.scoreHistory.push_back(entry);
    }
    summary.coachingTips = makeCoachingTips(*day, summary.days);
  } else {
    summary.days = range.summaries;
    result.scoreHistory = range.scoreHistory;
    summary.coachingTips = range.coachingTips;
  }

  double scoreSum = 0.0;
  int64_t active = 0;
  for (const DailySummary& d : summary.days) {
    // A day without data adds nothing to the score, the productive time or the switches.
    if (!d.hasData()) continue;
    scoreSum += static_cast<double>(d.focusScore);
    summary.totalProductiveTime += d.productiveTime;
    summary.totalContextSwitches = saturatingAdd(summary.totalContextSwitches, d.contextSwitches);
    ++active;
  }
  summary.id = newId();
  summary.weekStartDate = summary.days.empty() ? fallbackWeekStart : summary.days.front().date;
  // With no active day the score is 0, which avoids dividing by zero; scores 70 and 75 give 72.5
  // before rounding.
  summary.weeklyFocusScore = active > 0 ? roundHalfAway(scoreSum / static_cast<double>(active)) : 0;
  // A day without tips falls back to the range's insight, and that to the fixed sentence.
  summary.topInsight = summary.coachingTips.empty() ? topInsight(range.coachingTips) : summary.coachingTips.front().body;
  return result;
}

}  // namespace tamsindor::reports
