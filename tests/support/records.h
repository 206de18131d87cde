#pragma once
// Session records for tests.
#include <QString>

#include "core/model.h"
#include "core/tracker.h"

namespace tamsindor::testing {

// A new id, the bundle id "com.example." + lowercased name, and the duration from the two instants.
inline AppUsageRecord sessionRecord(const QString& name, AppCategory category, Date start, Date end) {
  return {newId(), QStringLiteral("com.example.") + name.toLower(), name, category, start, end, end - start};
}

// A session of `seconds` from `start`, filed under the category the tracker gives it (its
// overrides included), as the tracker would store it.
inline AppUsageRecord trackedSession(const QString& bundle, const QString& name, Date start, double seconds) {
  return {newId(), bundle, name, MacOSActivityTracker::resolveCategory(bundle, name), start, start + seconds, seconds};
}

}  // namespace tamsindor::testing
