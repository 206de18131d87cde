#include "reports/reports_model.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <mutex>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/data_store.h"
#include "core/past_days.h"
#include "core/preferences.h"
#include "core/work_pools.h"
#include "platform/defaults.h"

namespace tamsindor::reports {

namespace {

FocusScoreHistory historyEntry(const DailySummary& day, const FocusScoreBreakdown& parts) {
  FocusScoreHistory entry;
  entry.id = newId();
  entry.date = day.date;
  entry.score = day.focusScore;
  entry.breakdown = parts;
  return entry;
}

// The day a stored key names, when the key is the day's own (not a copy kept aside).
QDate storedDayOf(const QString& key) {
  const QString text = calendar::dayTextOfKey(key);
  if (text.isEmpty() || !key.endsWith(text)) return {};
  return QDate::fromString(text, Qt::ISODate);
}

}  // namespace

// What the model shares with its workers: which load is the newest, and whether the model went.
struct ReportsModel::LoadState {
  std::atomic<uint64_t> newestSequence{0};
  std::atomic<bool> abandoned{false};
};

struct ReportsModel::LoadResult {
  RangeBounds bounds;
  uint64_t writeMark = 0;
  std::vector<std::shared_ptr<const PastDay>> days;  // the range's past days with screen time
  DayList pastDays;  // their summaries, sharing the days
  std::vector<FocusScoreHistory> pastHistory;
  ProductiveHours pastHours;
};

namespace {

// The worker's part of a load: the stored past days of `bounds` (today excluded) that `store`
// holds a record list of or `suite` a summary of, from the past days where they hold them, else
// read and rebuilt side by side on the pool.
template <typename State, typename Result>
std::shared_ptr<Result> loadPastDays(State& state, uint64_t sequence, const RangeBounds& bounds, QDate today,
                                     PastDays& pastDays, const Defaults& store, const Defaults& suite) {
  const auto overtaken = [&state, sequence] {
    return state.abandoned.load() || state.newestSequence.load() != sequence;
  };
  auto result = std::make_shared<Result>();
  result->bounds = bounds;
  result->writeMark = pastDays.stamp();

  // Only the days that are stored: a range of years reads what exists, not every day of it.
  // A day is stored when it has a summary or a record list: either one alone makes the day.
  struct Slot {
    QDate day;
    Date start;
    std::shared_ptr<const PastDay> built;
  };
  std::vector<Slot> slots;
  QSet<QDate> seen;
  const auto addDaysOf = [&](const Defaults& store, const QString& prefixOfToday) {
    for (const QString& key : store.keys(prefixOfToday)) {
      const QDate day = storedDayOf(key);
      if (!day.isValid() || day == today || !bounds.contains(day) || seen.contains(day)) continue;
      const QDateTime start = day.startOfDay(Qt::LocalTime);
      if (!start.isValid()) continue;
      seen.insert(day);
      slots.push_back({day, Date::fromQDateTime(start), nullptr});
    }
  };
  // The keys' common beginning: a day's key without its day text.
  const Date now = clock::now();
  const auto prefixOf = [now](const QString& key) { return key.left(key.size() - calendar::dayText(now).size()); };
  addDaysOf(suite, prefixOf(calendar::dailySummaryKey(now)));
  addDaysOf(store, prefixOf(calendar::trackerDayKey(now)));
  std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.day < b.day; });

  std::vector<Slot*> missing;
  for (Slot& slot : slots) {
    slot.built = pastDays.find(slot.start);
    if (!slot.built) missing.push_back(&slot);
  }
  if (overtaken()) return nullptr;

  // On the parts pool, whose tasks never wait: this worker waits for them, and a pool whose
  // threads all waited for work queued behind them would never finish.
  work::forEachOnParts(missing, [&overtaken, &pastDays](Slot* slot) {
    if (overtaken()) return;
    slot->built = pastDays.day(slot->start);
  });
  if (overtaken()) return nullptr;

