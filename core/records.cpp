#include "core/records.h"

#include <algorithm>
#include <cmath>

namespace tamsindor {

namespace {

constexpr StartTimeOrder startsBefore;

}  // namespace

void sortRecordsByStartTime(std::vector<AppUsageRecord>& records) {
  // A day's records come in time order nearly always: then there is nothing to move. When a
  // few came late (a clock set back, sessions added to a day kept already), only those are
  // sorted and merged in; a stable merge keeps the order a whole stable sort gives.
  const auto unsorted = std::is_sorted_until(records.begin(), records.end(), startsBefore);
  if (unsorted == records.end()) return;
  std::stable_sort(unsorted, records.end(), startsBefore);
  std::inplace_merge(records.begin(), unsorted, records.end(), startsBefore);
}

bool isSortedByStartTime(const std::vector<AppUsageRecord>& records) {
  return std::is_sorted(records.begin(), records.end(), startsBefore);
}

QHash<QString, std::vector<AppUsageRecord>> groupRecordsByBundle(const std::vector<AppUsageRecord>& records) {
  QHash<QString, std::vector<AppUsageRecord>> groups;
  for (const AppUsageRecord& record : records) groups[record.bundleIdentifier].push_back(record);
  return groups;
}

}  // namespace tamsindor
