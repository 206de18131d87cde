#pragma once
// What every benchmark registration shares: a median over repetitions, reported alone, in
// milliseconds. Use as BENCHMARK(fn)->Apply(tamsindor::bench::reportMedian).
#include <benchmark/benchmark.h>

namespace tamsindor::bench {

inline constexpr int kRepetitions = 12;

inline void reportMedian(benchmark::internal::Benchmark* b) {
  b->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->MinTime(0.2)->Unit(benchmark::kMillisecond);
}

}  // namespace tamsindor::bench
