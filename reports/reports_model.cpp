#include "reports/reports_model.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <mutex>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/data_store.h"
#include "core/preferences.h"
#include "core/shared_store.h"
#include "core/work_pools.h"
#include "platform/defaults.h"

namespace tamsindor::reports {

namespace {

const QString kDailyPrefix = QStringLiteral("daily_");
const QString kRecordsPrefix = QStringLiteral("macTracker_");
const QString kUnreadableSuffix = QStringLiteral(".unreadable");
const QString kOverridesKey = Preferences::kCategoryOverridesKey;
const QString kMinSessionKey = Preferences::key(Preferences::Preference::minSessionSeconds);
constexpr qsizetype kDayTextLength = 10;  // yyyy-MM-dd

// What a past day's rebuild depends on besides the day's own stored values: the stored
// category overrides and minimum session length, as stored.
struct RebuildInputs {
  std::optional<Defaults::Value> overrides;
  std::optional<Defaults::Value> minSession;

  static RebuildInputs current() {
    Defaults& standard = Defaults::standard();
    return {standard.value(kOverridesKey), standard.value(kMinSessionKey)};
  }
  bool operator==(const RebuildInputs&) const = default;
};

// One past day of a range: rebuilt and scored, or left out.
struct PastDay {
  std::optional<DailySummary> summary;  // none: no readable summary, or no screen time
  FocusScoreBreakdown parts;
  ProductiveHours hours;
};

// The day a stored key belongs to ("daily_2025-03-07", "macTracker_2025-03-07.unreadable"),
// empty for other keys.
QString dayOfKey(const QString& key) {
  QStringView rest;
  if (key.startsWith(kDailyPrefix)) {
    rest = QStringView(key).mid(kDailyPrefix.size());
  } else if (key.startsWith(kRecordsPrefix)) {
    rest = QStringView(key).mid(kRecordsPrefix.size());
    if (rest.endsWith(kUnreadableSuffix)) rest.chop(kUnreadableSuffix.size());
  }
  return rest.size() == kDayTextLength ? rest.toString() : QString();
}

QDate parseDay(const QString& text) { return QDate::fromString(text, Qt::ISODate); }

// One past day as the data store shows it (DataStore::pastDaySummary()): its stored summary,
// or the summary built from its records when that is missing or does not decode, rebuilt with
// the current rules; left out without screen time.
std::shared_ptr<const PastDay> buildPastDay(QDate date) {
  auto day = std::make_shared<PastDay>();
  const QDateTime start = date.startOfDay(Qt::LocalTime);
  if (!start.isValid()) return day;
  std::optional<DailySummary> rebuilt = DataStore::pastDaySummary(Date::fromQDateTime(start), &day->parts);
  // A day with screen time was built from records, so `parts` are scorePartsOf() of it.
  if (!rebuilt || !rebuilt->hasData()) return day;
  day->hours = productiveHours(*rebuilt);
  day->summary = std::move(rebuilt);
  return day;
}

FocusScoreHistory historyEntry(const DailySummary& day, const FocusScoreBreakdown& parts) {
  FocusScoreHistory entry;
  entry.id = newId();
  entry.date = day.date;
  entry.score = day.focusScore;
  entry.breakdown = parts;
  return entry;
}

}  // namespace

// What the model shares with its workers and with the watchers of the stores: the rebuilt past
// days, the record of writes that make them stale, and the bookkeeping of running workers.
struct ReportsModel::Cache {
  struct Entry {
    RebuildInputs inputs;
    uint64_t readAfter = 0;  // the write counter when the day's values were read
    std::shared_ptr<const PastDay> day;
  };

  std::mutex mutex;
  QHash<QString, Entry> days;  // day text -> entry
  // Every write of a day's stored values, or of an input of every rebuild (under the empty
  // text), with the counter value it got.
  uint64_t writeCounter = 0;
  QHash<QString, uint64_t> lastWrite;