  for (Slot& slot : slots) {
    // Left out without screen time.
    if (!slot.built || !slot.built->summary.hasData() || !slot.built->parts) continue;
    const DailySummary& day = slot.built->summary;
    result->pastHistory.push_back(historyEntry(day, *slot.built->parts));
    result->pastHours.add(slot.built->hours);
    result->days.push_back(std::move(slot.built));
  }
  result->pastDays.reserve(result->days.size() + 1);
  for (const auto& day : result->days) result->pastDays.push_back(DayList::Shared(day, &day->summary));
  return result;
}

}  // namespace

ReportsModel::ReportsModel(DataStore& dataStore, Defaults& store, Defaults& suite, QObject* parent)
    : QObject(parent), dataStore_(dataStore), store_(store), suite_(suite), state_(std::make_shared<LoadState>()) {
  const Date now = clock::now();
  customEnd_ = now;
  customStart_ = calendar::addDays(now, -13).value_or(now);
  lastTodayScreenTime_ = dataStore_.todaySummary().totalScreenTime;
  connect(&dataStore_, &DataStore::changed, this, &ReportsModel::followToday);
}

ReportsModel::~ReportsModel() {
  // Running loads are not waited for: they hold their state themselves, stop at their next step
  // and publish nothing.
  state_->abandoned.store(true);
}

void ReportsModel::setSelectedReport(ReportType type) {
  if (type == selectedReport_) return;
  selectedReport_ = type;
  reloadRange();
}

void ReportsModel::setCustomStart(Date date) {
  if (date == customStart_) return;
  customStart_ = date;
  reloadRange();
}

void ReportsModel::setCustomEnd(Date date) {
  if (date == customEnd_) return;
  customEnd_ = date;
  reloadRange();
}

void ReportsModel::select(ReportType type, Date customStart, Date customEnd) {
  if (type == selectedReport_ && customStart == customStart_ && customEnd == customEnd_) return;
  selectedReport_ = type;
  customStart_ = customStart;
  customEnd_ = customEnd;
  reloadRange();
}

QString ReportsModel::rangeLabel() const { return reports::rangeLabel(selectedReport_, customStart_, customEnd_); }

QString ReportsModel::dataRangeLabel() const { return reports::dataRangeLabel(range_.summaries, rangeLabel()); }

QString ReportsModel::rangeTopInsight() const { return topInsight(range_.coachingTips); }

ExportSummary ReportsModel::makeExportSummary(const DailySummary* day) const {
  return reports::makeExportSummary(range_, day, dataStore_.weeklySummary().weekStartDate);
}

DailySummary ReportsModel::todayEntry() const {
  const Date now = clock::now();
  const DailySummary& published = dataStore_.todaySummary();
  // Just after midnight, before the data store's first load of the new day, its summary is
  // yesterday's: it must not stand for today.
  if (calendar::isSameDay(published.date, now)) return published;
  return DailySummary::empty(now);
}

void ReportsModel::setLoading(uint64_t sequence) {
  const bool was = isLoading();
  pendingSequence_ = sequence;
  if (was != isLoading()) Q_EMIT isLoadingChanged(isLoading());
}

