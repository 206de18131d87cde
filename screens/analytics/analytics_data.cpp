/*
 * Turns usage records and hourly heatmap rows into the values behind a table, a category chart and
 * a text insight. For the table, groupedStats chains three steps: records are gathered by name,
 * each group is summed and put in time order, then the groups are ranked by total. For the
 * insight, the count from elapsedDays limits the rows that hourlyAverages reads, and
 * peakWindowInsight words the highest average. No state is kept between calls, so RecordsKey lets
 * a caller compare two summaries before repeating the grouping.
 */
#include "screens/analytics/analytics_data.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/format.h"
#include "core/records.h"
#include "shell/components/charts/hour_text.h"

namespace tamsindor::analytics {

AppNameGroups groupRecordsByAppName(const std::vector<AppUsageRecord>& records) {
  AppNameGroups groups;
  // Holds positions rather than pointers, because groups may reallocate as it grows.
  QHash<QString, size_t> indexByName;
  for (const AppUsageRecord& record : records) {
    const auto found = indexByName.constFind(record.appName);
    if (found == indexByName.constEnd()) {
      indexByName.insert(record.appName, groups.size());
      groups.emplace_back(record.appName, std::vector<AppUsageRecord>{record});
    } else {
      groups[*found].second.push_back(record);
    }
  }
  return groups;
}

std::vector<GroupedAppStat> groupAppStats(AppNameGroups groups) {
  std::vector<GroupedAppStat> stats;
  stats.reserve(groups.size());
  for (auto& [name, records] : groups) {
    // An empty group has no front record to take the category from, and its average session would
    // divide by zero.
    if (records.empty()) continue;
    GroupedAppStat stat;
    stat.appName = std::move(name);
    for (const AppUsageRecord& record : records) stat.totalTime += record.sessionDuration;
    // Must come before front() is read: with a neutral record at 9:00 stored ahead of a productive
    // one at 8:00, the row is productive.
    sortRecordsByStartTime(records);
    stat.category = records.front().category;
    stat.sessions = std::move(records);
    stats.push_back(std::move(stat));
  }
  return stats;
}

void sortGroupedStatsByTotalTime(std::vector<GroupedAppStat>& stats) {
  // NaN compares false with everything, which would break the strict ordering stable_sort
  // requires; as minus infinity it has a definite place.
  const auto key = [](double seconds) {
    return std::isnan(seconds) ? -std::numeric_limits<double>::infinity() : seconds;
  };
  std::stable_sort(stats.begin(), stats.end(), [&key](const GroupedAppStat& a, const GroupedAppStat& b) {
    return key(a.totalTime) > key(b.totalTime);
  });
}

std::vector<GroupedAppStat> groupedStats(const std::vector<AppUsageRecord>& records) {
  std::vector<GroupedAppStat> stats = groupAppStats(groupRecordsByAppName(records));
  sortGroupedStatsByTotalTime(stats);
  return stats;
}

CategorySeconds categoryTotals(const std::vector<AppUsageRecord>& records) {
  // Indexed by the category's numeric value, so these values must stay below the size of
  // kAllCategories.
  std::array<double, kAllCategories.size()> sums{};
  for (const AppUsageRecord& record : records) sums[static_cast<size_t>(record.category)] += record.sessionDuration;
  CategorySeconds totals;
  for (const AppCategory category : kAllCategories) {
    const double seconds = sums[static_cast<size_t>(category)];
    if (seconds > 0.0) totals.emplace_back(category, seconds);
  }
  return totals;
}

QString categoryShareText(double seconds, double total) {
  return QString::number(wholePercent(seconds, total)) + QLatin1Char('%');
}

int elapsedDays(const std::vector<Date>& week, Date now) {
  return static_cast<int>(std::count_if(week.begin(), week.end(), [now](Date day) { return day <= now; }));
}

HourlyValues hourlyAverages(const HeatmapRows& rows, int elapsed) {
  // The sign is tested before the cast, since a negative count would become a huge size_t and
  // select every row.
  const size_t n = elapsed <= 0 ? 0 : std::min(static_cast<size_t>(elapsed), rows.size());
  HourlyValues averages;
  averages.reserve(kLastHour - kFirstHour + 1);
  for (int hour = kFirstHour; hour <= kLastHour; ++hour) {
    double sum = 0.0;
    // Divides by the days counted, not by the days with data: 0.6 on one day and no entry on the
    // other average 0.3.
    for (size_t r = 0; r < n; ++r) sum += charts::heatmapValue(rows, static_cast<int>(r), hour);
    averages.emplace_back(hour, n == 0 ? 0.0 : sum / static_cast<double>(n));
  }
  return averages;
}

std::optional<std::pair<int, double>> peakHour(const HourlyValues& averages) {
  if (averages.empty()) return std::nullopt;
  std::pair<int, double> best = averages.front();
  for (const auto& pair : averages) {
    if (pair.second > best.second) best = pair;
  }
  return best;
}

QString peakWindowInsight(int startHour) {
  // A start of 21 ends at 23; a start of 22 would give 24 and is held at 23.
  const int endHour = std::min(startHour + 2, 23);
  const auto clock = [](int hour) { return QString::number(charts::twelveHourNumber(hour)) + charts::meridiemSuffix(hour); };
  return QStringLiteral("Your **peak focus window** is ") + clock(startHour) + QChar(0x2013) + clock(endHour);
}

std::optional<QString> peakWindowInsight(const HourlyValues& averages) {
  const std::optional<std::pair<int, double>> peak = peakHour(averages);
  // Written as a negated comparison so that a NaN peak gives no insight either.
  if (!peak || !(peak->second > 0.0)) return std::nullopt;
  return peakWindowInsight(peak->first);
}

double averageSession(const GroupedAppStat& stat) {
  // Needs at least one session, which groupAppStats ensures by skipping empty groups.
  return stat.totalTime / static_cast<double>(stat.sessions.size());
}

bool isDeepWork(const AppUsageRecord& record) {
  return record.sessionDuration >= 1200.0 && record.category == AppCategory::productive;
}

RecordsKey RecordsKey::of(const DailySummary& summary) {
  RecordsKey key;
  key.totalScreenTime = summary.totalScreenTime;
  key.categories.reserve(summary.appUsageRecords.size());
  // Kept beside the total because recategorizing a record changes the grouping's result while the
  // total stays the same.
  for (const AppUsageRecord& record : summary.appUsageRecords) key.categories.push_back(record.category);
  return key;
}

bool RecordsKey::operator==(const RecordsKey& other) const {
  // Compared as numbers: NaN never equals itself, so a NaN total always counts as a change.
  return totalScreenTime == other.totalScreenTime && categories == other.categories;
}

}  // namespace tamsindor::analytics
