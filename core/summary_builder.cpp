// The daily summary builder: merging, the minimum session rule, the day's totals and its score.
#include <optional>

#include "core/analytics.h"
#include "core/records.h"
#include "core/summary_builder.h"
#include "platform/defaults.h"

namespace tamsindor {

double SummaryBuilder::minimumSessionSeconds(Defaults& store) {
  // Absent, zero, negative or NaN fall back to the default.
  return Preferences(store).minSessionSeconds();
}

std::vector<AppUsageRecord> SummaryBuilder::sortAndMerge(std::vector<AppUsageRecord> records) {
  sortRecordsByStartTime(records);
  // Merged where they lie: the first `kept` records are the result so far.
  size_t kept = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    AppUsageRecord& current = records[i];
    if (kept > 0) {
      AppUsageRecord& last = records[kept - 1];
      if (last.bundleIdentifier == current.bundleIdentifier &&
          current.startTime - last.endTime < kMergeGapSeconds) {
        // The merged session runs to whichever ends later: a record lying wholly inside the
        // previous one (overlapping records, e.g. after the clock was set back) must not cut
        // the previous session short and lose its usage.
        if (current.endTime > last.endTime) last.endTime = current.endTime;
        last.sessionDuration = last.endTime - last.startTime;
        continue;
      }
    }
    if (kept != i) records[kept] = std::move(current);
    ++kept;
  }
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(kept), records.end());
  return records;
}

int64_t SummaryBuilder::countContextSwitches(const std::vector<AppUsageRecord>& records) {
  int64_t switches = 0;
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i].bundleIdentifier != records[i - 1].bundleIdentifier) ++switches;
  }
  return switches;
}

DailySummary SummaryBuilder::buildDailySummary(const std::vector<AppUsageRecord>& records, Date date,
                                               Defaults& store) {
  FocusScoreBreakdown parts;
  return buildDailySummary(records, date, store, parts);
}

DailySummary SummaryBuilder::buildDailySummary(const std::vector<AppUsageRecord>& records, Date date,
                                               Defaults& store, FocusScoreBreakdown& scoreParts) {
  return buildDailySummary(std::vector<AppUsageRecord>(records), date, store, scoreParts);
}

DailySummary SummaryBuilder::buildDailySummary(std::vector<AppUsageRecord>&& records, Date date, Defaults& store,
                                               FocusScoreBreakdown& scoreParts) {
  const double minimum = minimumSessionSeconds(store);

  std::vector<AppUsageRecord> longEnough = sortAndMerge(std::move(records));
  std::erase_if(longEnough, [minimum](const AppUsageRecord& record) { return !(record.sessionDuration >= minimum); });
  // Dropping short records can bring two sessions of one application within the merge gap.
  std::vector<AppUsageRecord> day = sortAndMerge(std::move(longEnough));

  DailySummary summary;
  summary.id = newId();
  summary.date = date;
  for (const AppUsageRecord& record : day) {
    summary.totalScreenTime += record.sessionDuration;
    if (record.category == AppCategory::productive) summary.productiveTime += record.sessionDuration;
    if (isDistracting(record.category)) summary.distractingTime += record.sessionDuration;
  }
  summary.neutralTime = summary.totalScreenTime - summary.productiveTime - summary.distractingTime;
  summary.contextSwitches = countContextSwitches(day);

  const DayScore score = scoreDay(day);
  summary.longestFocusStreak = score.longestFocusStreak;
  scoreParts = score.parts;
  summary.focusScore = scoreParts.total();
  summary.appUsageRecords = std::move(day);
  return summary;
}

}  // namespace tamsindor