QFuture<void> ReportsModel::reloadRange() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();

  const Date now = clock::now();
  const std::optional<RangeBounds> bounds = rangeBounds(selectedReport_, customStart_, customEnd_, now);
  const uint64_t sequence = ++nextSequence_;
  state_->newestSequence.store(sequence);
  if (!bounds) {
    setLoading(0);
    clearRange();
    promise->finish();
    return future;
  }
  setLoading(sequence);

  const QDate today = calendar::localDate(now);
  const QPointer<ReportsModel> self(this);
  static_cast<void>(QtConcurrent::run(&work::loadPool(), [state = state_, sequence, bounds = *bounds, today, self,
                                                          promise, pastDays = &dataStore_.pastDays(),
                                                          store = &store_, suite = &suite_] {
    std::shared_ptr<LoadResult> result;
    try {
      result = loadPastDays<LoadState, LoadResult>(*state, sequence, bounds, today, *pastDays, *store, *suite);
    } catch (const std::exception&) {
      result.reset();  // a load that cannot finish leaves the published range as it is
    }
    // The model may be gone by the time this runs: it is looked for on the main thread, where
    // it is destroyed. An abandoned load's promise goes unfinished, which cancels its future.
    if (!state->abandoned.load()) {
      work::postToMainThread([self, sequence, result, promise]() mutable {
        if (self) self->publish(sequence, std::move(result));
        promise->finish();
      });
    }
  }));
  return future;
}

void ReportsModel::publish(uint64_t sequence, std::shared_ptr<LoadResult> result) {
  // Only the newest load publishes; an overtaken one would bring back an older range.
  if (sequence != pendingSequence_) return;
  setLoading(0);
  if (!result) return;

  const Date now = clock::now();
  LoadedRange range;
  range.summaries = std::move(result->pastDays);
  range.scoreHistory = std::move(result->pastHistory);
  range.firstHalfEnd = result->bounds.firstHalfEnd;
  range.rangeMidpoint = result->bounds.rangeMidpoint;
  if (result->bounds.contains(calendar::localDate(now))) {
    range.summaries.push_back(todayEntry());
    const DailySummary& today = range.summaries.back();
    if (today.hasData()) range.scoreHistory.push_back(historyEntry(today, scorePartsOf(today)));
  }
  computeTotals(range, result->pastHours);
  std::swap(range_, range);
  loadedBounds_ = result->bounds;
  loadedPastHours_ = result->pastHours;
  loadedWriteMark_ = result->writeMark;
  // Held while the range is shown, so that the next load finds them shared; the previous range's
  // days go unless another reader holds them.
  loadedDays_ = std::move(result->days);
  Q_EMIT rangeChanged();
}

void ReportsModel::clearRange() {
  // An empty range leaves nothing of the previous one: no total, score or chart shows it.
  range_ = LoadedRange();
  loadedBounds_.reset();
  loadedPastHours_ = ProductiveHours();
  loadedDays_.clear();
  Q_EMIT rangeChanged();
}

void ReportsModel::followToday() {
  const double total = dataStore_.todaySummary().totalScreenTime;
  if (total == lastTodayScreenTime_) return;
  lastTodayScreenTime_ = total;
  // A running load takes the newest today when it publishes.
  if (isLoading()) return;
  if (!updateTodayOnly()) reloadRange();
}

bool ReportsModel::updateTodayOnly() {
  const Date now = clock::now();
  const std::optional<RangeBounds> bounds = rangeBounds(selectedReport_, customStart_, customEnd_, now);
  if (!bounds || !loadedBounds_ || *bounds != *loadedBounds_) return false;
  const QDate today = calendar::localDate(now);
  const RangeBounds& loaded = *bounds;
  const bool changed = dataStore_.pastDays().writtenSince(loadedWriteMark_, [&loaded, today](const QString& text) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    return day.isValid() && day != today && loaded.contains(day);
  });
  if (changed) return false;
  // A range that ends before today does not show it.
  if (!bounds->contains(today)) return true;
  if (range_.summaries.empty()) return false;

  const DailySummary& previous = range_.summaries.back();
  if (previous.hasData() && !range_.scoreHistory.empty()) range_.scoreHistory.pop_back();
  range_.summaries.pop_back();
  range_.summaries.push_back(todayEntry());
  const DailySummary& current = range_.summaries.back();
  if (current.hasData()) range_.scoreHistory.push_back(historyEntry(current, scorePartsOf(current)));
  computeTotals(range_, loadedPastHours_);
  Q_EMIT rangeChanged();
  return true;
}

}  // namespace tamsindor::reports
