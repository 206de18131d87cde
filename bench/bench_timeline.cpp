// The timeline's day data: reading a stored heavy day as the screen does when a past day is
// picked (the record list and the summary decoded, re-categorised and summarised), and the runs
// and hour groups of that day's sessions.
#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/categorizer.h"
#include "screens/timeline/timeline_day.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;

// A weekday of the benchmark week, not the clock's day: a past day.
const StoredDay& pastDay() { return benchWeek().days[2]; }

void BM_TimelineLoadPastDay_HeavyDay(benchmark::State& state) {
  const StoredDay& day = pastDay();
  if (timeline::loadPastDay(benchWeek().store.pastDays(), day.dayStart).records.size() != day.records.size()) {
    state.SkipWithError("the stored day did not read back whole");
    return;
  }
  for (auto _ : state) {
    TimelinePastDay read = timeline::loadPastDay(benchWeek().store.pastDays(), day.dayStart);
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_TimelineLoadPastDay_HeavyDay)->Apply(reportMedian);

// Sessions, runs and hour groups, from the day's records as a read gives them.
void BM_TimelineRunsAndHourGroups_HeavyDay(benchmark::State& state) {
  const std::vector<AppUsageRecord> records = Categorizer::recategorize(pastDay().records, benchWeek().store.standard());
  for (auto _ : state) {
    TimelineDay day = timeline::buildDay(records);
    benchmark::DoNotOptimize(day);
  }
  state.counters["entries"] = static_cast<double>(timeline::buildDay(records).entries.size());
}
BENCHMARK(BM_TimelineRunsAndHourGroups_HeavyDay)->Apply(reportMedian);

}  // namespace
