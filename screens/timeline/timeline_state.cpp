#include "screens/timeline/timeline_state.h"

#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <exception>
#include <utility>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/preferences.h"
#include "core/work_pools.h"
#include "platform/defaults.h"

namespace tamsindor {

namespace {

// The day check runs at least this often, so that a changed time zone or a suspended machine is
// noticed too.
constexpr qint64 kLongestDayCheckMilliseconds = 3'600'000;
// Past midnight by this much, so that the clock reads the new day for sure.
constexpr qint64 kAfterMidnightMilliseconds = 50;

}  // namespace

TimelineState::TimelineState(DataStore& dataStore, Defaults& store, Defaults& suite, QObject* parent)
    : QObject(parent), dataStore_(dataStore), selectedDate_(clock::now()) {
  past_.summary = DailySummary::empty(selectedDate_);
  midnight_.setSingleShot(true);
  connect(&midnight_, &QTimer::timeout, this, [this] {
    checkDayChange();
    scheduleDayCheck();
  });
  connect(&dataStore_, &DataStore::changed, this, &TimelineState::onDataStoreChanged);
  reread_.setSingleShot(true);
  reread_.setInterval(0);
  connect(&reread_, &QTimer::timeout, this, [this] {
    if (!showsToday_) showDay();
  });
  // Writes are announced on the writing thread; the slot runs here, on this object's thread.
  connect(&store, &Defaults::valueChanged, this, &TimelineState::onStoredValueChanged);
  if (&suite != &store) connect(&suite, &Defaults::valueChanged, this, &TimelineState::onStoredValueChanged);
  showsToday_ = calendar::isToday(selectedDate_);
  showDay();
  scheduleDayCheck();
}

// A read still running when the state goes is not waited for: it looks for the state on the
// main thread, finds it gone and drops the day it read.
TimelineState::~TimelineState() = default;

const std::vector<AppUsageRecord>& TimelineState::records() const {
  return showsToday_ ? dataStore_.todaySummary().appUsageRecords : past_.records;
}

const DailySummary& TimelineState::summary() const {
  return showsToday_ ? dataStore_.todaySummary() : past_.summary;
}

void TimelineState::showPreviousDay() {
  if (const std::optional<Date> earlier = calendar::addDays(selectedDate_, -1)) setSelectedDate(*earlier);
}

void TimelineState::showNextDay() {
  const Date later = calendar::addDays(selectedDate_, 1).value_or(selectedDate_);
  const Date now = clock::now();
  setSelectedDate(now < later ? now : later);
}

void TimelineState::setSelectedDate(Date date) {
  selectedDate_ = date;
  showsToday_ = calendar::isToday(selectedDate_);
  Q_EMIT selectedDateChanged();
  showDay();
}

void TimelineState::checkDayChange() {
  const bool today = calendar::isToday(selectedDate_);
  if (today == showsToday_) return;
  showsToday_ = today;
  showDay();
}

void TimelineState::showDay() {
  ++requested_;
  if (showsToday_) {
    loading_ = false;
    builtTodayRecords_ = dataStore_.todaySummary().appUsageRecords;
    rebuildDay();
    return;
  }
  builtTodayRecords_.clear();
  loadPastDay();
}

void TimelineState::loadPastDay() {
  loading_ = true;
  const QPointer<TimelineState> self(this);
  const uint64_t sequence = requested_;
  const Date date = selectedDate_;
  work::loadPool().start([self, sequence, date, pastDays = &dataStore_.pastDays()] {
    TimelinePastDay day;
    try {
      day = timeline::loadPastDay(*pastDays, date);
    } catch (const std::exception&) {
      // Unreadable storage reads as an empty day.
      day = TimelinePastDay{{}, DailySummary::empty(clock::now())};
    }
    work::postToMainThread([self, sequence, day = std::move(day)]() mutable {
      if (self) self->takePastDay(sequence, std::move(day));
    });
  });
}

void TimelineState::takePastDay(uint64_t sequence, TimelinePastDay day) {
  // A later change of the shown day supersedes this read.
  if (sequence != requested_) return;
  loading_ = false;
  past_ = std::move(day);
  rebuildDay();
  Q_EMIT pastDayLoaded();
}

void TimelineState::rebuildDay() {
  day_ = timeline::buildDay(records());
  Q_EMIT runsChanged();
  Q_EMIT summaryChanged();
}

void TimelineState::onDataStoreChanged() {
  const bool wasToday = showsToday_;
  checkDayChange();
  if (wasToday != showsToday_ || !showsToday_) return;
  const std::vector<AppUsageRecord>& today = dataStore_.todaySummary().appUsageRecords;
  if (today == builtTodayRecords_) {
    Q_EMIT summaryChanged();
    return;
  }
  builtTodayRecords_ = today;
  rebuildDay();
}

void TimelineState::onStoredValueChanged(const QString& key) {
  if (showsToday_) return;
  if (key == calendar::trackerDayKey(selectedDate_) || key == calendar::dailySummaryKey(selectedDate_) ||
      Preferences::invalidatesDerivedDays(key)) {
    reread_.start();
  }
}

void TimelineState::scheduleDayCheck() {
  const Date now = clock::now();
  qint64 wait = kLongestDayCheckMilliseconds;
  if (const std::optional<Date> tomorrow = calendar::addDays(calendar::startOfDay(now), 1)) {
    const double untilMidnight = (*tomorrow - now) * 1000.0;
    if (untilMidnight >= 0.0 && untilMidnight < static_cast<double>(kLongestDayCheckMilliseconds)) {
      wait = wholePart(untilMidnight) + kAfterMidnightMilliseconds;
    }
  }
  midnight_.start(static_cast<int>(std::clamp<qint64>(wait, 1000, kLongestDayCheckMilliseconds)));
}

}  // namespace tamsindor
