// The focus analytics of heavy days: what a load derives from today, what the reports derive
// from every day of a week, and the longest focus streak alone at growing sizes.
#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/analytics.h"
#include "core/coaching.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;

// Which records the analytics see: the day's summary records (merged and without the shortest
// sessions, what the load and the reports hand them) or every stored session of the day.
const std::vector<AppUsageRecord>& dayRecords(const StoredDay& day, bool allSessions) {
  return allSessions ? day.records : day.summary.appUsageRecords;
}

// Everything but the tips for one day's records.
void analyseRecords(const std::vector<AppUsageRecord>& records) {
  auto events = contextSwitchEvents(records);
  auto chains = groupSwitchChains(events, 600.0);
  auto stats = appSwitchStats(records, events);
  auto parts = focusScoreParts(records, events);
  double streak = computeLongestFocusStreak(records, events);
  benchmark::DoNotOptimize(chains);
  benchmark::DoNotOptimize(stats);
  benchmark::DoNotOptimize(parts);
  benchmark::DoNotOptimize(streak);
}

void BM_Analytics_OneHeavyDay(benchmark::State& state) {
  const StoredDay& day = benchWeek().days.back();
  const bool allSessions = state.range(0) != 0;
  const auto& records = dayRecords(day, allSessions);
  const DayList days = {day.summary};
  for (auto _ : state) {
    analyseRecords(records);
    auto tips = makeCoachingTips(day.summary, days);
    benchmark::DoNotOptimize(tips);
  }
  state.counters["records"] = static_cast<double>(records.size());
}
BENCHMARK(BM_Analytics_OneHeavyDay)->ArgName("allSessions")->Arg(0)->Arg(1)->Apply(reportMedian);

// Every day of the week analysed, and the tips of the last day drawn from all seven.
void BM_Analytics_SevenHeavyDays(benchmark::State& state) {
  const BenchWeek& week = benchWeek();
  const bool allSessions = state.range(0) != 0;
  DayList summaries;
  size_t records = 0;
  for (const auto& day : week.days) {
    summaries.push_back(day.summary);
    records += dayRecords(day, allSessions).size();
  }
  for (auto _ : state) {
    for (const auto& day : week.days) analyseRecords(dayRecords(day, allSessions));
    auto tips = makeCoachingTips(summaries.back(), summaries);
    benchmark::DoNotOptimize(tips);
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_Analytics_SevenHeavyDays)->ArgName("allSessions")->Arg(0)->Arg(1)->Apply(reportMedian);

// One, two and four heavy days of sessions in one list: the time should grow about linearly.
void BM_LongestFocusStreak(benchmark::State& state) {
  const BenchWeek& week = benchWeek();
  std::vector<AppUsageRecord> records;
  for (int64_t i = 0; i < state.range(0) / kHeavyDaySessions; ++i) {
    const auto& day = week.days[static_cast<size_t>(i)].records;
    records.insert(records.end(), day.begin(), day.end());
  }
  const auto events = contextSwitchEvents(records);
  for (auto _ : state) {
    double streak = computeLongestFocusStreak(records, events);
    benchmark::DoNotOptimize(streak);
  }
  state.SetComplexityN(static_cast<int64_t>(records.size()));
  state.counters["events"] = static_cast<double>(events.size());
}
BENCHMARK(BM_LongestFocusStreak)
    ->ArgName("sessions")
    ->Arg(kHeavyDaySessions)
    ->Arg(2 * kHeavyDaySessions)
    ->Arg(4 * kHeavyDaySessions)
    ->Complexity(benchmark::oN)
    ->Apply(reportMedian);

}  // namespace
