#pragma once
// The timeline's day data, without widgets: which sessions of a day are shown, the runs they
// merge into (consecutive sessions of one application), the runs grouped by the clock hour they
// start in (latest hour first), the category split of the day's summary, and the reading of a
// stored past day. Everything here is a pure function of its arguments and the stored values;
// it may run on any thread and writes nothing.
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/date.h"
#include "core/model.h"

namespace tamsindor {

class PastDays;

// One run: consecutive sessions of one application with less than kMergeGap between them.
struct TimelineEntry {
  QString appName;           // from the run's first session
  QString bundleIdentifier;  // shared by every session of the run
  AppCategory category = AppCategory::neutral;  // of the run's first session
  Date startTime;            // start of the first session
  Date endTime;              // the latest end among the run's sessions
  double totalDuration = 0.0;  // seconds the sessions cover, overlaps counted once, gaps not at all
  int64_t sessionCount = 1;
  bool hasDeepWork = false;  // one of its sessions alone was deep work
  // "<bundleIdentifier>@<startTime as seconds since 2001>", with "#2", "#3", ... appended when
  // an earlier run of the same day already has that text: unique within one day's runs.
  QString id;
};

// The runs that start in one clock hour.
struct HourGroup {
  int64_t id = 0;  // the hour, 0 to 23
  QString label;   // "9:00 AM"
  std::vector<TimelineEntry> entries;  // latest start first
};

// The share of a day's screen time in each of the three rows of the category split.
struct CategorySplit {
  double productive = 0.0;
  double distracting = 0.0;
  double neutral = 0.0;  // everything neither productive nor distracting
};

// A stored past day as the timeline shows it.
struct TimelinePastDay {
  std::vector<AppUsageRecord> records;  // re-categorised, in stored order
  DailySummary summary;
};

// What the screen draws of one day's records, computed together once per change of them.
struct TimelineDay {
  std::vector<AppUsageRecord> sessions;
  std::vector<TimelineEntry> entries;
  std::vector<HourGroup> hourGroups;
};

namespace timeline {

// Shorter sessions are not shown.
inline constexpr double kMinimumSession = 30.0;
// A session of the same application that starts less than this after the run's end joins it.
inline constexpr double kMergeGap = 300.0;
// A productive session at least this long is deep work.
inline constexpr double kDeepWorkSession = 1200.0;

// The records of at least kMinimumSession seconds (NaN durations dropped), in start order
// (stable: records starting together keep their order).
std::vector<AppUsageRecord> sessions(const std::vector<AppUsageRecord>& records);
// The runs of `sessions` (in start order), each session compared with the last run only.
std::vector<TimelineEntry> entries(const std::vector<AppUsageRecord>& sessions);
// The runs by local clock hour of their start (hours in descending order; each hour's runs by
// start, latest first, stable). A repeated hour at a clock change is one group.
std::vector<HourGroup> hourGroups(const std::vector<TimelineEntry>& entries);
// All three from a day's records.
TimelineDay buildDay(const std::vector<AppUsageRecord>& records);

// "12:00 AM", "9:00 AM", "12:00 PM", "11:00 PM".
QString hourLabel(int hour);
// The identity of a run before it is made unique: "<bundle>@<seconds since 2001>".
QString entryIdentity(const QString& bundleIdentifier, Date startTime);

// The split of `summary`'s screen time; all 0 without screen time.
CategorySplit categorySplit(const DailySummary& summary);

// Reads the stored day holding `date` from `pastDays` (core/past_days.h): its record
// list re-categorised (the stored summary's own records when the list is missing or does not
// decode; none when neither is readable), and its summary as every reader of past days has it;
// without a stored day, an empty summary dated now.
TimelinePastDay loadPastDay(PastDays& pastDays, Date date);

}  // namespace timeline

}  // namespace tamsindor
