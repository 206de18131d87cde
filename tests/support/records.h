#pragma once
// A session record for tests: a new id, the bundle id "com.example." + lowercased name, and the
// duration from the two instants.
#include <QString>

#include "core/model.h"

namespace tamsindor::testing {

inline AppUsageRecord sessionRecord(const QString& name, AppCategory category, Date start, Date end) {
  return {newId(), QStringLiteral("com.example.") + name.toLower(), name, category, start, end, end - start};
}

}  // namespace tamsindor::testing
