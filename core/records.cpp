#include "core/records.h"

#include <algorithm>
#include <cmath>

namespace tamsindor {

void sortRecordsByStartTime(std::vector<AppUsageRecord>& records) {
  // A start time that is not a number would break the ordering the sort relies on (and with
  // it the sort itself); such records go after every other, in their input order.
  const auto before = [](const AppUsageRecord& a, const AppUsageRecord& b) {
    const double x = a.startTime.secondsSinceReference;
    const double y = b.startTime.secondsSinceReference;
    if (std::isnan(y)) return !std::isnan(x);
    return x < y;
  };
  // A day's records come in time order nearly always: then there is nothing to move.
  if (std::is_sorted(records.begin(), records.end(), before)) return;
  std::stable_sort(records.begin(), records.end(), before);
}

QHash<QString, std::vector<AppUsageRecord>> groupRecordsByBundle(const std::vector<AppUsageRecord>& records) {
  QHash<QString, std::vector<AppUsageRecord>> groups;
  for (const AppUsageRecord& record : records) groups[record.bundleIdentifier].push_back(record);
  return groups;
}

}  // namespace tamsindor
