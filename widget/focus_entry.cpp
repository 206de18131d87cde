/*
 * Builds the two ready-made entries that need no stored snapshot: a shared sample and a no-data
 * one.
 */
#include "widget/focus_entry.h"

#include "core/clock.h"

namespace tamsindor {

const FocusEntry& FocusEntry::sampleEntry() {
  static const FocusEntry entry = [] {
    FocusEntry e;
    // Taken at the first call and then kept, so later calls return this same date.
    e.date = clock::now();
    e.score = 76;
    e.scoreLabel = QStringLiteral("Great");
    e.productiveTime = 13500;
    e.contextSwitches = 34;
    e.longestStreak = 5400;
    e.weekScores = {72, 65, 81, 78, 88, 71, 76};
    e.hasData = true;
    return e;
  }();
  return entry;
}

FocusEntry FocusEntry::fallback(Date date) {
  FocusEntry e;
  e.date = date;
  e.scoreLabel = QStringLiteral("No data");
  return e;
}

}  // namespace tamsindor
