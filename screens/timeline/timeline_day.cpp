#include "screens/timeline/timeline_day.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/past_days.h"
#include "core/records.h"

namespace tamsindor::timeline {

namespace {

bool isDeepWork(const AppUsageRecord& session) {
  return session.category == AppCategory::productive && session.sessionDuration >= kDeepWorkSession;
}

TimelineEntry startRun(const AppUsageRecord& session) {
  TimelineEntry entry;
  entry.appName = session.appName;
  entry.bundleIdentifier = session.bundleIdentifier;
  entry.category = session.category;
  entry.startTime = session.startTime;
  entry.endTime = session.endTime;
  entry.totalDuration = session.sessionDuration;
  entry.sessionCount = 1;
  entry.hasDeepWork = isDeepWork(session);
  return entry;
}

// Adds `session` (starting no earlier than the run) to `run`. Only the part of the session after
// the run's end adds time, so that overlapping records count once; the run never ends earlier
// than it did.
void join(TimelineEntry& run, const AppUsageRecord& session) {
  double added = session.sessionDuration;
  if (session.startTime < run.endTime) {
    added = std::clamp(session.endTime - run.endTime, 0.0, session.sessionDuration);
    // A NaN end adds nothing.
    if (std::isnan(added)) added = 0.0;
  }
  run.totalDuration += added;
  if (session.endTime > run.endTime) run.endTime = session.endTime;
  ++run.sessionCount;
  run.hasDeepWork = run.hasDeepWork || isDeepWork(session);
}

}  // namespace

std::vector<AppUsageRecord> sessions(const std::vector<AppUsageRecord>& records) {
  std::vector<AppUsageRecord> kept;
  kept.reserve(records.size());
  for (const AppUsageRecord& record : records) {
    // NaN fails the comparison and is dropped.
    if (record.sessionDuration >= kMinimumSession) kept.push_back(record);
  }
  sortRecordsByStartTime(kept);
  return kept;
}

std::vector<TimelineEntry> entries(const std::vector<AppUsageRecord>& sessions) {
  std::vector<TimelineEntry> runs;
  for (const AppUsageRecord& session : sessions) {
    if (!runs.empty()) {
      TimelineEntry& last = runs.back();
      // A NaN difference does not join; a negative one (an overlap) does.
      if (session.bundleIdentifier == last.bundleIdentifier && session.startTime - last.endTime < kMergeGap) {
        join(last, session);
        continue;
      }
    }
    runs.push_back(startRun(session));
  }

  // Identities: two runs of one application can start at the same instant (another
  // application's session between them starting then too); each stays a row of its own.
  QHash<QString, int> seen;
  seen.reserve(static_cast<qsizetype>(runs.size()));
  for (TimelineEntry& run : runs) {
    const QString base = entryIdentity(run.bundleIdentifier, run.startTime);
    const int count = ++seen[base];
    run.id = count == 1 ? base : base + QLatin1Char('#') + QString::number(count);
  }
  return runs;
}

std::vector<HourGroup> hourGroups(const std::vector<TimelineEntry>& entries) {
  std::array<std::vector<const TimelineEntry*>, 24> byHour;
  for (const TimelineEntry& entry : entries) {
    const int hour = calendar::hourOf(entry.startTime);
    byHour[static_cast<size_t>(std::clamp(hour, 0, 23))].push_back(&entry);
  }
  std::vector<HourGroup> groups;
  for (int hour = 23; hour >= 0; --hour) {
    std::vector<const TimelineEntry*>& runs = byHour[static_cast<size_t>(hour)];
    if (runs.empty()) continue;
    // Latest first; a NaN start goes last, like the record sort puts it.
    std::stable_sort(runs.begin(), runs.end(), [](const TimelineEntry* a, const TimelineEntry* b) {
      const double x = a->startTime.secondsSinceReference;
      const double y = b->startTime.secondsSinceReference;
      if (std::isnan(y)) return !std::isnan(x);
      return x > y;
    });
    HourGroup& group = groups.emplace_back();
    group.id = hour;
    group.label = hourLabel(hour);
    group.entries.reserve(runs.size());
    for (const TimelineEntry* run : runs) group.entries.push_back(*run);
  }
  return groups;
}

TimelineDay buildDay(const std::vector<AppUsageRecord>& records) {
  TimelineDay day;
  day.sessions = sessions(records);
  day.entries = entries(day.sessions);
  day.hourGroups = hourGroups(day.entries);
  return day;
}

QString hourLabel(int hour) {
  const int twelve = hour % 12 == 0 ? 12 : hour % 12;
  return QString::number(twelve) + QStringLiteral(":00 ") + (hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString entryIdentity(const QString& bundleIdentifier, Date startTime) {
  return bundleIdentifier + QLatin1Char('@') +
         QString::number(startTime.secondsSinceReference, 'g', QLocale::FloatingPointShortest);
}

CategorySplit categorySplit(const DailySummary& summary) {
  CategorySplit split;
  const double total = summary.totalScreenTime;
  if (!(total > 0.0)) return split;
  split.productive = summary.productiveTime / total;
  split.distracting = summary.distractingTime / total;
  split.neutral = std::max(0.0, 1.0 - split.productive - split.distracting);
  return split;
}

TimelinePastDay loadPastDay(PastDays& pastDays, Date date) {
  // The day as every reader of past days has it, with its re-filed record list.
  const std::shared_ptr<const PastDay> stored = pastDays.day(date, PastDays::Detail::withRecordList);
  TimelinePastDay day;
  day.records = stored->recordList;
  day.summary = stored->exists() ? stored->summary : DailySummary::empty(clock::now());
  return day;
}

}  // namespace tamsindor::timeline
