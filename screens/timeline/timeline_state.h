#pragma once
// The state behind the timeline screen, without widgets: the selected day, the stored past day
// last read for it, and the day's sessions, runs and hour groups, worked out once per change of
// the records they come from (never at a repaint).
//
// Today follows the data store's published summary. A past day is read on the thread pool; of
// overlapping reads only the one for the newest request is taken, so stepping quickly through
// days never shows a day that is no longer selected. Until it arrives, the previous values stay.
// When the selected day stops or starts being today (midnight passes while the screen is open),
// the day is taken afresh from the matching source; a past day shown is read again when its
// stored values or the rules it is rebuilt with are written (the tracker writes the day it rolled
// over from a moment after midnight).
#include <QFuture>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "core/data_store.h"
#include "screens/timeline/timeline_day.h"

namespace tamsindor {

class Defaults;

class TimelineState : public QObject {
  Q_OBJECT

 public:
  // Starts on today (the current instant); reads nothing until a past day is selected. A write
  // to `store` (the record lists and the settings) or `suite` (the summaries) that changes the
  // shown day reads it again; both must outlive the state.
  TimelineState(DataStore& dataStore, Defaults& store, Defaults& suite, QObject* parent = nullptr);
  // Waits for reads still running (they never wait for the main thread); their results go.
  ~TimelineState() override;

  Date selectedDate() const { return selectedDate_; }
  // Whether the day shown is today (as of the last check: see checkDayChange()).
  bool showsToday() const { return showsToday_; }
  // The shown day's records and summary: today's from the data store, else the past day's.
  const std::vector<AppUsageRecord>& records() const;
  const DailySummary& summary() const;
  const std::vector<AppUsageRecord>& sessions() const { return day_.sessions; }
  const std::vector<TimelineEntry>& entries() const { return day_.entries; }
  const std::vector<HourGroup>& hourGroups() const { return day_.hourGroups; }
  // The last past day read (kept while today is shown).
  const std::vector<AppUsageRecord>& pastRecords() const { return past_.records; }
  const DailySummary& pastSummary() const { return past_.summary; }
  // Whether a read of the selected past day is still under way.
  bool isLoading() const { return loading_; }

  // The same time of day one calendar day earlier; unchanged when the calendar cannot form it.
  void showPreviousDay();
  // One calendar day later, but never later than now.
  void showNextDay();
  void setSelectedDate(Date date);

  // Re-checks whether the selected day is today; when that changed, takes the day afresh.
  // Runs at every data-store publish and at midnight.
  void checkDayChange();

 Q_SIGNALS:
  // The selected date changed (the screen expands every hour).
  void selectedDateChanged();
  // The shown summary changed (it may be equal to the previous one).
  void summaryChanged();
  // The shown sessions, runs and hour groups were rebuilt.
  void runsChanged();
  // A past-day read ended and was taken.
  void pastDayLoaded();

 private:
  // The selected day is past: read it on the pool.
  void loadPastDay();
  void takePastDay(uint64_t sequence, TimelinePastDay day);
  // The shown day changed (or stopped or started being today): take it from its source.
  void showDay();
  // Recomputes the runs from records() and announces the change.
  void rebuildDay();
  void onDataStoreChanged();
  // A stored value was written: re-read the past day shown when the value is one it is read or
  // rebuilt from.
  void onStoredValueChanged(const QString& key);
  void scheduleDayCheck();

  DataStore& dataStore_;
  Date selectedDate_;
  bool showsToday_ = true;
  TimelinePastDay past_;
  TimelineDay day_;
  // Today's records the runs were last built from, to skip a rebuild when a publish left them.
  std::vector<AppUsageRecord> builtTodayRecords_;
  // Counts the changes of the shown day; a read is taken only for the newest.
  uint64_t requested_ = 0;
  bool loading_ = false;
  QTimer midnight_;
  // Gathers a burst of writes into one read.
  QTimer reread_;
};

}  // namespace tamsindor
