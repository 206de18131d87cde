#include "widget/timeline_provider.h"

#include <algorithm>
#include <cmath>

#include "core/calendar.h"

namespace tamsindor {

namespace {

int64_t clampScore(int64_t score) { return std::clamp<int64_t>(score, 0, 100); }

// Seconds of one day: none below zero, none past the day's length (a number that is not one
// reads as none at all).
double clampDuration(double seconds, double dayLength) {
  if (!(seconds > 0.0)) return 0.0;
  return std::min(seconds, dayLength);
}

}  // namespace

FocusEntry TamsindorProvider::makeEntry(const std::optional<SharedStore::WidgetSnapshot>& snapshot, Date now) {
  if (!snapshot || !calendar::isSameDay(snapshot->updatedAt, now)) return FocusEntry::fallback(now);
  // The stored numbers are shown only as far as they can be true of one day: whoever wrote the
  // store, a score stays on its ring and no count or duration runs backwards or past the day.
  const Date dayStart = calendar::startOfDay(snapshot->updatedAt);
  const double dayLength = nextMidnight(snapshot->updatedAt) - dayStart;
  FocusEntry e;
  e.date = snapshot->updatedAt;
  e.score = clampScore(snapshot->score);
  e.scoreLabel = snapshot->scoreLabel;
  e.productiveTime = clampDuration(snapshot->productiveTime, dayLength);
  e.contextSwitches = std::max<int64_t>(snapshot->contextSwitches, 0);
  e.longestStreak = clampDuration(snapshot->longestStreak, dayLength);
  e.weekScores.reserve(snapshot->weekScores.size());
  for (const int64_t score : snapshot->weekScores) e.weekScores.push_back(clampScore(score));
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
