// The week's hour-by-day heatmap of productive time over seven heavy days.
#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/data_store.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;

void BM_HourlyHeatmap_SevenHeavyDays(benchmark::State& state) {
  const BenchWeek& week = benchWeek();
  std::vector<DailySummary> recent;
  for (const auto& day : week.days) recent.push_back(day.summary);
  // The clock stands on the last day of the week: it is today, and every row has data.
  const DailySummary& today = recent.back();
  for (auto _ : state) {
    auto heatmap = DataStore::hourlyHeatmap(today, recent);
    benchmark::DoNotOptimize(heatmap);
  }
}
BENCHMARK(BM_HourlyHeatmap_SevenHeavyDays)->Apply(reportMedian);

}  // namespace
