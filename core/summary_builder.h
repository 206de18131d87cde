#pragma once
// The daily summary builder: one day's raw session records in, that day's totals, switches,
// longest focus streak and focus score out. Pure apart from reading the minimum session length
// from the standard defaults it is given; safe from any thread.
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

  // The day holding `date` built from `records`, with the minimum session length stored in
  // `store`.
  static DailySummary buildDailySummary(const std::vector<AppUsageRecord>& records, Date date, Defaults& store);
  // The same, with the parts its focus score was made of (focusScoreParts() of its records and
  // their switches), for a caller that keeps them.
  static DailySummary buildDailySummary(const std::vector<AppUsageRecord>& records, Date date, Defaults& store,
                                        FocusScoreBreakdown& scoreParts);
  // The same, from records the caller gives up (sorted and merged where they lie).
  static DailySummary buildDailySummary(std::vector<AppUsageRecord>&& records, Date date, Defaults& store,
                                        FocusScoreBreakdown& scoreParts);
  // Sorted by start, with the sessions of one application less than kMergeGapSeconds apart
  // joined into one.
  static std::vector<AppUsageRecord> sortAndMerge(std::vector<AppUsageRecord> records);
  static int64_t countContextSwitches(const std::vector<AppUsageRecord>& records);
  // The minimum session rule: records shorter than this are left out of a summary.
  // The user's preference as `store` holds it now, read at every call so that a change
  // reaches the next flush or load.
  static double minimumSessionSeconds(Defaults& store);

  SummaryBuilder() = delete;
};

}  // namespace tamsindor
