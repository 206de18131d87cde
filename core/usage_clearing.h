#pragma once
// Deleting every recorded day: the session records ("macTracker_" keys), the day summaries
// ("daily_" keys, in the app-group suite and in the standard defaults) and the flag of the
// one-time summary purge. Goals, category overrides, preferences, the Notion connection and the
// widget's bookkeeping stay. Main thread (the tracker's thread), so no flush falls in between.
#include <QString>

namespace tamsindor {

class MacOSActivityTracker;

namespace usage {

// Set in the standard defaults, in the same transaction that deletes its keys, while the
// app-group suite's summaries still wait to be deleted.
inline const QString kClearPendingKey = QStringLiteral("tamsindor.clearPending.v1");

// Deletes the standard defaults' part in one transaction, then has the tracker forget today's
// sessions (the frontmost application's session restarts now) and drops the data store's cached
// score history, then deletes the suite's summaries. Should the program stop before the suite
// is done, finishInterruptedClearing() completes it at the next start, so no summary of a
// cleared day survives. Returns false when a store refused: when the standard defaults refused,
// nothing was deleted; when the suite refused, the rest is deleted at the next start.
bool clearAllData(MacOSActivityTracker& tracker);

// Completes a clearing that stopped half-way; does nothing otherwise. Call at start-up, before
// the first load.
bool finishInterruptedClearing();

}  // namespace usage
}  // namespace tamsindor
