#pragma once
// The past days a load has already rebuilt, kept for the next load. A past day's rebuild reads
// only its own stored summary and record list, the category overrides and the minimum session
// length, so an entry stays right until one of those is written through this process's stores
// (a tracker write, a clearing, an override or setting edit) or the day turns; each of those
// drops the entries it can change. Safe from any thread.
#include <QMetaObject>
#include <QString>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "core/model.h"

namespace tamsindor {

class Defaults;

// What the tracker wrote for its day at its last flush: the summary it built, which is what
// reading and rebuilding that stored day gives (the stored values decode to what was encoded)
// until either of the day's two values is written again or an override or minimum-session edit
// comes. A load takes it instead of reading, decoding and rebuilding the day. Safe from any
// thread.
class WrittenDay {
 public:
  struct Entry {
    QString summaryKey;
    QString recordsKey;
    DailySummary built;
    uint64_t stamp = 0;  // PastDayCache::stamp() before the tracker read the settings
    // Building a summary again from `built`'s own records gives `built` back (but its id): true
    // when every record the tracker built it from has finite instants and a duration of exactly
    // its end minus its start, so merging again finds nothing to merge or drop.
    bool rebuildsToItself = false;
  };
  static WrittenDay& shared();
  // Called right after both values were written.
  void remember(Entry entry);
  // The stored summary under `summaryKey`, when the tracker wrote it and nothing since.
  std::optional<DailySummary> summary(const QString& summaryKey) const;
  // That summary rebuilt, when the record list under `recordsKey` is also the tracker's and the
  // settings are unchanged.
  std::optional<DailySummary> rebuilt(const QString& summaryKey, const QString& recordsKey) const;
  // The summary built again from its own re-filed records, when that is known to give it back.
  std::optional<DailySummary> rebuiltFromItself(const QString& summaryKey) const;
  // Whether both values the tracker last wrote under these keys still stand as written, with
  // the settings that built the summary unchanged since: writing the same record list again
  // would store what is there already.
  bool stands(const QString& summaryKey, const QString& recordsKey) const;
  // A write of `key` (or, with an empty key, of anything) makes the entry unknown.
  void forget(const QString& key);

 private:
  mutable std::mutex mutex_;
  std::optional<Entry> entry_;
};

class PastDayCache {
 public:
  struct Entry {
    std::optional<Date> storedDate;                // present when the day has a readable summary
    DailySummary rebuilt;
    std::optional<FocusScoreBreakdown> pastParts;  // for a day with screen time
  };

  static PastDayCache& shared();

  // Taken before a day's stored values are read; handed back to insert().
  uint64_t stamp();
  // The entry of the day with "yyyy-MM-dd" text `day`, when the cache holds one for the day
  // starting at `todayStart` (another today empties the cache first).
  std::optional<Entry> find(const QString& day, Date todayStart);
  // Keeps `entry` unless something that can change it was written since `stampAtRead`.
  void insert(const QString& day, Date todayStart, uint64_t stampAtRead, Entry entry);
  void clear();
  // Drops what a write of `key` can change: one day for its summary or record list, every
  // day for the category overrides or the minimum session length.
  void noteWrite(const QString& key);
  // Whether the overrides or the minimum session length were written since `stampAtRead`.
  bool settingsWrittenSince(uint64_t stampAtRead);

 private:
  PastDayCache() = default;
  using Stores = std::array<Defaults*, 2>;
  static Stores currentStores();
  // Follows the process's current stores (they are replaced when tests move the data home).
  void watchLocked(const Stores& stores);
  void clearLocked();
  void forget(const Defaults* store);

  std::mutex mutex_;
  uint64_t sequence_ = 0;
  uint64_t everyDayWrittenAt_ = 0;  // every entry dropped: settings, another store, another today
  uint64_t settingsWrittenAt_ = 0;  // the overrides or the minimum session written, another store
  std::unordered_map<QString, uint64_t> dayWrittenAt_;
  std::unordered_map<QString, Entry> entries_;
  Date todayStart_;
  const Defaults* watched_[2] = {nullptr, nullptr};
  QMetaObject::Connection connections_[4];
};

}  // namespace tamsindor
