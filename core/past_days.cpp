#include "core/past_days.h"

#include <QObject>

#include "core/analytics.h"
#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/preferences.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "platform/defaults.h"

namespace tamsindor {

namespace {

// The record list under `key`, decoded; none when it is missing or does not decode. Its records
// share one copy of each text: a day names a few hundred applications in thousands of records.
std::optional<std::vector<AppUsageRecord>> recordListUnder(const QString& key) {
  const std::optional<QByteArray> data = Defaults::standard().dataValue(key);
  if (!data) return std::nullopt;
  return codec::decodeRecordsSharingTexts(*data);
}

// The four score parts of a summary: from its records and their switches when it has records,
// else from its stored totals.
FocusScoreBreakdown partsOf(const DailySummary& summary) {
  if (summary.appUsageRecords.empty()) return breakdownFromSummary(summary);
  return focusScoreParts(summary.appUsageRecords, contextSwitchEvents(summary.appUsageRecords));
}

// `day` built from re-filed records: its summary, parts and hours, and the records themselves
// when asked for.
void buildFrom(PastDay& day, std::vector<AppUsageRecord> refiled, Date date, bool keepRecords) {
  FocusScoreBreakdown parts;
  // The records are given up to the summary unless the day keeps them as they are.
  day.summary = keepRecords ? SummaryBuilder::buildDailySummary(refiled, date, parts)
                            : SummaryBuilder::buildDailySummary(std::move(refiled), date, parts);
  if (day.summary.hasData()) {
    day.parts = parts;
    day.hours = productiveHours(day.summary);
  }
  if (keepRecords) {
    day.recordList = std::move(refiled);
    day.hasRecordList = true;
  }
}

}  // namespace

WrittenDay& WrittenDay::shared() {
  static WrittenDay* const memo = new WrittenDay;  // never destroyed: used from any thread
  return *memo;
}

void WrittenDay::remember(Entry entry) {
  std::lock_guard lock(mutex_);
  entry_ = std::move(entry);
}

void WrittenDay::forget(const QString& key) {
  std::lock_guard lock(mutex_);
  if (entry_ && (key.isEmpty() || key == entry_->summaryKey || key.startsWith(entry_->recordsKey))) entry_.reset();
}

std::optional<DailySummary> WrittenDay::summary(const QString& summaryKey) const {
  std::lock_guard lock(mutex_);
  if (!entry_ || entry_->summaryKey != summaryKey) return std::nullopt;
  return entry_->built;
}

std::optional<DailySummary> WrittenDay::rebuilt(const QString& summaryKey, const QString& recordsKey) const {
  std::optional<DailySummary> built;
  uint64_t stamp = 0;
  {
    std::lock_guard lock(mutex_);
    if (!entry_ || entry_->summaryKey != summaryKey || entry_->recordsKey != recordsKey) return std::nullopt;
    built = entry_->built;
    stamp = entry_->stamp;
  }
  if (PastDays::shared().settingsWrittenSince(stamp)) return std::nullopt;
  return built;
}

std::optional<DailySummary> WrittenDay::rebuiltFromItself(const QString& summaryKey) const {
  std::optional<DailySummary> built;
  uint64_t stamp = 0;
  {
    std::lock_guard lock(mutex_);
    if (!entry_ || entry_->summaryKey != summaryKey || !entry_->rebuildsToItself) return std::nullopt;
    built = entry_->built;
    stamp = entry_->stamp;
  }
  if (PastDays::shared().settingsWrittenSince(stamp)) return std::nullopt;
  return built;
}

bool WrittenDay::stands(const QString& summaryKey, const QString& recordsKey) const {
  uint64_t stamp = 0;
  {
    std::lock_guard lock(mutex_);
    if (!entry_ || entry_->summaryKey != summaryKey || entry_->recordsKey != recordsKey) return false;
    stamp = entry_->stamp;
  }
  return !PastDays::shared().settingsWrittenSince(stamp);
}

PastDay PastDays::read(Date date, Detail detail) {
  PastDay day;
  const bool keepRecords = detail == Detail::withRecordList;
  const QString summaryKey = calendar::dailySummaryKey(date);
  const QString recordsKey = calendar::trackerDayKey(date);

  // The day the tracker wrote a moment ago rebuilds to what it built, unless changed since.
  if (!keepRecords) {
    if (std::optional<DailySummary> written = WrittenDay::shared().rebuilt(summaryKey, recordsKey);
        written && written->hasData()) {
      day.storedDate = written->date;
      day.summary = std::move(*written);
      day.summary.id = newId();
      day.parts = partsOf(day.summary);
      day.hours = productiveHours(day.summary);
      return day;
    }
  }

  const std::optional<QByteArray> data = SharedStore::sharedDefaults().dataValue(summaryKey);
  // Checked in full, so that it decodes exactly when loadDailySummary() would read it, but its
  // records are left unbuilt: the day's record list usually stands in for them.
  std::optional<DailySummary> stored;
  if (data) stored = codec::decodeDailySummaryCheckingRecords(*data);

  if (!stored) {
    // A summary lost (removed, or never written when its store failed) while the day's records
    // survived: the day is built from the records instead.
    std::optional<std::vector<AppUsageRecord>> records = recordListUnder(recordsKey);
    if (!records || records->empty()) {
      if (keepRecords) day.hasRecordList = true;
      return day;
    }
    const Date dayStart = calendar::startOfDay(date);
    day.storedDate = dayStart;
    buildFrom(day, Categorizer::recategorize(std::move(*records)), dayStart, keepRecords);
    return day;
  }

  day.storedDate = stored->date;
  if (!stored->hasData()) {
    // A day without screen time is kept as stored, records and all.
    std::optional<DailySummary> whole = codec::decodeDailySummary(*data);
    if (!whole) return PastDay();  // not reached: it decoded a moment ago
    day.summary = std::move(*whole);
    if (keepRecords) {
      std::optional<std::vector<AppUsageRecord>> records = recordListUnder(recordsKey);
      day.recordList = Categorizer::recategorize(records ? *records : day.summary.appUsageRecords);
      day.hasRecordList = true;
    }
    return day;
  }

  // A missing or unreadable record list falls back to the records kept in the summary.
  std::optional<std::vector<AppUsageRecord>> records = recordListUnder(calendar::trackerDayKey(stored->date));
  if (!records) {
    std::optional<DailySummary> whole = codec::decodeDailySummarySharingTexts(*data);
    if (!whole) return PastDay();  // not reached: it decoded a moment ago
    records = std::move(whole->appUsageRecords);
  }
  buildFrom(day, Categorizer::recategorize(std::move(*records)), stored->date, keepRecords);
  return day;
}

StoredDayScore PastDays::readStoredScore(Date date) {
  StoredDayScore score;
  // As SharedStore::loadDailySummary() reads it; only the score is kept.
  std::optional<DailySummary> summary;
  if (const std::optional<QByteArray> data = SharedStore::sharedDefaults().dataValue(calendar::dailySummaryKey(date))) {
    summary = codec::decodeDailySummarySharingTexts(*data);
  }
  if (!summary) {
    std::optional<std::vector<AppUsageRecord>> records = recordListUnder(calendar::trackerDayKey(date));
    if (!records || records->empty()) return score;
    FocusScoreBreakdown parts;
    summary = SummaryBuilder::buildDailySummary(Categorizer::recategorize(std::move(*records)),
                                                calendar::startOfDay(date), parts);
  }
  score.storedDate = summary->date;
  if (summary->hasData()) score.parts = partsOf(*summary);
  return score;
}

PastDays& PastDays::shared() {
  static PastDays* const days = new PastDays;  // never destroyed: used from any thread
  return *days;
}

std::shared_ptr<const PastDay> PastDays::find(Date date, Detail detail) {
  const Stores stores = currentStores();
  const Date todayStart = calendar::startOfDay(clock::now());
  const QString text = calendar::dayText(date);
  std::lock_guard lock(mutex_);
  checkLocked(stores, todayStart);
  const auto found = entries_.find(text);
  if (found == entries_.end()) return nullptr;
  std::shared_ptr<const PastDay> day = found->second.day.lock();
  if (day && detail == Detail::withRecordList && !day->hasRecordList) return nullptr;
  return day;
}

std::shared_ptr<const PastDay> PastDays::day(Date date, Detail detail) {
  if (std::shared_ptr<const PastDay> kept = find(date, detail)) return kept;
  const Stores stores = currentStores();
  const Date todayStart = calendar::startOfDay(clock::now());
  const QString text = calendar::dayText(date);
  uint64_t stampAtRead = 0;
  {
    std::lock_guard lock(mutex_);
    checkLocked(stores, todayStart);
    stampAtRead = sequence_;
  }
  auto made = std::make_shared<const PastDay>(read(date, detail));
  std::lock_guard lock(mutex_);
  checkLocked(stores, todayStart);
  // Something written while the day was read may not be in it: handed out, never kept.
  if (writtenSinceLocked(text, stampAtRead)) return made;
  Entry& entry = entries_[text];
  // Another reader may have kept the day meanwhile: the first stays, so that readers share it.
  if (std::shared_ptr<const PastDay> kept = entry.day.lock();
      kept && (detail == Detail::summary || kept->hasRecordList)) {
    return kept;
  }
  entry.day = made;
  return made;
}

std::optional<StoredDayScore> PastDays::findStoredScore(Date date) {
  const Stores stores = currentStores();
  const Date todayStart = calendar::startOfDay(clock::now());
  const QString text = calendar::dayText(date);
  std::lock_guard lock(mutex_);
  checkLocked(stores, todayStart);
  const auto found = entries_.find(text);
  if (found == entries_.end()) return std::nullopt;
  return found->second.score;
}

std::vector<std::optional<StoredDayScore>> PastDays::findStoredScores(const std::vector<QString>& dayTexts) {
  const Stores stores = currentStores();
  const Date todayStart = calendar::startOfDay(clock::now());
  std::vector<std::optional<StoredDayScore>> scores(dayTexts.size());
  std::lock_guard lock(mutex_);
  checkLocked(stores, todayStart);
  for (size_t i = 0; i < dayTexts.size(); ++i) {
    const auto found = entries_.find(dayTexts[i]);
    if (found != entries_.end()) scores[i] = found->second.score;
  }
  return scores;
}

StoredDayScore PastDays::storedScore(Date date) {
  const Stores stores = currentStores();
  const Date todayStart = calendar::startOfDay(clock::now());
  const QString text = calendar::dayText(date);
  uint64_t stampAtRead = 0;
  {
    std::lock_guard lock(mutex_);
    checkLocked(stores, todayStart);
    const auto found = entries_.find(text);
    if (found != entries_.end() && found->second.score) return *found->second.score;
    stampAtRead = sequence_;
  }
  StoredDayScore score = readStoredScore(date);
  std::lock_guard lock(mutex_);
  checkLocked(stores, todayStart);
  if (!writtenSinceLocked(text, stampAtRead)) entries_[text].score = score;
  return score;
}

uint64_t PastDays::stamp() {
  const Stores stores = currentStores();
  const Date todayStart = calendar::startOfDay(clock::now());
  std::lock_guard lock(mutex_);
  checkLocked(stores, todayStart);
  return sequence_;
}

bool PastDays::settingsWrittenSince(uint64_t stamp) {
  const Stores stores = currentStores();
  std::lock_guard lock(mutex_);
  watchLocked(stores);
  return settingsWrittenAt_ > stamp;
}

bool PastDays::writtenSince(uint64_t stamp, const std::function<bool(const QString&)>& affects) {
  const Stores stores = currentStores();
  const Date todayStart = calendar::startOfDay(clock::now());
  std::lock_guard lock(mutex_);
  checkLocked(stores, todayStart);
  if (everyDayWrittenAt_ > stamp) return true;
  for (const auto& [text, writtenAt] : dayWrittenAt_) {
    if (writtenAt > stamp && affects(text)) return true;
  }
  return false;
}

void PastDays::clear() {
  std::lock_guard lock(mutex_);
  clearLocked();
}

void PastDays::clearLocked() {
  ++sequence_;
  everyDayWrittenAt_ = sequence_;
  entries_.clear();
  dayWrittenAt_.clear();
}

bool PastDays::writtenSinceLocked(const QString& dayText, uint64_t stamp) const {
  if (everyDayWrittenAt_ > stamp) return true;
  const auto written = dayWrittenAt_.find(dayText);
  return written != dayWrittenAt_.end() && written->second > stamp;
}

void PastDays::noteWrite(const QString& key) {
  WrittenDay::shared().forget(key);
  const QString day = calendar::dayTextOfKey(key);
  const bool everyDay = day.isEmpty() && Preferences::invalidatesDerivedDays(key);
  if (day.isEmpty() && !everyDay) return;
  std::lock_guard lock(mutex_);
  if (everyDay) {
    clearLocked();
    settingsWrittenAt_ = sequence_;
    return;
  }
  ++sequence_;
  dayWrittenAt_.insert_or_assign(day, sequence_);
  entries_.erase(day);
}

void PastDays::forget(const Defaults* store) {
  WrittenDay::shared().forget(QString());
  std::lock_guard lock(mutex_);
  for (const Defaults*& watched : watched_) {
    if (watched == store) watched = nullptr;
  }
  clearLocked();
  settingsWrittenAt_ = sequence_;
}

PastDays::Stores PastDays::currentStores() {
  // Asked outside the lock: the stores take their own lock, and one being destroyed under it
  // calls forget().
  return {&Defaults::standard(), &SharedStore::sharedDefaults()};
}

void PastDays::checkLocked(const Stores& stores, Date todayStart) {
  watchLocked(stores);
  if (todayStart == todayStart_) return;
  // A day's rebuild is scored against today: another today starts afresh.
  clearLocked();
  todayStart_ = todayStart;
}

void PastDays::watchLocked(const Stores& stores) {
  if (stores[0] == watched_[0] && stores[1] == watched_[1]) return;
  for (QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
  WrittenDay::shared().forget(QString());
  clearLocked();
  settingsWrittenAt_ = sequence_;
  for (int i = 0; i < 2; ++i) {
    watched_[i] = stores[i];
    if (i == 1 && stores[1] == stores[0]) continue;
    // Direct: the write is noted on the writing thread, before the writer goes on.
    connections_[2 * i] = QObject::connect(stores[i], &Defaults::valueChanged,
                                           [this](const QString& key) { noteWrite(key); });
    // Days made from a store that is gone would be another store's days.
    connections_[2 * i + 1] = QObject::connect(stores[i], &QObject::destroyed,
                                               [this, store = stores[i]] { forget(store); });
  }
}

}  // namespace tamsindor
