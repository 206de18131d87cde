#pragma once
// The observable store of computed data that every screen reads. For now it holds the pure
// operations of the load pipeline; the store object itself comes with the load pipeline.
#include <QString>
#include <utility>
#include <vector>

#include "core/model.h"

namespace tamsindor {

using AppSeconds = std::pair<QString, double>;

// The seven days (start of week + 0..6 calendar days) of the week holding `date`.
std::vector<Date> weekDates(Date date);
// Stable sort by seconds, largest first.
void sortBySecondsDescending(std::vector<AppSeconds>& pairs);

class DataStore {
 public:
  // Seconds per appName of the records in `categories`, longest first.
  static std::vector<AppSeconds> topApps(const std::vector<AppUsageRecord>& records,
                                         const std::vector<AppCategory>& categories);
  // Seven rows (the days of the current week) of 24 productive-hour shares (0-1).
  static std::vector<std::vector<double>> hourlyHeatmap(const DailySummary& today,
                                                        const std::vector<DailySummary>& recent);
  // A stored day rebuilt from its stored record list (or its own records) with the current
  // category rules and minimum session length.
  static DailySummary summaryForPastDay(const DailySummary& stored);
};

}  // namespace tamsindor
