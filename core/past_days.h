#pragma once
// The past days as every reader shows them (the data store's recent days and older score
// history, the Reports range, the Timeline's past day), read, rebuilt and kept in one place and
// handed out shared: readers hold the same immutable day, never a copy of its records.
//
// A day's rebuild reads only its own stored summary and record list, the category overrides and
// the preferences, so a kept day stays right until one of those is written through the stores
// the past days were made with. One rule drops what a write can change: a write of a day's
// summary or record list drops that day; a write of the overrides or a preference drops every
// day, as do another today and a clearing. Safe from any thread.
//
// The program makes one PastDays over its two stores (app/main.cpp) and hands it to every
// reader and to the tracker; tests make their own.
#include <QMetaObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/coaching.h"
#include "core/model.h"
#include "core/stores.h"

namespace tamsindor {

class PastDays;

// One stored past day, rebuilt. Immutable once handed out.
struct PastDay {
  // The stored day's date: the stored summary's own when it decodes, else the day's start when
  // the day was built from its record list. None when neither is readable: no day at all.
  std::optional<Date> storedDate;
  // The day rebuilt from its record list (or the summary's own records when the list is missing
  // or does not decode) with the current category rules and minimum session length; a stored
  // summary without screen time as stored. Empty (and undated) when there is no day.
  DailySummary summary;
  // For a day with screen time: the parts it was scored with and its productive hours.
  std::optional<FocusScoreBreakdown> parts;
  ProductiveHours hours;
  // With PastDays::Detail::withRecordList: the record list (or the summary's own records when
  // the list is missing or does not decode) re-filed, in stored order; else empty.
  std::vector<AppUsageRecord> recordList;
  bool hasRecordList = false;

  bool exists() const { return storedDate.has_value(); }
};

// A past day for the score history of older days: the stored summary used as stored, not
// rebuilt (a day whose summary is missing or does not decode is built from its record list).
struct StoredDayScore {
  std::optional<Date> storedDate;            // none: no day at all
  std::optional<FocusScoreBreakdown> parts;  // for a day with screen time
};

// What the tracker wrote for its day at its last flush: the summary it built, which is what
// reading and rebuilding that stored day gives (the stored values decode to what was encoded)
// until either of the day's two values is written again or an override or preference edit
// comes. A load takes it instead of reading, decoding and rebuilding the day. Part of the past
// days of the same stores (PastDays::writtenDay()). Safe from any thread.
class WrittenDay {
 public:
  explicit WrittenDay(PastDays& days) : days_(days) {}
  WrittenDay(const WrittenDay&) = delete;
  WrittenDay& operator=(const WrittenDay&) = delete;

  struct Entry {
    QString summaryKey;
    QString recordsKey;
    DailySummary built;
    uint64_t stamp = 0;  // PastDays::stamp() before the tracker read the settings
    // Building a summary again from `built`'s own records gives `built` back (but its id): true
    // when every record the tracker built it from has finite instants and a duration of exactly
    // its end minus its start, so merging again finds nothing to merge or drop.
    bool rebuildsToItself = false;
  };
  // Called right after both values were written.
  void remember(Entry entry);
  // The stored summary under `summaryKey`, when the tracker wrote it and nothing since.
  std::optional<DailySummary> summary(const QString& summaryKey) const;
  // That summary rebuilt, when the record list under `recordsKey` is also the tracker's and the
  // settings are unchanged.
  std::optional<DailySummary> rebuilt(const QString& summaryKey, const QString& recordsKey) const;
  // The summary built again from its own re-filed records, when that is known to give it back.
  std::optional<DailySummary> rebuiltFromItself(const QString& summaryKey) const;
  // The date of the summary the tracker built under `summaryKey`, whether written yet or due at
  // its next write: the date the summary stored under that key has, as long as nothing else
  // wrote it since (a later build of the tracker keeps the day, and so the date).
  std::optional<Date> summaryDate(const QString& summaryKey) const;
  // Whether both values the tracker last wrote under these keys still stand as written, with
  // the settings that built the summary unchanged since: writing the same record list again
  // would store what is there already.
  bool stands(const QString& summaryKey, const QString& recordsKey) const;
  // A write of `key` (or, with an empty key, of anything) makes the entry unknown.
  void forget(const QString& key);

