#pragma once
// Deleting every recorded day: the session records ("macTracker_" keys), the day summaries
// ("daily_" keys, in the app-group suite and in the standard defaults) and the flag of the
// one-time summary purge. Goals, category overrides, preferences, the Notion connection and the
// widget's bookkeeping stay. Main thread (the tracker's thread), so no flush falls in between.
//
// A tracker in another process (another desktop session on the same data folder) holds its
// day in memory and rewrites it at every flush. The clearing reaches it through the data folder,
// the one thing the two share: every clearing raises the clearing generation
// (SharedStore::kClearGenerationKey) in the same transaction that deletes a store's days, and the
// tracker writes its day only while the store still holds the generation of that day.
#include <QString>

#include "core/stores.h"

namespace tamsindor {

class ActivityTracker;
class PastDays;

namespace usage {

// Set in the standard defaults, in the same transaction that deletes its keys, while the
// app-group suite's summaries still wait to be deleted.
inline const QString kClearPendingKey = QStringLiteral("tamsindor.clearPending.v1");

// Deletes the standard defaults' part of `pastDays`' stores in one transaction, raising its
// clearing generation, then has the tracker forget today's sessions (the frontmost
// application's session restarts now) and drops the past days, then deletes the suite's
// summaries and gives it the new generation. Should the program stop before the suite is done, finishInterruptedClearing()
// completes it (at the next start, or when a tracker runs into it), so no summary of a cleared
// day survives. Returns false when a store refused: when the standard defaults refused, nothing
// was deleted; when the suite refused, the rest is deleted later.
bool clearAllData(PastDays& pastDays, ActivityTracker& tracker);

// Completes a clearing of `pastDays`' stores that stopped half-way: deletes the suite's
// summaries when the suite is behind the standard defaults' clearing generation (or a clearing
// of an older version left its marker), in one transaction with the suite taking that
// generation, and drops the past days then. Does nothing otherwise; safe to run in several
// processes at once. Call at start-up, before the first load.
bool finishInterruptedClearing(PastDays& pastDays);

// Drops the caches of stored days (the rebuilt past days, the older score history, the
// tracker's last written day) when the clearing generation changed since the last call: a
// clearing by this process or by another one. One read of a small value; any thread. A load
// calls it before it reads anything.
void dropCachesIfCleared(PastDays& pastDays);

}  // namespace usage
}  // namespace tamsindor
