#include "core/usage_clearing.h"

#include <mutex>
#include <optional>

#include "core/past_days.h"
#include "core/shared_store.h"
#include "core/tracker.h"
#include "platform/defaults.h"

namespace tamsindor::usage {

namespace {
const QString kRecordsPrefix = QStringLiteral("macTracker_");
const QString kSummaryPrefix = QStringLiteral("daily_");
const QString& kGenerationKey = SharedStore::kClearGenerationKey;
// Each step reads a generation and writes on the condition that it still stands; another
// process that clears or finishes at the same moment makes it read again. Two processes cannot
// keep that up for long, so a few rounds are plenty.
constexpr int kRounds = 16;

// The generation after `generation`, without overflow for a stored value at the very top.
int64_t next(int64_t generation) { return static_cast<int64_t>(static_cast<uint64_t>(generation) + 1u); }

}  // namespace

bool clearAllData(PastDays& pastDays, ActivityTracker& tracker) {
  const Stores& stores = pastDays.stores();
  Defaults& standard = stores.standard();
  Defaults& suite = stores.suite();
  const bool separateSuite = &suite != &standard;
  bool cleared = false;
  for (int round = 0; round < kRounds && !cleared; ++round) {
    const std::optional<int64_t> generation = SharedStore::clearGeneration(standard);
    if (!generation) return false;
    std::vector<std::pair<QString, Defaults::Value>> values{{kGenerationKey, next(*generation)}};
    if (separateSuite) values.emplace_back(kClearPendingKey, Defaults::Value(true));
    switch (standard.removeAndSetIf({kGenerationKey, *generation}, {kRecordsPrefix, kSummaryPrefix},
                                    {SharedStore::kPurgedKey}, values)) {
      case Defaults::WriteResult::written: cleared = true; break;
      case Defaults::WriteResult::refused: return false;
      case Defaults::WriteResult::conditionUnmet: break;  // another process cleared meanwhile
    }
  }
  if (!cleared) return false;
  // Today's stored records are already gone; this drops the ones held in memory, and the
  // tracker takes the new generation.
  tracker.resetToday();
  pastDays.clearDeleted();
  return !separateSuite || finishInterruptedClearing(pastDays);
}

bool finishInterruptedClearing(PastDays& pastDays) {
  const Stores& stores = pastDays.stores();
  Defaults& standard = stores.standard();
  Defaults& suite = stores.suite();
  bool changed = false;
  bool suiteCleared = false;
  const auto finish = [&changed, &pastDays](bool result) {
    if (changed) pastDays.clearDeleted();
    return result;
  };
  for (int round = 0; round < kRounds; ++round) {
    const std::optional<int64_t> generation = SharedStore::clearGeneration(standard);
    if (!generation) return finish(false);
    const bool marked = standard.boolValue(kClearPendingKey).value_or(false);
    // The suite cannot be opened now: its part waits, its marker and its older generation say so.
    if (&suite == &standard) return finish(!marked);
    const std::optional<int64_t> suiteGeneration = SharedStore::clearGeneration(suite);
    if (!suiteGeneration) return finish(false);
    Defaults::WriteResult step;
    if (*suiteGeneration < *generation || (marked && *generation == 0 && !suiteCleared)) {
      // The suite's part of a clearing (a marker beside no generation is an older version's).
      step = suite.removeAndSetIf({kGenerationKey, *suiteGeneration}, {kSummaryPrefix}, {},
                                  {{kGenerationKey, *generation}});
      suiteCleared = step == Defaults::WriteResult::written;
    } else if (*suiteGeneration > *generation) {
      // The standard defaults are older than the suite (put back from a copy, say): they take
      // the suite's generation, and nothing is deleted.
      step = standard.removeAndSetIf({kGenerationKey, *generation}, {}, {}, {{kGenerationKey, *suiteGeneration}});
    } else if (marked) {
      // Only the marker of this generation's clearing: a newer one's stays until its suite is done.
      step = standard.removeAndSetIf({kGenerationKey, *generation}, {}, {kClearPendingKey});
    } else {
      return finish(true);
    }
    if (step == Defaults::WriteResult::refused) return finish(false);
    if (step == Defaults::WriteResult::written) changed = true;
  }
  return finish(false);
}

void dropCachesIfCleared(PastDays& pastDays) {
  const std::optional<int64_t> generation = SharedStore::clearGeneration(pastDays.stores().standard());
  if (!generation) return;
  pastDays.clearUnlessGeneration(*generation);
}

}  // namespace tamsindor::usage
