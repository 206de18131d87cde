#pragma once
// A data store for widget tests: over the given tracker, with no timers and no load of its own, so
// that a test loads when its stored days are written and nothing reloads behind its back.
#include <memory>

#include "core/data_store.h"
#include "core/tracker.h"

namespace tamsindor::testing {

inline std::unique_ptr<DataStore> quietDataStore(ActivityTracker& tracker) {
  DataStore::Options options;
  options.tracker = &tracker;
  options.startTimers = false;
  options.loadAtStart = false;
  return std::make_unique<DataStore>(options);
}

}  // namespace tamsindor::testing
