#pragma once
// The application's side of the store it shares with the desktop widget: one DailySummary per
// calendar day, the snapshot of today's numbers that the widget shows, and the decision when
// the widget is asked to redraw. No state in memory: every operation opens the store, reads or
// writes, and keeps nothing. No operation reports an error; a failure leaves the store as it
// was and looks like missing data to the reader.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/date.h"
#include "core/model.h"
#include "core/stores.h"
#include "platform/defaults.h"

namespace tamsindor {

class WidgetCenter;

class SharedStore {
 public:
  // What the widget shows. weekDays and hasData may be absent in a stored value written by an
  // older writer; the application always fills both.
  struct WidgetSnapshot {
    int64_t score = 0;
    QString scoreLabel;
    double productiveTime = 0.0;  // seconds
    int64_t contextSwitches = 0;
    double longestStreak = 0.0;  // seconds
    std::vector<int64_t> weekScores;
    std::optional<std::vector<Date>> weekDays;
    std::optional<bool> hasData;
    Date updatedAt;

    bool operator==(const WidgetSnapshot&) const = default;
  };

  // Keys of the app-group suite.
  static inline const QString kSnapshotKey = QStringLiteral("widgetSnapshot");
  static inline const QString kLastUpdatedKey = QStringLiteral("lastUpdated");
  static inline const QString kReloadedAtKey = QStringLiteral("widgetReloadedAt");
  static inline const QString kReloadedScoreKey = QStringLiteral("widgetReloadedScore");
  // Key of the standard defaults: true once the one-time purge of old summaries has run.
  static inline const QString kPurgedKey = QStringLiteral("tamsindor.purgedDemo.v1");
  // Key of both stores: the clearing generation, an int that every clearing of all data raises,
  // in the same transaction that deletes the store's days (absent reads as 0). A day is written
  // only while its store still holds the generation the day was recorded under, so that a
  // process that recorded before a clearing, here or in another desktop session, never writes
  // a cleared day back.
  static inline const QString kClearGenerationKey = QStringLiteral("tamsindor.clearGeneration.v1");
  // The widget is reloaded at least this often while snapshots with an unchanged score arrive.
  static constexpr double kReloadInterval = 900.0;

  // The summary stored in `suite` for the day holding `date` (any instant of it); none when
  // there is none or it does not decode.
  static std::optional<DailySummary> loadDailySummary(const Defaults& suite, Date date);
  // Stores `summary` in `suite` under its day's key and the current instant under
  // "lastUpdated"; a stored summary that does not decode is kept aside first. Returns whether
  // the summary reached the store.
  static bool saveDailySummary(Defaults& suite, const DailySummary& summary);
  // The same with the summary's JSON already made (codec::encode(summary), not empty).
  static bool saveDailySummary(Defaults& suite, const DailySummary& summary, const QByteArray& encoded);
  // The same, made only while the store holds the clearing generation `generation`.
  static Defaults::WriteResult saveDailySummary(Defaults& suite, const DailySummary& summary,
                                                const QByteArray& encoded, int64_t generation);
  // The clearing generation `store` holds: 0 when it holds none (a store from before clearings
  // were counted, or one never cleared); none when it cannot be read.
  static std::optional<int64_t> clearGeneration(const Defaults& store);
  // The summaries `suite` holds for today and the `days` - 1 days before it, oldest first; days
  // without a readable summary are skipped.
  static std::vector<DailySummary> loadRecentDailySummaries(const Defaults& suite, int days);
  // Once (until the purge flag is removed): removes every "daily_" summary but today's, in one
  // transaction, when the purge flag was read and is absent and the suite holds summaries of
  // the old format only (no "lastUpdated", which every save of this program writes beside its
  // summary); with "lastUpdated" there it only stores the flag. Does nothing when either store
  // cannot be read, the flag cannot be stored, or the standard defaults were created in this
  // process (a missing flag there is no sign of old data). True when the flag is stored, so
  // that nothing is left for a later call of this process to do.
  static bool purgeDailyOnce(const Stores& stores);
  // Stores the snapshot in `suite` and asks `widgetCenter` to reload the widget unless the score is
  // unchanged, it is the same day and less than kReloadInterval has passed since the last
  // reload. With no widget center the reload is still recorded as made, but nobody is asked.
  // Main thread.
  static void saveSnapshot(Defaults& suite, const WidgetSnapshot& snapshot, WidgetCenter* widgetCenter);

  // The desktop widget's side (core/snapshot_reader.cpp): the stored snapshot, read through a
  // read-only connection opened for this call alone (the standard defaults when the suite
  // cannot be opened). None when there is none, the store cannot be read (missing, locked,
  // not a database), the value is larger than kMaxSnapshotBytes (then it is not read) or it
  // does not decode. Writes nothing; any thread.
  static std::optional<WidgetSnapshot> loadSnapshot();
  // A stored snapshot is a few hundred bytes; anything past this is no snapshot.
  static constexpr qint64 kMaxSnapshotBytes = 64 * 1024;
};

namespace codec {
// The JSON form of the snapshot: nine keys, weekDays and hasData written only when present.
// Empty when a number cannot be written as JSON (not finite).
QByteArray encode(const SharedStore::WidgetSnapshot& snapshot);
// Strict about the seven required keys, lenient about weekDays and hasData (absent or null)
// and about unknown keys.
std::optional<SharedStore::WidgetSnapshot> decodeWidgetSnapshot(const QByteArray& json);
}  // namespace codec

}  // namespace tamsindor
