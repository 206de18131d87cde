#pragma once
// Synthetic usage data for the benchmarks: heavy days of realistic sessions, deterministic from
// a seed, and a throwaway store holding them the way the tracker stores real days.
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/categorizer.h"
#include "core/past_days.h"
#include "core/stores.h"
#include "core/model.h"

namespace tamsindor {
class ActivityTracker;
}

namespace tamsindor::bench {

// One application the generator draws from: its desktop-entry id, its shown name, the category
// the built-in categoriser files it under, and how often it is picked relative to the others.
struct SyntheticApp {
  const char* bundleIdentifier;
  const char* appName;
  AppCategory category;
  int weight;
};

// About 150 applications of all six categories, a few dozen of them unknown to the categoriser.
const std::vector<SyntheticApp>& syntheticApps();

inline constexpr int kHeavyDaySessions = 2000;
inline constexpr int kBenchOverrideCount = 50;

// A heavy day: kHeavyDaySessions sessions of the local calendar day holding `day`, in time
// order, all of them inside that day. Bursts of quick switches (sessions of 5-40 s, gaps under
// 30 s) alternate with long focus blocks (20-90 min) and breaks of 30 s or more. The same day
// and seed always give the same records, ids included. Throws std::invalid_argument when the
// calendar cannot form the day.
std::vector<AppUsageRecord> heavyDay(Date day, uint64_t seed);

// The seed of the index-th day of a run of days made from `seed`.
uint64_t daySeed(uint64_t seed, int index);

// `count` consecutive heavy days, the first on the day holding `firstDay`, as one list in time
// order: day i is heavyDay(its start, daySeed(seed, i)).
std::vector<AppUsageRecord> heavyDays(Date firstDay, int count, uint64_t seed);

// `count` category overrides (at most one per application of syntheticApps()): lowercased
// desktop-entry id -> a category other than the built-in one. Always the same map.
CategoryOverrides syntheticOverrides(int count = kBenchOverrideCount);

struct StoredDay {
  Date dayStart;
  std::vector<AppUsageRecord> records;  // as stored under the day's record key
  DailySummary summary;                 // as stored under the day's summary key
};

// Stored values in a temporary directory. While it lives, XDG_DATA_HOME points there and it
// holds the two stores the program would open there and their past days; at destruction they
// close, the previous XDG_DATA_HOME comes back and the directory is removed. Not copyable; one at
// a time.
class SyntheticStore {
 public:
  // Throws std::runtime_error when no temporary directory can be made.
  SyntheticStore();
  ~SyntheticStore();
  SyntheticStore(const SyntheticStore&) = delete;
  SyntheticStore& operator=(const SyntheticStore&) = delete;

  QString dataHome() const;
  Defaults& standard() const { return *standard_; }
  Defaults& suite() const { return stores_->suite(); }
  const Stores& stores() const { return *stores_; }
  PastDays& pastDays() const { return *pastDays_; }
  // One tracker over these stores, with nothing in front and no input: made at the first call
  // (it reads today's stored records then), destroyed with the store.
  ActivityTracker& tracker() const;

  // Writes `count` heavy days, the first on the day holding `firstDay`: each day's records (as
  // JSON) under its record key in the standard defaults and the summary built from them (after
  // re-categorising with the stored overrides) under its summary key in the app-group suite.
  // Throws std::runtime_error when a value does not reach the store.
  std::vector<StoredDay> writeHeavyDays(Date firstDay, int count, uint64_t seed);

  // Stores syntheticOverrides(count) as the user's category overrides and returns them.
  CategoryOverrides writeOverrides(int count = kBenchOverrideCount);
  // The same in `stores`.
  static CategoryOverrides writeOverridesInto(const Stores& stores, int count = kBenchOverrideCount);

 private:
  QTemporaryDir dir_;
  std::optional<QByteArray> savedDataHome_;
  std::unique_ptr<Defaults> standard_;
  std::unique_ptr<Defaults> suite_;
  std::unique_ptr<Stores> stores_;
  std::unique_ptr<PastDays> pastDays_;
  struct Tracking;
  mutable std::unique_ptr<Tracking> tracking_;
};

// What SyntheticStore::writeHeavyDays writes, written to `stores` (the seeding of a real
// session's store).
std::vector<StoredDay> writeHeavyDaysInto(const Stores& stores, Date firstDay, int count, uint64_t seed);

// --- The fixed setting every benchmark program runs in ---

// Pins the time zone (Europe/Berlin) and the clock (Sunday 9 March 2025, 21:00 local time), so
// that every run measures the same week.
void pinBenchEnvironment();
// Monday 3 March 2025, 00:00 local time: the first day of the benchmark week.
Date benchWeekStart();

// Seven heavy days, Monday to Sunday of the benchmark week, written to a synthetic store with
// kBenchOverrideCount overrides.
struct BenchWeek {
  SyntheticStore store;
  std::vector<StoredDay> days;
  CategoryOverrides overrides;
};

// The process's benchmark week, made at the first call (after pinBenchEnvironment()).
BenchWeek& benchWeek();
// Removes it and its directory; the next benchWeek() makes a new one.
void releaseBenchWeek();

}  // namespace tamsindor::bench
