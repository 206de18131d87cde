#pragma once
// What the Analytics screen computes from the data store: today's records grouped per
// application name, the seconds per category, this week's mean productive share per clock hour
// and the peak two-hour window. Plain functions of their inputs, usable without a display.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "platform/date.h"
#include "core/model.h"
#include "shell/components/charts/donut_chart.h"
#include "shell/components/charts/heatmap_chart.h"
#include "shell/components/charts/hourly_bar_chart.h"

namespace tamsindor::analytics {

// One application of today's table.
struct GroupedAppStat {
  QString appName;
  AppCategory category = AppCategory::neutral;  // that of the earliest-starting record
  double totalTime = 0.0;                       // seconds
  std::vector<AppUsageRecord> sessions;         // startTime ascending, stable

  bool operator==(const GroupedAppStat&) const = default;
};

// appName (exact) -> its records in input order; the groups in order of first appearance.
using AppNameGroups = std::vector<std::pair<QString, std::vector<AppUsageRecord>>>;

AppNameGroups groupRecordsByAppName(const std::vector<AppUsageRecord>& records);
// One entry per group, in the groups' order.
std::vector<GroupedAppStat> groupAppStats(AppNameGroups groups);
// Larger totals first, stable; a total that is not a number sorts last.
void sortGroupedStatsByTotalTime(std::vector<GroupedAppStat>& stats);
// The three steps at once: what the table shows.
std::vector<GroupedAppStat> groupedStats(const std::vector<AppUsageRecord>& records);

// Seconds per category in declaration order, only those above 0.
CategorySeconds categoryTotals(const std::vector<AppUsageRecord>& records);
// The legend's share: seconds / total as a whole percent, truncated ("33%").
QString categoryShareText(double seconds, double total);

// The first hour and the last of the hourly chart.
inline constexpr int kFirstHour = 7;
inline constexpr int kLastHour = 21;

// How many of the week's days have begun at `now` (their midnights at or before it).
int elapsedDays(const std::vector<Date>& week, Date now);
// For each hour 7 ... 21, the mean of that hour over the first N rows, N the smaller of
// `elapsed` and the number of rows (every value 0 when N is 0); a missing entry counts 0.
HourlyValues hourlyAverages(const HeatmapRows& rows, int elapsed);
// The first hour with the largest value (ties keep the earlier); none for no hours.
std::optional<std::pair<int, double>> peakHour(const HourlyValues& averages);
// "Your **peak focus window** is 10am–12pm" (inline Markdown): the peak hour to two hours on,
// never past 23.
QString peakWindowInsight(int startHour);
// The insight for the averages, none when the peak is not above 0.
std::optional<QString> peakWindowInsight(const HourlyValues& averages);

// Table texts.
// A row's average session: total / count, a floating-point division.
double averageSession(const GroupedAppStat& stat);
// A session as "Deep Work": at least 1200 seconds and productive, by the record's own category.
bool isDeepWork(const AppUsageRecord& record);

// The values the screen watches to decide whether to regroup today's records: today's total
// screen time and the categories of its records in stored order.
struct RecordsKey {
  double totalScreenTime = 0.0;
  std::vector<AppCategory> categories;

  static RecordsKey of(const DailySummary& summary);
  bool operator==(const RecordsKey& other) const;
};

}  // namespace tamsindor::analytics
