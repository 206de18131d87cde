#include "widget/timeline_provider.h"

#include <algorithm>
#include <cmath>

#include "core/calendar.h"

namespace tamsindor {

FocusEntry TamsindorProvider::makeEntry(const std::optional<SharedStore::WidgetSnapshot>& snapshot, Date now) {
  if (!snapshot || !calendar::isSameDay(snapshot->updatedAt, now)) return FocusEntry::fallback(now);
  FocusEntry e;
  e.date = snapshot->updatedAt;
  e.score = snapshot->score;
  e.scoreLabel = snapshot->scoreLabel;
  e.productiveTime = snapshot->productiveTime;
  e.contextSwitches = snapshot->contextSwitches;
  e.longestStreak = snapshot->longestStreak;
  e.weekScores = snapshot->weekScores;
  e.weekDays = snapshot->weekDays.value_or(std::vector<Date>{});
  e.hasData = snapshot->hasData.value_or(true);
  return e;
}

Date TamsindorProvider::nextMidnight(Date now) {
  // A day later than today's start, then that day's own start: also right where the clocks skip
  // midnight itself, or a whole day.
  if (const auto tomorrow = calendar::addDays(calendar::startOfDay(now), 1)) {
    return calendar::startOfDay(*tomorrow);
  }
  return now + 86400.0;  // only for an instant that is not finite
}

Timeline TamsindorProvider::timeline(const std::optional<SharedStore::WidgetSnapshot>& snapshot, Date now) {
  Timeline t;
  t.entries.push_back(makeEntry(snapshot, now));
  const Date midnight = nextMidnight(now);
  const Date soon = now + kRefreshInterval;
  t.reloadAt = midnight < soon ? midnight : soon;
  if (!(t.reloadAt < midnight)) t.entries.push_back(FocusEntry::fallback(midnight));
  return t;
}

const FocusEntry& TamsindorProvider::entryAt(const Timeline& timeline, Date now) {
  if (timeline.entries.empty()) return placeholder();
  const FocusEntry* shown = &timeline.entries.front();
  for (const FocusEntry& e : timeline.entries) {
    if (e.date <= now) shown = &e;
  }
  return *shown;
}

Date TamsindorProvider::nextWake(const Timeline& timeline, Date now) {
  Date wake = timeline.reloadAt;
  for (const FocusEntry& e : timeline.entries) {
    if (e.date > now && e.date < wake) wake = e.date;
  }
  const Date earliest = now + kMinimumDelay;
  // A date that is not a number must not slip through the comparison either.
  if (!(wake >= earliest)) return earliest;
  // A clock set back leaves a reload far ahead: the store is still read every 30 minutes.
  const Date latest = now + kRefreshInterval;
  return wake < latest ? wake : latest;
}

}  // namespace tamsindor
