/*
 * Keeps days already built, so a load can skip reading and rebuilding them: the tracker's last
 * flush in one memo, past days in another. Writes to the current stores arrive as keys, raise one
 * sequence number and drop what the key can change. A reader takes a stamp of that number before
 * it reads stored values, and its result counts only while no write that matters has a higher
 * number. The past-day lock may be held while the memo's lock is taken, never the reverse.
 */
#include "core/day_cache.h"

#include <QObject>

#include "core/preferences.h"
#include "core/shared_store.h"
#include "platform/defaults.h"

namespace tamsindor {

namespace {

const QLatin1String kDailyPrefix("daily_");
const QLatin1String kRecordsPrefix("macTracker_");
// A day's text: "yyyy-MM-dd" (a year before 1 or after 9999 makes it longer).
constexpr qsizetype kDayTextLength = 10;

// The day text a key of a day's stored values names ("daily_D", "macTracker_D",
// "macTracker_D.unreadable"), else empty.
QString dayOfKey(const QString& key) {
  QStringView rest;
  if (key.startsWith(kDailyPrefix)) {
    rest = QStringView(key).mid(kDailyPrefix.size());
  } else if (key.startsWith(kRecordsPrefix)) {
    rest = QStringView(key).mid(kRecordsPrefix.size());
  } else {
    return {};
  }
  const qsizetype dot = rest.indexOf(QLatin1Char('.'));
  if (dot >= 0) rest = rest.left(dot);
  // Copied out because `rest` only points into `key`. A bare prefix gives an empty text, which
  // noteWrite() takes as no day.
  return rest.isEmpty() ? QString() : rest.toString();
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
  // The record list matches by prefix, so a write of its ".unreadable" companion drops the entry
  // too; the summary key must match whole.
  if (entry_ && (key.isEmpty() || key == entry_->summaryKey || key.startsWith(entry_->recordsKey))) entry_.reset();
}

std::optional<DailySummary> WrittenDay::summary(const QString& summaryKey) const {
  std::lock_guard lock(mutex_);
  // The settings are not asked about: editing them changes what a rebuild gives, not the summary
  // as stored.
  if (!entry_ || entry_->summaryKey != summaryKey) return std::nullopt;
  return entry_->built;
}

std::optional<DailySummary> WrittenDay::rebuilt(const QString& summaryKey, const QString& recordsKey) const {
  std::optional<DailySummary> built;
  uint64_t stamp = 0;
  {
    // The lock ends with this block. The settings check below takes the cache's lock and may call
    // forget() on this object, which would deadlock if mutex_ were still held.
    std::lock_guard lock(mutex_);
    if (!entry_ || entry_->summaryKey != summaryKey || entry_->recordsKey != recordsKey) return std::nullopt;
    built = entry_->built;
    stamp = entry_->stamp;
  }
  if (PastDayCache::shared().settingsWrittenSince(stamp)) return std::nullopt;
  return built;
}

std::optional<DailySummary> WrittenDay::rebuiltFromItself(const QString& summaryKey) const {
  std::optional<DailySummary> built;
  uint64_t stamp = 0;
  {
    std::lock_guard lock(mutex_);
    // No records key is needed, as this rebuild starts from the summary's own records.
    if (!entry_ || entry_->summaryKey != summaryKey || !entry_->rebuildsToItself) return std::nullopt;
    built = entry_->built;
    stamp = entry_->stamp;
  }
  if (PastDayCache::shared().settingsWrittenSince(stamp)) return std::nullopt;
  return built;
}

bool WrittenDay::stands(const QString& summaryKey, const QString& recordsKey) const {
  uint64_t stamp = 0;
  {
    std::lock_guard lock(mutex_);
    if (!entry_ || entry_->summaryKey != summaryKey || entry_->recordsKey != recordsKey) return false;
    stamp = entry_->stamp;
  }
  return !PastDayCache::shared().settingsWrittenSince(stamp);
}

PastDayCache& PastDayCache::shared() {
  static PastDayCache* const cache = new PastDayCache;  // never destroyed: used from any thread
  return *cache;
}

uint64_t PastDayCache::stamp() {
  const Stores stores = currentStores();
  std::lock_guard lock(mutex_);
  // Watching starts before the number is handed out, so a later write is sure to count: with stamp
  // 7, the write becomes 8 and insert() refuses what was read.
  watchLocked(stores);
  return sequence_;
}

std::optional<PastDayCache::Entry> PastDayCache::find(const QString& day, Date todayStart) {
  const Stores stores = currentStores();
  std::lock_guard lock(mutex_);
  watchLocked(stores);
  if (todayStart != todayStart_) {
    clearLocked();
    todayStart_ = todayStart;
    return std::nullopt;
  }
  const auto found = entries_.find(day);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void PastDayCache::insert(const QString& day, Date todayStart, uint64_t stampAtRead, Entry entry) {
  const Stores stores = currentStores();
  std::lock_guard lock(mutex_);
  watchLocked(stores);
  // The clearing moves everyDayWrittenAt_ past stamps handed out before it, so the entry passed in
  // here is refused as well.
  if (todayStart != todayStart_) {
    clearLocked();
    todayStart_ = todayStart;
  }
  if (everyDayWrittenAt_ > stampAtRead) return;
  const auto written = dayWrittenAt_.find(day);
  if (written != dayWrittenAt_.end() && written->second > stampAtRead) return;
  entries_.insert_or_assign(day, std::move(entry));
}

bool PastDayCache::settingsWrittenSince(uint64_t stampAtRead) {
  const Stores stores = currentStores();
  std::lock_guard lock(mutex_);
  watchLocked(stores);
  return settingsWrittenAt_ > stampAtRead;
}

// Leaves settingsWrittenAt_ alone, so the tracker's last flush still stands.
void PastDayCache::clear() {
  std::lock_guard lock(mutex_);
  clearLocked();
}

// The per-day numbers can go because everyDayWrittenAt_ is now at least as high as each of them.
void PastDayCache::clearLocked() {
  ++sequence_;
  everyDayWrittenAt_ = sequence_;
  entries_.clear();
  dayWrittenAt_.clear();
}

void PastDayCache::noteWrite(const QString& key) {
  WrittenDay::shared().forget(key);
  const QString day = dayOfKey(key);
  const bool everyDay =
      day.isEmpty() && (key.startsWith(Preferences::kCategoryOverridesKey) ||
                        Preferences::preferenceOf(key) == Preferences::Preference::minSessionSeconds);
  if (day.isEmpty() && !everyDay) return;
  std::lock_guard lock(mutex_);
  if (everyDay) {
    clearLocked();
    settingsWrittenAt_ = sequence_;
    return;
  }
  // Counted even when the day has no entry: a load may have read the old values and not yet called
  // insert().
  ++sequence_;
  dayWrittenAt_.insert_or_assign(day, sequence_);
  entries_.erase(day);
}

void PastDayCache::forget(const Defaults* store) {
  WrittenDay::shared().forget(QString());
  std::lock_guard lock(mutex_);
  for (const Defaults*& watched : watched_) {
    // A new store could be created at the same address; the null makes watchLocked() connect to it
    // afresh.
    if (watched == store) watched = nullptr;
  }
  clearLocked();
  settingsWrittenAt_ = sequence_;
}

PastDayCache::Stores PastDayCache::currentStores() {
  // Asked outside the cache's lock: the stores take their own lock, and one being destroyed
  // under it calls forget().
  return {&Defaults::standard(), &SharedStore::sharedDefaults()};
}

void PastDayCache::watchLocked(const Stores& stores) {
  if (stores[0] == watched_[0] && stores[1] == watched_[1]) return;
  for (QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
  WrittenDay::shared().forget(QString());
  clearLocked();
  // Also turns down a flush summary that a reader copied out just before the stores changed.
  settingsWrittenAt_ = sequence_;
  for (int i = 0; i < 2; ++i) {
    watched_[i] = stores[i];
    // One store in both roles needs one set of connections, or each write would be noted twice.
    if (i == 1 && stores[1] == stores[0]) continue;
    // Direct: the write is noted on the writing thread, before the writer goes on.
    connections_[2 * i] = QObject::connect(stores[i], &Defaults::valueChanged,
                                           [this](const QString& key) { noteWrite(key); });
    // Entries made from a store that is gone would be another store's days.
    connections_[2 * i + 1] = QObject::connect(stores[i], &QObject::destroyed,
                                               [this, store = stores[i]] { forget(store); });
  }
}

}  // namespace tamsindor
