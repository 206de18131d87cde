#pragma once
// The activity tracker: turns workspace, lock, sleep and idle events into closed sessions of
// one application each, and stores the day at every flush. Its static operations (the
// categoriser, category overrides, re-categorising, the daily summary builder) are pure apart
// from reading stored values and may run on any thread.
#include <QHash>
#include <QString>
#include <vector>

#include "core/model.h"

namespace tamsindor {

// Lowercased bundle identifier -> category.
using CategoryOverrides = QHash<QString, AppCategory>;

class MacOSActivityTracker {
 public:
  // --- Categoriser and overrides ---
  // The built-in pattern tables; Neutral when nothing matches.
  static AppCategory categorize(QStringView bundleIdentifier, QStringView appName);
  // "tamsindor.categoryOverrides" in the standard defaults; empty when absent or unreadable.
  static CategoryOverrides loadCategoryOverrides();
  static void saveCategoryOverrides(const CategoryOverrides& overrides);
  // The override for the lowercased bundle identifier, else categorize().
  static AppCategory resolveCategory(QStringView bundleIdentifier, QStringView appName);
  static AppCategory resolveCategory(QStringView bundleIdentifier, QStringView appName,
                                     const CategoryOverrides& overrides);
  // Same length and order; a record keeps everything but a changed category. The overrides
  // are read once per call.
  static std::vector<AppUsageRecord> recategorize(const std::vector<AppUsageRecord>& records);

  // --- Daily summary builder ---
  static DailySummary buildDailySummary(const std::vector<AppUsageRecord>& records, Date date);
  static std::vector<AppUsageRecord> sortAndMerge(const std::vector<AppUsageRecord>& records);
  static int64_t countContextSwitches(const std::vector<AppUsageRecord>& records);
};

}  // namespace tamsindor
