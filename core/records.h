#pragma once
// Putting records in time order and gathering them per application.
#include <QHash>
#include <QString>
#include <vector>

#include "core/model.h"

namespace tamsindor {

// Stable sort by startTime ascending, in place; records starting together keep their order.
void sortRecordsByStartTime(std::vector<AppUsageRecord>& records);

// bundleIdentifier (exact, case-sensitive) -> that application's records in input order.
QHash<QString, std::vector<AppUsageRecord>> groupRecordsByBundle(const std::vector<AppUsageRecord>& records);

}  // namespace tamsindor
