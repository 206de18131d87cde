#pragma once
// Putting records in time order and gathering them per application.
#include <QHash>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/model.h"

namespace tamsindor {

// The order by startTime of anything that has one. A start time that is not a number would
// break the ordering a sort relies on (and with it the sort itself): such go after every other.
struct StartTimeOrder {
  template <typename T>
  bool operator()(const T& a, const T& b) const {
    const double x = a.startTime.secondsSinceReference;
    const double y = b.startTime.secondsSinceReference;
    if (std::isnan(y)) return !std::isnan(x);
    return x < y;
  }
};

// Stable sort by StartTimeOrder, in place. Items in time order (as a day's nearly always are)
// are left as they are; when a few came late (a clock set back, sessions added to a day kept
// already), only those are sorted and merged in, and the stable merge keeps the order a whole
// stable sort gives.
template <typename T>
void sortByStartTime(std::vector<T>& items) {
  const auto unsorted = std::is_sorted_until(items.begin(), items.end(), StartTimeOrder{});
  if (unsorted == items.end()) return;
  std::stable_sort(unsorted, items.end(), StartTimeOrder{});
  std::inplace_merge(items.begin(), unsorted, items.end(), StartTimeOrder{});
}

// Stable sort by startTime ascending, in place; records starting together keep their order,
// and records whose start is not a number go last in their input order.
void sortRecordsByStartTime(std::vector<AppUsageRecord>& records);
// Whether the records are in the order sortRecordsByStartTime leaves them in (which a day's
// records nearly always are), so that a caller may read them as they are instead of a copy.
bool isSortedByStartTime(const std::vector<AppUsageRecord>& records);

// bundleIdentifier (exact, case-sensitive) -> that application's records in input order.
QHash<QString, std::vector<AppUsageRecord>> groupRecordsByBundle(const std::vector<AppUsageRecord>& records);

}  // namespace tamsindor
