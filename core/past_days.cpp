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
// Decoded where it lies in the store: a heavy day's list is some hundreds of kilobytes.
std::optional<std::vector<AppUsageRecord>> recordListUnder(const Defaults& standard, const QString& key) {
  std::optional<std::vector<AppUsageRecord>> records;
  standard.readDataValue(key, [&records](const QByteArray& data) { records = codec::decodeRecordsSharingTexts(data); });
  return records;
}

// The four score parts of a summary: from its records and their switches when it has records,
// else from its stored totals.
FocusScoreBreakdown partsOf(const DailySummary& summary) {
  if (summary.appUsageRecords.empty()) return breakdownFromSummary(summary);
  return focusScoreParts(summary.appUsageRecords, contextSwitchEvents(summary.appUsageRecords));
}

// `day` built from re-filed records: its summary, parts and hours, and the records themselves
// when asked for.
void buildFrom(Defaults& standard, PastDay& day, std::vector<AppUsageRecord> refiled, Date date, bool keepRecords) {
  FocusScoreBreakdown parts;
  // The records are given up to the summary unless the day keeps them as they are.
  day.summary = keepRecords ? SummaryBuilder::buildDailySummary(refiled, date, standard, parts)
                            : SummaryBuilder::buildDailySummary(std::move(refiled), date, standard, parts);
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

std::optional<Date> WrittenDay::summaryDate(const QString& summaryKey) const {
  std::lock_guard lock(mutex_);
  if (!entry_ || entry_->summaryKey != summaryKey) return std::nullopt;
  return entry_->built.date;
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
  if (days_.settingsWrittenSince(stamp)) return std::nullopt;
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
  if (days_.settingsWrittenSince(stamp)) return std::nullopt;
  return built;
}

bool WrittenDay::stands(const QString& summaryKey, const QString& recordsKey) const {
  uint64_t stamp = 0;
  {
    std::lock_guard lock(mutex_);
    if (!entry_ || entry_->summaryKey != summaryKey || entry_->recordsKey != recordsKey) return false;
    stamp = entry_->stamp;
  }
  return !days_.settingsWrittenSince(stamp);
}

PastDay PastDays::read(Date date, Detail detail) {
  Defaults& standard = stores_.standard();
  PastDay day;
  const bool keepRecords = detail == Detail::withRecordList;
  const QString summaryKey = calendar::dailySummaryKey(date);
  const QString recordsKey = calendar::trackerDayKey(date);

  // The day the tracker wrote a moment ago rebuilds to what it built, unless changed since.
  if (!keepRecords) {
    if (std::optional<DailySummary> written = written_.rebuilt(summaryKey, recordsKey);
        written && written->hasData()) {
      day.storedDate = written->date;
      day.summary = std::move(*written);
      day.summary.id = newId();
      day.parts = partsOf(day.summary);
      day.hours = productiveHours(day.summary);
      return day;
    }
  }

  // Each value is read once and decoded where it lies in the store. The record list comes first:
  // whether the summary decodes or not, the day is nearly always rebuilt from it.
  std::optional<std::vector<AppUsageRecord>> records = recordListUnder(standard, recordsKey);
  std::optional<DailySummary> stored;
  // The summary's bytes, copied only for a day that needs more of it than its check.
  QByteArray data;
  stores_.suite().readDataValue(summaryKey, [&](const QByteArray& inPlace) {
    // Checked in full, so that it decodes exactly when loadDailySummary() would read it, but its
    // records are left unbuilt: the day's record list usually stands in for them.
    stored = codec::decodeDailySummaryCheckingRecords(inPlace);
    if (stored && (!stored->hasData() || !records || calendar::trackerDayKey(stored->date) != recordsKey)) {
      data = QByteArray(inPlace.constData(), inPlace.size());
    }
  });

  if (!stored) {
    // A summary lost (removed, or never written when its store failed) while the day's records
    // survived: the day is built from the records instead.
    if (!records || records->empty()) {
      if (keepRecords) day.hasRecordList = true;
      return day;
    }
    const Date dayStart = calendar::startOfDay(date);
    day.storedDate = dayStart;
    buildFrom(standard, day, Categorizer::recategorize(std::move(*records), standard), dayStart, keepRecords);
    return day;
  }

  day.storedDate = stored->date;
  if (!stored->hasData()) {
    // A day without screen time is kept as stored, records and all.
    std::optional<DailySummary> whole = codec::decodeDailySummary(data);
    if (!whole) return PastDay();  // not reached: it decoded a moment ago
    day.summary = std::move(*whole);
    if (keepRecords) {
      day.recordList = Categorizer::recategorize(records ? *records : day.summary.appUsageRecords, standard);
      day.hasRecordList = true;
    }
    return day;
  }

  // The records of the day the summary names (nearly always the one asked for). A missing or
  // unreadable record list falls back to the records kept in the summary.
  if (const QString storedKey = calendar::trackerDayKey(stored->date); storedKey != recordsKey) {
    records = recordListUnder(standard, storedKey);
  }
  if (!records) {
    std::optional<DailySummary> whole = codec::decodeDailySummarySharingTexts(data);
    if (!whole) return PastDay();  // not reached: it decoded a moment ago
    records = std::move(whole->appUsageRecords);
  }
  buildFrom(standard, day, Categorizer::recategorize(std::move(*records), standard), stored->date, keepRecords);
  return day;
}

StoredDayScore PastDays::readStoredScore(Date date) const {
  Defaults& standard = stores_.standard();
  StoredDayScore score;
  // As SharedStore::loadDailySummary() reads it; only the score is kept.
  std::optional<DailySummary> summary;
  stores_.suite().readDataValue(calendar::dailySummaryKey(date), [&summary](const QByteArray& data) {
    summary = codec::decodeDailySummarySharingTexts(data);
  });
  if (!summary) {
    std::optional<std::vector<AppUsageRecord>> records = recordListUnder(standard, calendar::trackerDayKey(date));
    if (!records || records->empty()) return score;
    FocusScoreBreakdown parts;
    summary = SummaryBuilder::buildDailySummary(Categorizer::recategorize(std::move(*records), standard),
                                                calendar::startOfDay(date), standard, parts);
  }
  score.storedDate = summary->date;
  if (summary->hasData()) score.parts = partsOf(*summary);
  return score;
}

PastDays::PastDays(const Stores& stores) : stores_(stores) {
  Defaults* watched[2] = {&stores_.standard(), &stores_.suiteStore()};
  for (int i = 0; i < 2; ++i) {
    if (i == 1 && watched[1] == watched[0]) continue;
    // Direct: the write is noted on the writing thread, before the writer goes on.
    connections_[i] = QObject::connect(watched[i], &Defaults::valueChanged,
                                       [this](const QString& key) { noteWrite(key); });
  }
}

PastDays::~PastDays() {
  for (QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
}

std::shared_ptr<const PastDay> PastDays::find(Date date, Detail detail) {
  const Defaults* suite = suiteInUse();
  const Date todayStart = calendar::startOfDay(clock::now());
  const QString text = calendar::dayText(date);
  std::lock_guard lock(mutex_);
  checkLocked(suite, todayStart);
  const auto found = entries_.find(text);
  if (found == entries_.end()) return nullptr;
  std::shared_ptr<const PastDay> day = found->second.day.lock();
  if (day && detail == Detail::withRecordList && !day->hasRecordList) return nullptr;
  return day;
}

std::shared_ptr<const PastDay> PastDays::day(Date date, Detail detail) {
  if (std::shared_ptr<const PastDay> kept = find(date, detail)) return kept;
  const Defaults* suite = suiteInUse();
  const Date todayStart = calendar::startOfDay(clock::now());
  const QString text = calendar::dayText(date);
  uint64_t stampAtRead = 0;
  {
    std::lock_guard lock(mutex_);
    checkLocked(suite, todayStart);
    stampAtRead = sequence_;
  }
  auto made = std::make_shared<const PastDay>(read(date, detail));
  std::lock_guard lock(mutex_);
  checkLocked(suite, todayStart);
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
  const Defaults* suite = suiteInUse();
  const Date todayStart = calendar::startOfDay(clock::now());
  const QString text = calendar::dayText(date);
  std::lock_guard lock(mutex_);
  checkLocked(suite, todayStart);
  const auto found = entries_.find(text);
  if (found == entries_.end()) return std::nullopt;
  return found->second.score;
}

std::vector<std::optional<StoredDayScore>> PastDays::findStoredScores(const std::vector<QString>& dayTexts) {
  const Defaults* suite = suiteInUse();
  const Date todayStart = calendar::startOfDay(clock::now());
  std::vector<std::optional<StoredDayScore>> scores(dayTexts.size());
  std::lock_guard lock(mutex_);
  checkLocked(suite, todayStart);
  for (size_t i = 0; i < dayTexts.size(); ++i) {
    const auto found = entries_.find(dayTexts[i]);
    if (found != entries_.end()) scores[i] = found->second.score;
  }
  return scores;
}

StoredDayScore PastDays::storedScore(Date date) {
  const Defaults* suite = suiteInUse();
  const Date todayStart = calendar::startOfDay(clock::now());
  const QString text = calendar::dayText(date);
  uint64_t stampAtRead = 0;
  {
    std::lock_guard lock(mutex_);
    checkLocked(suite, todayStart);
    const auto found = entries_.find(text);
    if (found != entries_.end() && found->second.score) return *found->second.score;
    stampAtRead = sequence_;
  }
  StoredDayScore score = readStoredScore(date);
  std::lock_guard lock(mutex_);
  checkLocked(suite, todayStart);
  if (!writtenSinceLocked(text, stampAtRead)) entries_[text].score = score;
  return score;
}

uint64_t PastDays::stamp() {
  const Defaults* suite = suiteInUse();
  const Date todayStart = calendar::startOfDay(clock::now());
  std::lock_guard lock(mutex_);
  checkLocked(suite, todayStart);
  return sequence_;
}

bool PastDays::settingsWrittenSince(uint64_t stamp) {
  const Defaults* suite = suiteInUse();
  std::lock_guard lock(mutex_);
  followSuiteLocked(suite);
  return settingsWrittenAt_ > stamp;
}

bool PastDays::writtenSince(uint64_t stamp, const std::function<bool(const QString&)>& affects) {
  const Defaults* suite = suiteInUse();
  const Date todayStart = calendar::startOfDay(clock::now());
  std::lock_guard lock(mutex_);
  checkLocked(suite, todayStart);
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

void PastDays::clearDeleted() {
  written_.forget(QString());
  clear();
}

void PastDays::clearUnlessGeneration(int64_t generation) {
  // Held while the days go, so that no other caller takes them for current meanwhile.
  std::lock_guard lock(clearedMutex_);
  if (clearGeneration_ == generation) return;
  clearGeneration_ = generation;
  clearDeleted();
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
  written_.forget(key);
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

void PastDays::checkLocked(const Defaults* suite, Date todayStart) {
  followSuiteLocked(suite);
  if (todayStart == todayStart_) return;
  // A day's rebuild is scored against today: another today starts afresh.
  clearLocked();
  todayStart_ = todayStart;
}

void PastDays::followSuiteLocked(const Defaults* suite) {
  if (suite == suite_) return;
  // The suite opened (or the first call): days read from the standard defaults in its place
  // are another store's days.
  const bool first = suite_ == nullptr;
  suite_ = suite;
  if (first) return;
  written_.forget(QString());
  clearLocked();
  settingsWrittenAt_ = sequence_;
}

}  // namespace tamsindor