 private:
  PastDays& days_;
  mutable std::mutex mutex_;
  std::optional<Entry> entry_;
};

class PastDays {
 public:
  enum class Detail { summary, withRecordList };

  // The past days stored in `stores`, whose writes it follows from now on. The stores must
  // outlive it.
  explicit PastDays(const Stores& stores);
  ~PastDays();
  PastDays(const PastDays&) = delete;
  PastDays& operator=(const PastDays&) = delete;

  const Stores& stores() const { return stores_; }
  // What the tracker wrote last into these stores.
  WrittenDay& writtenDay() { return written_; }

  // The stored day holding `date`, rebuilt; kept for the next reader unless something it was
  // read from was written meanwhile. Never null (a day with nothing stored is one that does not
  // exist). Two calls with nothing written between them give the same day.
  std::shared_ptr<const PastDay> day(Date date, Detail detail = Detail::summary);
  // The day kept for `date` when a reader holds it and nothing changed it; null otherwise.
  std::shared_ptr<const PastDay> find(Date date, Detail detail = Detail::summary);
  // The stored summary of the day holding `date`, scored as stored (see StoredDayScore).
  StoredDayScore storedScore(Date date);
  // The same when kept; none otherwise.
  std::optional<StoredDayScore> findStoredScore(Date date);
  // findStoredScore() of many days at once, each named by its calendar::dayText().
  std::vector<std::optional<StoredDayScore>> findStoredScores(const std::vector<QString>& dayTexts);

  // Taken before stored values are read; see settingsWrittenSince().
  uint64_t stamp();
  // Whether the overrides or a preference were written (or the stores replaced) since `stamp`.
  bool settingsWrittenSince(uint64_t stamp);
  // Whether, since `stamp`, every day was dropped or a day whose text `affects` accepts was
  // written.
  bool writtenSince(uint64_t stamp, const std::function<bool(const QString& dayText)>& affects);
  // Drops every day kept (the next reader reads afresh). What the tracker last wrote stays known:
  // the stored values are as it wrote them.
  void clear();
  // Drops every day and the written day: the stored days were deleted.
  void clearDeleted();
  // clearDeleted(), unless `generation` is the clearing generation (SharedStore::kClearGenerationKey)
  // this was last called with: a clearing, by this process or another one, came since.
  void clearUnlessGeneration(int64_t generation);
  // Drops what a write of `key` can change. Called for every write through the stores; public
  // for the stores' watchers.
  void noteWrite(const QString& key);

  // The one rule of what a past day is, uncached: the stored summary (or the summary built from
  // the record list when it is missing or does not decode) rebuilt from the record list.
  PastDay read(Date date, Detail detail = Detail::summary);
  StoredDayScore readStoredScore(Date date) const;

 private:
  struct Entry {
    std::weak_ptr<const PastDay> day;  // kept while a reader holds it
    std::optional<StoredDayScore> score;
  };
  // The suite as read now: the standard defaults serve until it opens.
  const Defaults* suiteInUse() const { return &stores_.suite(); }
  // Follows the suite in use (days read from the standard defaults in its place are not the
  // suite's) and the current day.
  void checkLocked(const Defaults* suite, Date todayStart);
  void followSuiteLocked(const Defaults* suite);
  void clearLocked();
  bool writtenSinceLocked(const QString& dayText, uint64_t stamp) const;

  const Stores stores_;
  WrittenDay written_{*this};
  std::mutex mutex_;
  uint64_t sequence_ = 0;
  uint64_t everyDayWrittenAt_ = 0;  // every day dropped: settings, another store, today, clearing
  uint64_t settingsWrittenAt_ = 0;  // the overrides or a preference written, another store
  std::unordered_map<QString, uint64_t> dayWrittenAt_;
  std::unordered_map<QString, Entry> entries_;
  Date todayStart_;
  const Defaults* suite_ = nullptr;  // the suite in use when last asked
  QMetaObject::Connection connections_[2];
  // The clearing generation clearUnlessGeneration() was last called with.
  std::mutex clearedMutex_;
  std::optional<int64_t> clearGeneration_;
};

}  // namespace tamsindor
