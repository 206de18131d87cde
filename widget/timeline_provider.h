#pragma once
// When the desktop widget shows what: the entry made from the stored snapshot, the no-data entry
// that takes over at midnight, and when to read the store again. Pure: the current instant is
// passed in.
#include <optional>
#include <vector>

#include "core/shared_store.h"
#include "widget/focus_entry.h"

namespace tamsindor {

struct Timeline {
  // In date order; each is shown from its date on (the first also before it).
  std::vector<FocusEntry> entries;
  // When the store is read again.
  Date reloadAt;
};

class TamsindorProvider {
 public:
  // The store is read at least this often.
  static constexpr double kRefreshInterval = 1800.0;
  // No wake-up is ever planned sooner than this after the present, so a reload date in the past
  // (a clock set back or forward) never turns into a busy loop.
  static constexpr double kMinimumDelay = 5.0;

  // Shown before anything was read: the sample entry.
  static const FocusEntry& placeholder() { return FocusEntry::sampleEntry(); }

  // The entry of a snapshot: none, or one made on another day than `now`'s, gives the no-data
  // entry dated `now` (yesterday's numbers are never shown as today's). weekDays defaults to
  // empty and hasData to true. The numbers are held to what they can be: scores 0 to 100,
  // counts from 0, durations from 0 to the length of the snapshot's day.
  static FocusEntry makeEntry(const std::optional<SharedStore::WidgetSnapshot>& snapshot, Date now);

  // The start of the calendar day after `now`'s (a day of 23 or 25 hours ends at its true
  // midnight, not 86,400 seconds after it began).
  static Date nextMidnight(Date now);

  // The timeline of a snapshot read at `now`: reloaded 30 minutes later, or at midnight when
  // that comes first; in that case a no-data entry dated midnight follows, so that the day's
  // numbers end with the day even if the application writes nothing new.
  static Timeline timeline(const std::optional<SharedStore::WidgetSnapshot>& snapshot, Date now);

  // The entry to show at `now`: the last whose date has come, else the first.
  static const FocusEntry& entryAt(const Timeline& timeline, Date now);
  // When to wake next: the next entry's date or the reload, whichever comes first, never sooner
  // than kMinimumDelay and never later than kRefreshInterval after `now`.
  static Date nextWake(const Timeline& timeline, Date now);
};

}  // namespace tamsindor
