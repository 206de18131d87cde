/*
 * Orders records by start time, with one comparator for both the sort and the sorted check so that
 * they agree, and copies records into groups per application.
 */
#include "core/records.h"

#include <algorithm>
#include <cmath>

namespace tamsindor {

void sortRecordsByStartTime(std::vector<AppUsageRecord>& records) { sortByStartTime(records); }

bool isSortedByStartTime(const std::vector<AppUsageRecord>& records) {
  return std::is_sorted(records.begin(), records.end(), StartTimeOrder{});
}

QHash<QString, std::vector<AppUsageRecord>> groupRecordsByBundle(const std::vector<AppUsageRecord>& records) {
  QHash<QString, std::vector<AppUsageRecord>> groups;
  // The first record of an application creates its empty group.
  for (const AppUsageRecord& record : records) groups[record.bundleIdentifier].push_back(record);
  return groups;
}

}  // namespace tamsindor