  std::atomic<uint64_t> newestSequence{0};
  std::atomic<bool> abandoned{false};
  std::vector<QMetaObject::Connection> connections;

  void noteWrite(const QString& key) {
    QString day = dayOfKey(key);
    if (day.isEmpty() && key != kOverridesKey && key != kMinSessionKey) return;
    std::lock_guard lock(mutex);
    lastWrite.insert(day, ++writeCounter);
  }

  // Whether a past day of `bounds`, or an input of every rebuild, was written after `mark`.
  bool changedSince(uint64_t mark, const RangeBounds& bounds, QDate today) {
    std::lock_guard lock(mutex);
    for (auto it = lastWrite.cbegin(); it != lastWrite.cend(); ++it) {
      if (it.value() <= mark) continue;
      if (it.key().isEmpty()) return true;
      const QDate day = parseDay(it.key());
      if (day.isValid() && day != today && bounds.contains(day)) return true;
    }
    return false;
  }
};

struct ReportsModel::LoadResult {
  RangeBounds bounds;
  uint64_t writeMark = 0;
  std::vector<DailySummary> pastDays;
  std::vector<FocusScoreHistory> pastHistory;
  ProductiveHours pastHours;
};

namespace {

// The worker's part of a load: the stored past days of `bounds` (today excluded), from the
// cache where it still holds them, else read and rebuilt side by side on the pool.
template <typename Cache, typename Result>
std::shared_ptr<Result> loadPastDays(Cache& cache, uint64_t sequence, const RangeBounds& bounds, QDate today) {
  const auto overtaken = [&cache, sequence] {
    return cache.abandoned.load() || cache.newestSequence.load() != sequence;
  };
  auto result = std::make_shared<Result>();
  result->bounds = bounds;
  const RebuildInputs inputs = RebuildInputs::current();
  {
    std::lock_guard lock(cache.mutex);
    result->writeMark = cache.writeCounter;
  }

  // Only the days that are stored: a range of years reads what exists, not every day of it.
  // A day is stored when it has a summary or a record list: either one alone makes the day.
  struct Slot {
    QDate day;
    QString dayText;
    std::shared_ptr<const PastDay> built;
  };
  std::vector<Slot> slots;
  QSet<QString> seen;
  const auto addDaysOf = [&](const Defaults& store, const QString& prefix) {
    for (const QString& key : store.keys(prefix)) {
      // The day's own key only; a copy kept aside as unreadable is no day of its own.
      const QString text = dayOfKey(key);
      if (text.isEmpty() || key.size() != prefix.size() + kDayTextLength || seen.contains(text)) continue;
      const QDate day = parseDay(text);
      if (!day.isValid() || day == today || !bounds.contains(day)) continue;
      seen.insert(text);
      slots.push_back({day, text, nullptr});
    }
  };
  addDaysOf(SharedStore::sharedDefaults(), kDailyPrefix);
  addDaysOf(Defaults::standard(), kRecordsPrefix);
  std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.day < b.day; });

  std::vector<Slot*> missing;
  {
    std::lock_guard lock(cache.mutex);
    for (Slot& slot : slots) {
      const auto found = cache.days.constFind(slot.dayText);
      if (found != cache.days.constEnd() && found->inputs == inputs &&
          cache.lastWrite.value(slot.dayText, 0) <= found->readAfter) {
        slot.built = found->day;
      } else {
        missing.push_back(&slot);
      }
    }
  }
  if (overtaken()) return nullptr;

  // On the parts pool, whose tasks never wait: this worker waits for them, and a pool whose
  // threads all waited for work queued behind them would never finish.
  QtConcurrent::blockingMap(&work::partsPool(), missing, [&overtaken](Slot* slot) {
    if (overtaken()) return;
    slot->built = buildPastDay(slot->day);
  });
  if (overtaken()) return nullptr;
  {
    // An entry written meanwhile is stale at once, by the write record, and never served.
    std::lock_guard lock(cache.mutex);
    for (const Slot* slot : missing) cache.days.insert(slot->dayText, {inputs, result->writeMark, slot->built});
  }

