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
}  // namespace

Defaults& SharedStore::sharedDefaults() { return Defaults::appGroup(); }

std::optional<DailySummary> SharedStore::loadDailySummary(Date date) {
  const auto data = sharedDefaults().dataValue(calendar::dailySummaryKey(date));
  if (!data) return std::nullopt;
  return codec::decodeDailySummary(*data);
}

bool SharedStore::saveDailySummary(const DailySummary& summary) {
  const QByteArray data = codec::encode(summary);
  if (data.isEmpty()) return false;
  return saveDailySummary(summary, data);
}

bool SharedStore::saveDailySummary(const DailySummary& summary, const QByteArray& data) {
  Defaults& store = sharedDefaults();
  if (!store.set(calendar::dailySummaryKey(summary.date), data)) return false;
  store.set(kLastUpdatedKey, clock::now());
  return true;
}

std::vector<DailySummary> SharedStore::loadRecentDailySummaries(int days) {
  std::vector<DailySummary> result;
  const Date now = clock::now();
  for (int offset = 0; offset > -days; --offset) {
    const auto date = calendar::addDays(now, offset);
    if (!date) continue;
    if (auto summary = loadDailySummary(*date)) result.push_back(std::move(*summary));
  }
  std::stable_sort(result.begin(), result.end(),
                   [](const DailySummary& a, const DailySummary& b) { return a.date < b.date; });
  return result;
}

void SharedStore::purgeDailyOnce() {
  if (Defaults::standard().boolValue(kPurgedKey) == true) return;
  const QString todayKey = calendar::dailySummaryKey(clock::now());
  Defaults& store = sharedDefaults();
  bool removedAll = true;
  for (const QString& key : store.keys(kDailyPrefix)) {
    if (key != todayKey && !store.remove(key)) removedAll = false;
  }
  // Only a complete purge counts as done; otherwise the next load tries again.
  if (removedAll) Defaults::standard().set(kPurgedKey, true);
}

void SharedStore::saveSnapshot(const WidgetSnapshot& snapshot) {
  const QByteArray data = codec::encode(snapshot);
  if (data.isEmpty()) return;
  Defaults& store = sharedDefaults();
  // Nothing new reached the widget's store, so there is nothing new to redraw.
  if (!store.set(kSnapshotKey, data)) return;

  // Values of the wrong type count as absent, so the widget is reloaded.
  const Date lastReloadAt = store.dateValue(kReloadedAtKey).value_or(Date::distantPast());
  const std::optional<int64_t> lastScore = store.intValue(kReloadedScoreKey);
  const bool sameScore = lastScore && *lastScore == snapshot.score;
  const bool sameDay = calendar::isSameDay(lastReloadAt, snapshot.updatedAt);
  // A negative difference (the clock was set back) also counts as recent.
  const bool recent = snapshot.updatedAt - lastReloadAt < kReloadInterval;
  if (sameScore && sameDay && recent) return;

  store.set(kReloadedAtKey, snapshot.updatedAt);
  store.set(kReloadedScoreKey, snapshot.score);
  WidgetCenter::shared().reloadAllTimelines();
}

}  // namespace tamsindor
