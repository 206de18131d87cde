#include "core/shared_store.h"

#include <algorithm>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/codec.h"
#include "platform/defaults.h"
#include "platform/widget_center.h"

namespace tamsindor {

namespace {
const QString kDailyPrefix = QStringLiteral("daily_");

// Whether a stored summary can be read: one that cannot is kept aside before it is replaced
// (Defaults::setDataKeepingUnreadable, which does not read back the summary it wrote itself
// while nothing else has touched the file).
bool readableSummary(const QByteArray& stored) { return codec::decodeDailySummary(stored).has_value(); }
}  // namespace

std::optional<DailySummary> SharedStore::loadDailySummary(const Defaults& suite, Date date) {
  const auto data = suite.dataValue(calendar::dailySummaryKey(date));
  if (!data) return std::nullopt;
  return codec::decodeDailySummary(*data);
}

bool SharedStore::saveDailySummary(Defaults& suite, const DailySummary& summary) {
  const QByteArray data = codec::encode(summary);
  if (data.isEmpty()) return false;
  return saveDailySummary(suite, summary, data);
}

bool SharedStore::saveDailySummary(Defaults& suite, const DailySummary& summary, const QByteArray& data) {
  // One commit for both: a flush runs at every switch, and each commit waits for the disk.
  return suite.setDataKeepingUnreadable(calendar::dailySummaryKey(summary.date), data, readableSummary,
                                        {{kLastUpdatedKey, clock::now()}});
}

Defaults::WriteResult SharedStore::saveDailySummary(Defaults& suite, const DailySummary& summary,
                                                    const QByteArray& data, int64_t generation) {
  return suite.setDataKeepingUnreadableIf({kClearGenerationKey, generation}, calendar::dailySummaryKey(summary.date),
                                          data, readableSummary, {{kLastUpdatedKey, clock::now()}});
}

std::optional<int64_t> SharedStore::clearGeneration(const Defaults& store) {
  // A store that cannot be read must not pass for one never cleared. Every load and every
  // refused write of a day reads this, so it is one read.
  std::optional<Defaults::Value> value;
  if (!store.readValue(kClearGenerationKey, value)) return std::nullopt;
  // Absent, or a value of another type, counts as 0, as it does for the writes made on it.
  const int64_t* generation = value ? std::get_if<int64_t>(&*value) : nullptr;
  return generation ? *generation : 0;
}

std::vector<DailySummary> SharedStore::loadRecentDailySummaries(const Defaults& suite, int days) {
  std::vector<DailySummary> result;
  const Date now = clock::now();
  for (int offset = 0; offset > -days; --offset) {
    const auto date = calendar::addDays(now, offset);
    if (!date) continue;
    if (auto summary = loadDailySummary(suite, *date)) result.push_back(std::move(*summary));
  }
  std::stable_sort(result.begin(), result.end(),
                   [](const DailySummary& a, const DailySummary& b) { return a.date < b.date; });
  return result;
}

bool SharedStore::purgeDailyOnce(const Stores& stores) {
  Defaults& standard = stores.standard();
  // Only a flag that was read and is absent means "not done yet". A store that cannot be read
  // (not there, broken, locked) or a flag of another type must never cost the user every past
  // day, let alone at every load.
  const std::optional<bool> flagged = standard.hasRow(kPurgedKey);
  if (flagged != false) return flagged == true;
  // Nor does a flag missing from a standard store made in this process: the user may just have
  // moved a damaged one away, and the summaries are as they were. Nothing is decided, and
  // nothing stored, until a later process finds that store already there.
  if (standard.createdStore()) return false;
  Defaults& store = stores.suite();
  // "lastUpdated" goes into the same commit as every summary this program saves: where it lies,
  // the summaries are this program's (and clearing all data leaves it there, with no summary
  // left to purge). Only a suite without it holds summaries of the old format.
  const std::optional<bool> savedHere = store.hasRow(kLastUpdatedKey);
  if (!savedHere) return false;
  // The flag goes first: should the purge fail, old summaries stay rather than being removed at
  // some later load, and without the flag nothing is removed at all.
  if (!standard.set(kPurgedKey, true)) return false;
  if (*savedHere) return true;
  // Copies kept aside because they could not be read are the user's data, not old summaries.
  QStringList keep{calendar::dailySummaryKey(clock::now())};
  for (const QString& key : store.keys(kDailyPrefix)) {
    if (key.contains(QLatin1String(".unreadable"))) keep.append(key);
  }
  // One transaction: all of them or none.
  store.removeKeysWithPrefix(kDailyPrefix, keep);
  return true;
}

void SharedStore::saveSnapshot(Defaults& store, const WidgetSnapshot& snapshot, WidgetCenter* widgetCenter) {
  const QByteArray data = codec::encode(snapshot);
  if (data.isEmpty()) return;
  // Values of the wrong type count as absent, so the widget is reloaded.
  const Date lastReloadAt = store.dateValue(kReloadedAtKey).value_or(Date::distantPast());
  const std::optional<int64_t> lastScore = store.intValue(kReloadedScoreKey);
  const bool sameScore = lastScore && *lastScore == snapshot.score;
  const bool sameDay = calendar::isSameDay(lastReloadAt, snapshot.updatedAt);
  // A negative difference (the clock was set back) also counts as recent.
  const bool recent = snapshot.updatedAt - lastReloadAt < kReloadInterval;
  const bool reload = !(sameScore && sameDay && recent);

  std::vector<std::pair<QString, Defaults::Value>> values{{kSnapshotKey, data}};
  if (reload) {
    values.emplace_back(kReloadedAtKey, snapshot.updatedAt);
    values.emplace_back(kReloadedScoreKey, int64_t{snapshot.score});
  }
  // One commit, not synced to the disk: the snapshot is made again at every publish, and a
  // publish follows every switch. Nothing new reached the widget's store, so there is nothing new
  // to redraw.
  if (!store.setUnsynced(values)) return;
  if (reload && widgetCenter != nullptr) widgetCenter->reloadAllTimelines();
}

}  // namespace tamsindor
