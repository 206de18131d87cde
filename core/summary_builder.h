#pragma once
// The daily summary builder: one day's raw session records in, that day's totals, switches,
// longest focus streak and focus score out. Pure apart from reading the minimum session length
// from the standard defaults; safe from any thread.
#include <QString>
#include <cstdint>
#include <vector>

#include "core/model.h"
#include "core/preferences.h"

namespace tamsindor {

class SummaryBuilder {
 public:
  // What the minimum session length is when none is set (or the stored one is not above 0).
  static constexpr double kDefaultMinimumSessionSeconds = Preferences::kMinSessionSeconds.defaultValue;
  // Two sessions of one application closer than this are one session.
  static constexpr double kMergeGapSeconds = 30.0;

  static DailySummary buildDailySummary(const std::vector<AppUsageRecord>& records, Date date);
  // The same, with the parts its focus score was made of (focusScoreParts() of its records and
  // their switches), for a caller that keeps them.
  static DailySummary buildDailySummary(const std::vector<AppUsageRecord>& records, Date date,
                                        FocusScoreBreakdown& scoreParts);
  // The same, from records the caller gives up (sorted and merged where they lie).
  static DailySummary buildDailySummary(std::vector<AppUsageRecord>&& records, Date date,
                                        FocusScoreBreakdown& scoreParts);
  // Sorted by start, with the sessions of one application less than kMergeGapSeconds apart
  // joined into one.
  static std::vector<AppUsageRecord> sortAndMerge(std::vector<AppUsageRecord> records);
  static int64_t countContextSwitches(const std::vector<AppUsageRecord>& records);
  // The minimum session rule: records shorter than this are left out of a summary.
  // The user's preference as stored now, read at every call so that a change reaches the next
  // flush or load.
  static double minimumSessionSeconds();

  SummaryBuilder() = delete;
};

}  // namespace tamsindor
