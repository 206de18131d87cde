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
  uint64_t everyDayWrittenAt_ = 0;
  std::unordered_map<QString, uint64_t> dayWrittenAt_;
  std::unordered_map<QString, Entry> entries_;
  Date todayStart_;
  const Defaults* watched_[2] = {nullptr, nullptr};
  QMetaObject::Connection connections_[4];
};

}  // namespace tamsindor