  for (const Slot& slot : slots) {
    if (!slot.built || !slot.built->summary) continue;
    const DailySummary& day = *slot.built->summary;
    result->pastHistory.push_back(historyEntry(day, slot.built->parts));
    result->pastHours.add(slot.built->hours);
  }
  result->pastDays.reserve(result->pastHistory.size() + 1);
  for (const Slot& slot : slots) {
    if (slot.built && slot.built->summary) result->pastDays.push_back(*slot.built->summary);
  }
  return result;
}

}  // namespace

ReportsModel::ReportsModel(DataStore& dataStore, QObject* parent)
    : QObject(parent), dataStore_(dataStore), cache_(std::make_shared<Cache>()) {
  const Date now = clock::now();
  customEnd_ = now;
  customStart_ = calendar::addDays(now, -13).value_or(now);
  lastTodayScreenTime_ = dataStore_.todaySummary().totalScreenTime;

  // Writes are noted on the writing thread, as they happen.
  Defaults& standard = Defaults::standard();
  Defaults& suite = SharedStore::sharedDefaults();
  for (Defaults* store : {&standard, &suite}) {
    if (store == &suite && &suite == &standard) break;
    cache_->connections.push_back(connect(store, &Defaults::valueChanged,
                                          [cache = cache_](const QString& key) { cache->noteWrite(key); }));
  }
  connect(&dataStore_, &DataStore::changed, this, &ReportsModel::followToday);
}

ReportsModel::~ReportsModel() {
  for (const QMetaObject::Connection& connection : cache_->connections) disconnect(connection);
  // Running loads are not waited for: they hold the cache themselves, stop at their next step
  // and publish nothing.
  cache_->abandoned.store(true);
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
  cache_->newestSequence.store(sequence);
  if (!bounds) {
    setLoading(0);
    clearRange();
    promise->finish();
    return future;
  }
  setLoading(sequence);

  const QDate today = calendar::localDate(now);
  const QPointer<ReportsModel> self(this);
  static_cast<void>(QtConcurrent::run(&work::loadPool(), [cache = cache_, sequence, bounds = *bounds, today, self,
                                                          promise] {
    std::shared_ptr<LoadResult> result;
    try {
      result = loadPastDays<Cache, LoadResult>(*cache, sequence, bounds, today);
    } catch (const std::exception&) {
      result.reset();  // a load that cannot finish leaves the published range as it is
    }
    // The model may be gone by the time this runs: it is looked for on the main thread, where
    // it is destroyed. An abandoned load's promise goes unfinished, which cancels its future.
    if (!cache->abandoned.load()) {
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

  {
    // Keep the rebuilt days of this range only.
    std::lock_guard lock(cache_->mutex);
    const RangeBounds& bounds = result->bounds;
    cache_->days.removeIf([&bounds](const auto& entry) { return !bounds.contains(parseDay(entry.key())); });
  }
  Q_EMIT rangeChanged();
}

void ReportsModel::clearRange() {
  // An empty range leaves nothing of the previous one: no total, score or chart shows it.
  range_ = LoadedRange();
  loadedBounds_.reset();
  loadedPastHours_ = ProductiveHours();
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
  if (cache_->changedSince(loadedWriteMark_, *bounds, today)) return false;
  // A range that ends before today does not show it.
  if (!bounds->contains(today)) return true;
  if (range_.summaries.empty()) return false;

  const DailySummary& previous = range_.summaries.back();
  if (previous.hasData() && !range_.scoreHistory.empty()) range_.scoreHistory.pop_back();
  range_.summaries.back() = todayEntry();
  const DailySummary& current = range_.summaries.back();
  if (current.hasData()) range_.scoreHistory.push_back(historyEntry(current, scorePartsOf(current)));
  computeTotals(range_, loadedPastHours_);
  Q_EMIT rangeChanged();
  return true;
}

}  // namespace tamsindor::reports
