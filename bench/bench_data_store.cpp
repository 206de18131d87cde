// The week's hour-by-day heatmap of productive time over seven heavy days.
#include <algorithm>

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
  for (const auto& row : DataStore::hourlyHeatmap(today, recent)) {
    if (std::all_of(row.begin(), row.end(), [](double cell) { return cell == 0.0; })) {
      state.SkipWithError("a day of the week has no productive hour: the week is not the clock's week");
      return;
    }
  }
  for (auto _ : state) {
    auto heatmap = DataStore::hourlyHeatmap(today, recent);
    benchmark::DoNotOptimize(heatmap);
  }
}
BENCHMARK(BM_HourlyHeatmap_SevenHeavyDays)->Apply(reportMedian);

}  // namespace
