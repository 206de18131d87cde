#include "core/usage_clearing.h"

#include "core/data_store.h"
#include "core/shared_store.h"
#include "core/tracker.h"
#include "platform/defaults.h"

namespace tamsindor::usage {

namespace {
const QString kRecordsPrefix = QStringLiteral("macTracker_");
const QString kSummaryPrefix = QStringLiteral("daily_");
}  // namespace

bool clearAllData(MacOSActivityTracker& tracker) {
  Defaults& standard = Defaults::standard();
  Defaults& suite = SharedStore::sharedDefaults();
  const bool separateSuite = &suite != &standard;
  std::vector<std::pair<QString, Defaults::Value>> marker;
  if (separateSuite) marker.emplace_back(kClearPendingKey, Defaults::Value(true));
  if (!standard.removeAndSet({kRecordsPrefix, kSummaryPrefix}, {SharedStore::kPurgedKey}, marker)) return false;
  // Today's stored records are already gone; this drops the ones held in memory.
  tracker.resetToday();
  DataStore::invalidateHistoryCache();
  return !separateSuite || finishInterruptedClearing();
}

bool finishInterruptedClearing() {
  Defaults& standard = Defaults::standard();
  if (!standard.boolValue(kClearPendingKey).value_or(false)) return true;
  Defaults& suite = SharedStore::sharedDefaults();
  if (&suite != &standard && !suite.removeKeysWithPrefix(kSummaryPrefix)) return false;
  standard.remove(kClearPendingKey);
  DataStore::invalidateHistoryCache();
  return true;
}

}  // namespace tamsindor::usage
