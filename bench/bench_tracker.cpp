// The tracker's shared operations on a heavy day: re-categorising with the user's overrides
// and building the day's summary (both run at every flush and for every day a load rebuilds).
#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/categorizer.h"
#include "core/summary_builder.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;

void BM_Recategorize_HeavyDay_50Overrides(benchmark::State& state) {
  const BenchWeek& week = benchWeek();
  // The sessions as the categoriser first filed them, so that the overrides do change some.
  const std::vector<AppUsageRecord> records = heavyDay(week.days.front().dayStart, 1);
  for (auto _ : state) {
    auto result = Categorizer::recategorize(records, benchWeek().store.standard());
    benchmark::DoNotOptimize(result);
  }
  const auto result = Categorizer::recategorize(records, benchWeek().store.standard());
  size_t changed = 0;
  for (size_t i = 0; i < result.size(); ++i) changed += result[i].category != records[i].category;
  state.counters["records"] = static_cast<double>(records.size());
  state.counters["overrides"] = static_cast<double>(week.overrides.size());
  state.counters["changed"] = static_cast<double>(changed);
}
BENCHMARK(BM_Recategorize_HeavyDay_50Overrides)->Apply(reportMedian);

void BM_BuildDailySummary_HeavyDay(benchmark::State& state) {
  const StoredDay& day = benchWeek().days.front();
  size_t kept = 0;
  for (auto _ : state) {
    DailySummary summary = SummaryBuilder::buildDailySummary(day.records, day.dayStart, benchWeek().store.standard());
    kept = summary.appUsageRecords.size();
    benchmark::DoNotOptimize(summary);
  }
  state.counters["records"] = static_cast<double>(day.records.size());
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_BuildDailySummary_HeavyDay)->Apply(reportMedian);

}  // namespace
